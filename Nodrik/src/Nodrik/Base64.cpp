#include "Nodrik/Base64.h"

#include "Nodrik/SharedBuffer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace Nodrik {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int kNotInAlphabet = -1;
const int kWhiteSpace = -2;

int SixBitsOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    switch (c) {
    case '+':
        return 62;
    case '/':
        return 63;
    case '=':
        return 0; // padding decodes as zero bits; its bytes are dropped after
    default:
        return std::isspace(c) ? kWhiteSpace : kNotInAlphabet;
    }
}

std::size_t TrailingPadding(const std::string& text)
{
    std::size_t padding = 0;
    for (std::string::const_reverse_iterator it = text.rbegin(); it != text.rend() && padding < 2; ++it) {
        const unsigned char c = static_cast<unsigned char>(*it);
        if (c == '=') {
            ++padding;
        } else if (!std::isspace(c)) {
            break;
        }
    }
    return padding;
}

} // namespace

std::string Base64Encode(const void* data, Uint32 length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve((static_cast<std::size_t>(length) + 2) / 3 * 4);
    Uint32 i = 0;
    for (; i + 3 <= length; i += 3) {
        const Uint32 group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const Uint32 rest = length - i;
    if (rest == 1) {
        const Uint32 group = bytes[i] << 16;
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += "==";
    } else if (rest == 2) {
        const Uint32 group = (bytes[i] << 16) | (bytes[i + 1] << 8);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += "=";
    }
    return text;
}

std::string Base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    Uint32 bits = 0;
    int bitCount = 0;
    for (const char ch : text) {
        const int value = SixBitsOf(static_cast<unsigned char>(ch));
        if (value == kWhiteSpace) {
            continue;
        }
        if (value == kNotInAlphabet) {
            throw std::invalid_argument("attempt to decode a value not in base64 char set");
        }
        bits = (bits << 6) | static_cast<Uint32>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    bytes.resize(bytes.size() - std::min(bytes.size(), TrailingPadding(text)));
    return bytes;
}

void Base64Decode(const std::string& text, SharedBuffer& buffer)
{
    const std::string bytes = Base64Decode(text);
    const std::size_t count = std::min<std::size_t>(bytes.size(), buffer.GetSize());
    if (count != 0) {
        std::memcpy(buffer.GetData(), bytes.data(), count);
    }
}

} // namespace Nodrik
