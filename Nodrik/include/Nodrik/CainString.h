#pragma once

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>

namespace Nodrik {

// Character traits that compare after upper-casing with the C library's
// toupper, so strings built on them order and compare without regard to ASCII
// case.
struct CainCharTraits : public std::char_traits<char> {
    static char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

    static bool eq(char a, char b) { return ToUpper(a) == ToUpper(b); }
    static bool lt(char a, char b)
    {
        return static_cast<unsigned char>(ToUpper(a)) < static_cast<unsigned char>(ToUpper(b));
    }
    static int compare(const char* a, const char* b, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (lt(a[i], b[i])) {
                return -1;
            }
            if (lt(b[i], a[i])) {
                return 1;
            }
        }
        return 0;
    }
    static const char* find(const char* s, std::size_t n, char c)
    {
        for (std::size_t i = 0; i < n; ++i) {
            if (eq(s[i], c)) {
                return s + i;
            }
        }
        return nullptr;
    }
};

// A string whose comparisons ignore ASCII case; the key type of case-blind
// tables (configuration values, INI sections, property lists).
//
//   std::map<CainString, int> table;
//   table[CainString("Mon")] = 1;
//   table.count(CainString("MON"));   // 1
//
// Converts to and from std::string (ToString()); == against a std::string ignores case too.
class CainString : public std::basic_string<char, CainCharTraits> {
public:
    typedef std::basic_string<char, CainCharTraits> Base;

    CainString() = default;
    CainString(const char* text) : Base(text) {}
    CainString(const char* text, std::size_t length) : Base(text, length) {}
    CainString(const std::string& text) : Base(text.data(), text.size()) {}
    CainString(const Base& text) : Base(text) {}

    std::string ToString() const { return std::string(data(), size()); }
};

inline bool operator==(const CainString& a, const std::string& b)
{
    return a.compare(0, a.size(), b.data(), b.size()) == 0;
}
inline bool operator==(const std::string& a, const CainString& b)
{
    return b == a;
}
inline bool operator!=(const CainString& a, const std::string& b)
{
    return !(a == b);
}
inline bool operator!=(const std::string& a, const CainString& b)
{
    return !(a == b);
}

inline std::ostream& operator<<(std::ostream& out, const CainString& text)
{
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace Nodrik
