#pragma once

#include <cctype>
#include <string>

namespace Nodrik {

// A byte string with the text operations of the INI reader.
class AnsiString : public std::string {
public:
    AnsiString() = default;
    AnsiString(const std::string& text) : std::string(text) {}
    AnsiString(const char* text) : std::string(text) {}

    // Without white space at either end; a byte of 0x80 or above is never
    // white space (multi-byte text keeps its bytes).
    AnsiString Trim() const
    {
        size_type first = 0;
        while (first < size() && IsSpace((*this)[first])) {
            ++first;
        }
        size_type last = size();
        while (last > first && IsSpace((*this)[last - 1])) {
            --last;
        }
        return AnsiString(substr(first, last - first));
    }

    // Without the first and the last occurrence of quote, wherever they
    // stand; unchanged when quote occurs less than twice.
    AnsiString Unquote(char quote) const
    {
        size_type first = find(quote);
        size_type last = rfind(quote);
        if (first == npos || first == last) {
            return *this;
        }
        AnsiString result(*this);
        result.erase(last, 1);
        result.erase(first, 1);
        return result;
    }

private:
    static bool IsSpace(char c)
    {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x80 && std::isspace(byte);
    }
};

} // namespace Nodrik
