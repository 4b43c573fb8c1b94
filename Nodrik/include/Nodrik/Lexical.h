#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/Types.h"

#include <sstream>
#include <string>
#include <type_traits>

namespace Nodrik {
namespace Lexical {

// Number formats of the number-to-text converters.
struct Dec {};        // decimal
struct Hex {};        // lower-case hexadecimal, no prefix
struct HexPadding {}; // hexadecimal padded with "0" to twice the byte size
struct Alphabet {};   // bool as "true" / "false"

// The one stream behind every number-to-text conversion; callers serialise on
// its mutex so that the stream's format state never leaks between them.
class StringStream : public Singleton<StringStream, 2147483650u> {
public:
    Mutex& GetMutex() { return m_mutex; }
    std::ostringstream& GetStream() { return m_stream; }
    std::wostringstream& GetWideStream() { return m_wideStream; }

private:
    friend class Singleton<StringStream, 2147483650u>;
    StringStream();

    Mutex m_mutex;
    std::ostringstream m_stream;
    std::wostringstream m_wideStream;
};

namespace Detail {

enum class IntegerFormat { Dec, Hex, HexPadding, Alphabet };

std::string FormatInteger(long long value, IntegerFormat format, unsigned int width);
std::string FormatInteger(unsigned long long value, IntegerFormat format, unsigned int width);
std::string FormatFloating(double value);
std::wstring Widen(const std::string& text);

template <class Format>
struct IntegerFormatOf;
template <>
struct IntegerFormatOf<Dec> {
    static constexpr IntegerFormat value = IntegerFormat::Dec;
};
template <>
struct IntegerFormatOf<Hex> {
    static constexpr IntegerFormat value = IntegerFormat::Hex;
};
template <>
struct IntegerFormatOf<HexPadding> {
    static constexpr IntegerFormat value = IntegerFormat::HexPadding;
};
template <>
struct IntegerFormatOf<Alphabet> {
    static constexpr IntegerFormat value = IntegerFormat::Alphabet;
};

// Characters print as numbers; types up to int are widened to 32 bits (so a
// negative short prints the 32-bit two's-complement bits in hexadecimal).
template <class Format, class T>
std::string ConvertInteger(T value)
{
    static_assert(std::is_integral<T>::value, "integer types only");
    static_assert(!std::is_same<Format, Alphabet>::value || std::is_same<T, bool>::value, "Alphabet formats bool only");
    const IntegerFormat format = IntegerFormatOf<Format>::value;
    const unsigned int width = std::is_same<T, bool>::value ? 1u : static_cast<unsigned int>(2 * sizeof(T));
    if (std::is_same<T, bool>::value) {
        return FormatInteger(static_cast<unsigned long long>(value ? 1 : 0), format, width);
    }
    if (sizeof(T) <= sizeof(int)) {
        if (std::is_signed<T>::value) {
            const int widened = static_cast<int>(value);
            if (format == IntegerFormat::Dec) {
                return FormatInteger(static_cast<long long>(widened), format, width);
            }
            return FormatInteger(static_cast<unsigned long long>(static_cast<unsigned int>(widened)), format, width);
        }
        return FormatInteger(static_cast<unsigned long long>(value), format, width);
    }
    if (std::is_signed<T>::value) {
        return FormatInteger(static_cast<long long>(value), format, width);
    }
    return FormatInteger(static_cast<unsigned long long>(value), format, width);
}

} // namespace Detail

// Number to text:
//
//   IntegerToStringConverter<HexPadding>().Apply(static_cast<unsigned char>(10));   // "0a"
//   FloatingToStringConverter<Dec>().Apply(0.5);                                    // "0.5"
template <class Format = Dec>
class IntegerToStringConverter {
public:
    template <class T>
    std::string Apply(T value) const
    {
        return Detail::ConvertInteger<Format>(value);
    }
};

template <class Format = Dec>
class IntegerToWstringConverter {
public:
    template <class T>
    std::wstring Apply(T value) const
    {
        return Detail::Widen(Detail::ConvertInteger<Format>(value));
    }
};

// The stream's default floating format: 6 significant digits.
template <class Format = Dec>
class FloatingToStringConverter {
    static_assert(std::is_same<Format, Dec>::value, "floating numbers print in decimal only");

public:
    std::string Apply(double value) const { return Detail::FormatFloating(value); }
};

template <class Format = Dec>
class FloatingToWstringConverter {
    static_assert(std::is_same<Format, Dec>::value, "floating numbers print in decimal only");

public:
    std::wstring Apply(double value) const { return Detail::Widen(Detail::FormatFloating(value)); }
};

// Text to number with the C library's strto... parsers: leading white space
// and a sign are accepted, overflow is not detected (the result is cut to the
// width of the target), and the call is true only when the whole text was
// consumed. An empty text is false and leaves the target unchanged.
class StringToIntegerConverter {
public:
    explicit StringToIntegerConverter(Uint32 base = 10) : m_base(base) {}

    bool Apply(unsigned int& out, const std::string& text) const;
    bool Apply(int& out, const std::string& text) const;
    bool Apply(unsigned long& out, const std::string& text) const;
    bool Apply(long& out, const std::string& text) const;
    bool Apply(unsigned long long& out, const std::string& text) const;
    bool Apply(long long& out, const std::string& text) const;

    bool Apply(unsigned int& out, const std::wstring& text) const;
    bool Apply(int& out, const std::wstring& text) const;
    // 64-bit wide parsing is not offered: these throw "Not implemented".
    bool Apply(unsigned long& out, const std::wstring& text) const;
    bool Apply(long& out, const std::wstring& text) const;
    bool Apply(unsigned long long& out, const std::wstring& text) const;
    bool Apply(long long& out, const std::wstring& text) const;

    Uint32 GetBase() const { return m_base; }

private:
    Uint32 m_base;
};

class StringToFloatingConverter {
public:
    // The base is kept for symmetry with the integer converter; strtod ignores it.
    explicit StringToFloatingConverter(Uint32 base = 10) : m_base(base) {}

    bool Apply(float& out, const std::string& text) const;
    bool Apply(double& out, const std::string& text) const;
    bool Apply(float& out, const std::wstring& text) const;
    bool Apply(double& out, const std::wstring& text) const;

    Uint32 GetBase() const { return m_base; }

private:
    Uint32 m_base;
};

// Whole-text base-10 parse into 64 bits, then a range check: for fields with
// a small range (address bytes, ports, version parts) where the cut of the
// plain converter would let "4294967297" pass as 1.
bool ParseBoundedUint(const std::string& text, unsigned long long max, unsigned long long& out);

} // namespace Lexical
} // namespace Nodrik
