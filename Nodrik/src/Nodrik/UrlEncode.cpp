#include "Nodrik/UrlEncode.h"

namespace Nodrik {

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '~' || c == '_' ||
           c == '.' || c == '-';
}

} // namespace

std::string UrlEncodeValue(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

} // namespace Nodrik
