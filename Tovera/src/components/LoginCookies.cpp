#include "Tovera/components/LoginCookies.h"

#include <cctype>

namespace Tovera {

namespace {

const char* const kMarkerExact = "Set-Cookie:";
const char* const kMarkerAnyCase = "set-cookie:";

std::string Lowered(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// A cookie name is an HTTP token.
bool IsTokenChar(unsigned char c)
{
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    static const std::string separators = "()<>@,;:\\\"/[]?={}";
    return separators.find(static_cast<char>(c)) == std::string::npos;
}

// The octets a cookie value may hold: no controls, spaces, quotes, commas,
// semicolons or backslashes.
bool IsCookieOctet(unsigned char c)
{
    return c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) || (c >= 0x3C && c <= 0x5B) ||
           (c >= 0x5D && c <= 0x7E);
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The name=value pair of one Set-Cookie value, or empty when it is not a
// cookie we may send back.
std::string CookiePair(std::string value)
{
    if (!value.empty() && value.back() == '\r') {
        value.pop_back();
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
        return std::string();
    }
    const std::string pair = Trimmed(value.substr(0, value.find(';')));
    const std::size_t equals = pair.find('=');
    if (equals == 0 || equals == std::string::npos) {
        return std::string();
    }
    for (std::size_t i = 0; i < equals; ++i) {
        if (!IsTokenChar(static_cast<unsigned char>(pair[i]))) {
            return std::string();
        }
    }
    std::string cookieValue = pair.substr(equals + 1);
    if (cookieValue.size() >= 2 && cookieValue.front() == '"' && cookieValue.back() == '"') {
        cookieValue = cookieValue.substr(1, cookieValue.size() - 2);
    }
    for (char c : cookieValue) {
        if (!IsCookieOctet(static_cast<unsigned char>(c))) {
            return std::string();
        }
    }
    return pair;
}

} // namespace

std::string CollectLoginCookies(const std::string& header, CookieMarkerCase markerCase)
{
    const bool anyCase = markerCase == CookieMarkerCase::ANY;
    const std::string search = anyCase ? Lowered(header) : header;
    const std::string marker = anyCase ? kMarkerAnyCase : kMarkerExact;
    std::string cookies;
    std::size_t at = search.find(marker);
    while (at != std::string::npos) {
        const std::size_t start = at + marker.size();
        const std::size_t end = search.find('\n', start);
        const std::string pair =
            CookiePair(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!pair.empty()) {
            cookies += " " + pair + ";";
        }
        if (end == std::string::npos) {
            break;
        }
        at = search.find(marker, end);
    }
    return cookies;
}

} // namespace Tovera
