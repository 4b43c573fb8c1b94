#include "Nodrik/Lexical.h"

#include "Nodrik/BigUint.h"
#include "Nodrik/Currency.h"
#include "Nodrik/Exception.h"
#include "Nodrik/FormatParser.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Version.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/regex.hpp>
#include <boost/thread/lock_guard.hpp>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <iomanip>
#include <locale>
#include <vector>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

typedef boost::lock_guard<Mutex> RecursiveLock;

std::vector<std::string> SplitDroppingEmpty(const std::string& text, const char* separators)
{
    std::vector<std::string> pieces;
    boost::split(pieces, text, boost::is_any_of(separators), boost::token_compress_on);
    std::vector<std::string> result;
    for (std::string& piece : pieces) {
        if (!piece.empty()) {
            result.push_back(std::move(piece));
        }
    }
    return result;
}

// strto... over the whole text; the parsed value is stored even when text is
// left over, as the C parsers do.
template <class Out, class Parsed, class Char, class Parser>
bool ParseWhole(Out& out, const std::basic_string<Char>& text, Parser parser)
{
    if (text.empty()) {
        return false;
    }
    Char* end = nullptr;
    const Parsed parsed = parser(text.c_str(), &end);
    out = static_cast<Out>(parsed);
    return end == text.c_str() + text.size();
}

} // namespace

StringStream::StringStream()
{
    m_stream.fill('0');
    m_wideStream.fill(L'0');
}

namespace Detail {

namespace {

// Runs one conversion on the shared stream, reset first. Late in exit, after
// the shared stream is gone, a local stream does the same work.
template <class Write>
std::string ConvertOnStream(Write write)
{
    StringStream* shared = StringStream::GetInstance();
    if (!shared) {
        std::ostringstream local;
        local.fill('0');
        write(local);
        return local.str();
    }
    RecursiveLock lock(shared->GetMutex());
    std::ostringstream& stream = shared->GetStream();
    stream.str(std::string());
    stream.clear();
    stream.flags(std::ios_base::fmtflags());
    stream.precision(6);
    stream.width(0);
    write(stream);
    return stream.str();
}

template <class T>
std::string FormatThroughStream(T value, IntegerFormat format, unsigned int width)
{
    return ConvertOnStream([value, format, width](std::ostream& stream) {
        switch (format) {
        case IntegerFormat::Dec:
            stream << std::dec << value;
            break;
        case IntegerFormat::Hex:
            stream << std::hex << value;
            break;
        case IntegerFormat::HexPadding:
            stream << std::hex << std::setw(static_cast<int>(width)) << value;
            break;
        case IntegerFormat::Alphabet:
            stream << std::boolalpha << (value != 0);
            break;
        }
    });
}

} // namespace

std::string FormatInteger(long long value, IntegerFormat format, unsigned int width)
{
    return FormatThroughStream(value, format, width);
}

std::string FormatInteger(unsigned long long value, IntegerFormat format, unsigned int width)
{
    return FormatThroughStream(value, format, width);
}

std::string FormatFloating(double value)
{
    return ConvertOnStream([value](std::ostream& stream) { stream << value; });
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace Detail

bool StringToIntegerConverter::Apply(unsigned int& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<unsigned int, unsigned long>(
        out, text, [base](const char* s, char** end) { return std::strtoul(s, end, base); });
}

bool StringToIntegerConverter::Apply(int& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<int, long>(out, text, [base](const char* s, char** end) { return std::strtol(s, end, base); });
}

bool StringToIntegerConverter::Apply(unsigned long& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<unsigned long, unsigned long long>(
        out, text, [base](const char* s, char** end) { return std::strtoull(s, end, base); });
}

bool StringToIntegerConverter::Apply(long& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<long, long long>(out, text,
                                       [base](const char* s, char** end) { return std::strtoll(s, end, base); });
}

bool StringToIntegerConverter::Apply(unsigned long long& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<unsigned long long, unsigned long long>(
        out, text, [base](const char* s, char** end) { return std::strtoull(s, end, base); });
}

bool StringToIntegerConverter::Apply(long long& out, const std::string& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<long long, long long>(out, text,
                                            [base](const char* s, char** end) { return std::strtoll(s, end, base); });
}

bool StringToIntegerConverter::Apply(unsigned int& out, const std::wstring& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<unsigned int, unsigned long>(
        out, text, [base](const wchar_t* s, wchar_t** end) { return std::wcstoul(s, end, base); });
}

bool StringToIntegerConverter::Apply(int& out, const std::wstring& text) const
{
    const int base = static_cast<int>(m_base);
    return ParseWhole<int, long>(out, text,
                                 [base](const wchar_t* s, wchar_t** end) { return std::wcstol(s, end, base); });
}

bool StringToIntegerConverter::Apply(unsigned long&, const std::wstring&) const
{
    throw Exception(__LINE__, kSourceFile, "Apply", "Not implemented");
}

bool StringToIntegerConverter::Apply(long&, const std::wstring&) const
{
    throw Exception(__LINE__, kSourceFile, "Apply", "Not implemented");
}

bool StringToIntegerConverter::Apply(unsigned long long&, const std::wstring&) const
{
    throw Exception(__LINE__, kSourceFile, "Apply", "Not implemented");
}

bool StringToIntegerConverter::Apply(long long&, const std::wstring&) const
{
    throw Exception(__LINE__, kSourceFile, "Apply", "Not implemented");
}

bool StringToFloatingConverter::Apply(float& out, const std::string& text) const
{
    return ParseWhole<float, double>(out, text, [](const char* s, char** end) { return std::strtod(s, end); });
}

bool StringToFloatingConverter::Apply(double& out, const std::string& text) const
{
    return ParseWhole<double, double>(out, text, [](const char* s, char** end) { return std::strtod(s, end); });
}

bool StringToFloatingConverter::Apply(float& out, const std::wstring& text) const
{
    return ParseWhole<float, double>(out, text, [](const wchar_t* s, wchar_t** end) { return std::wcstod(s, end); });
}

bool StringToFloatingConverter::Apply(double& out, const std::wstring& text) const
{
    return ParseWhole<double, double>(out, text, [](const wchar_t* s, wchar_t** end) { return std::wcstod(s, end); });
}

bool ParseBoundedUint(const std::string& text, unsigned long long max, unsigned long long& out)
{
    unsigned long long value = 0;
    errno = 0;
    if (!StringToIntegerConverter(10).Apply(value, text) || errno == ERANGE || value > max) {
        return false;
    }
    out = value;
    return true;
}

// ---------------------------------------------------------------------------
// FormatParser

std::string FormatParser::Apply(const std::string& pattern) const
{
    static const boost::regex directive("%([[:alpha:]])");
    std::string result;
    std::string::const_iterator begin = pattern.begin();
    const std::string::const_iterator end = pattern.end();
    boost::smatch match;
    while (boost::regex_search(begin, end, match, directive)) {
        result.append(begin, match[0].first);
        bool keep = false;
        const std::string replaced = m_handler(*match[1].first, keep);
        if (keep) {
            result.append(match[0].first, match[0].second);
        } else {
            result.append(replaced);
        }
        begin = match[0].second;
    }
    result.append(begin, end);
    return result;
}

// ---------------------------------------------------------------------------
// Version

namespace {

const unsigned int kVersionComponents = 4;

} // namespace

Version::Version(Uint16 major, Uint16 minor, Uint16 build, Uint16 revision)
    : m_value((static_cast<Uint64>(major) << 48) | (static_cast<Uint64>(minor) << 32) |
              (static_cast<Uint64>(build) << 16) | static_cast<Uint64>(revision))
{
}

Version::Version(const std::string& text) : m_value(0)
{
    // Held across the parse so that its warnings and this failure stay together.
    RecursiveLock lock(*Trace::GetMutex());
    const int result = DoTryParse(text);
    if (result == Parsed) {
        return;
    }
    {
        TraceReport report(TraceReport::FAIL, "Version",
                           result == TooFewComponents ? "Version string should have at least 2 components"
                                                      : "Invalid version string");
        report.Detail("  inputString: %s", text);
    }
    throw Exception(__LINE__, kSourceFile, "Version", "Invalid argument");
}

bool Version::TryParse(const std::string& text)
{
    return DoTryParse(text) == Parsed;
}

int Version::DoTryParse(const std::string& text)
{
    const std::vector<std::string> pieces = SplitDroppingEmpty(text, ".");
    if (pieces.size() < 2) {
        return TooFewComponents;
    }
    if (pieces.size() > kVersionComponents) {
        return NotANumber;
    }
    Uint16 components[kVersionComponents] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Parsed into 64 bits so that a huge component clamps instead of
        // wrapping to a small number.
        unsigned long long number = 0;
        errno = 0;
        if (!StringToIntegerConverter(10).Apply(number, pieces[i])) {
            return NotANumber;
        }
        if (number > 65535 || errno == ERANGE) {
            TraceReport report(TraceReport::WARNING, "DoTryParse", "Version component is too large");
            report.Detail("  inputString: %s, component: %u", text, static_cast<unsigned int>(i));
            number = 65535;
        }
        components[i] = static_cast<Uint16>(number);
    }
    *this = Version(components[0], components[1], components[2], components[3]);
    return Parsed;
}

std::string Version::PartialToString(unsigned int count) const
{
    switch (count) {
    case 0:
        return std::string();
    case 1:
        return std::to_string(Major());
    case 2:
        return std::to_string(Major()) + "." + std::to_string(Minor());
    case 3:
        return std::to_string(Major()) + "." + std::to_string(Minor()) + "." + std::to_string(Build());
    case 4:
        return std::to_string(Major()) + "." + std::to_string(Minor()) + "." + std::to_string(Build()) + "." +
               std::to_string(Revision());
    default:
        break;
    }
    const TraceReport report(TraceReport::FAIL, "PartialToString", "Invalid field count");
    throw Exception(__LINE__, kSourceFile, "PartialToString", "Invalid argument");
}

std::string Version::ToStringWithAlphabetRevision() const
{
    const Uint16 revision = Revision();
    if (revision == 0) {
        return PartialToString(3);
    }
    if (revision <= 26) {
        return PartialToString(3) + static_cast<char>(96 + revision);
    }
    return ToString();
}

Uint64 Version::PartialToUint64(unsigned int count) const
{
    if (count > kVersionComponents) {
        const TraceReport report(TraceReport::FAIL, "PartialToUint64", "Invalid field count");
        throw Exception(__LINE__, kSourceFile, "PartialToUint64", "Invalid argument");
    }
    if (count == 0) {
        return 0;
    }
    const unsigned int droppedBits = 16 * (kVersionComponents - count);
    return droppedBits == 0 ? m_value : (m_value >> droppedBits) << droppedBits;
}

std::string Version::HandleReplace(char letter, bool& keep) const
{
    switch (letter) {
    case 'M':
        return std::to_string(Major());
    case 'm':
        return std::to_string(Minor());
    case 'b':
        return std::to_string(Build());
    case 'r':
        return std::to_string(Revision());
    default:
        keep = true;
        return std::string();
    }
}

std::string Version::Format(const std::string& pattern) const
{
    return FormatParser([this](char letter, bool& keep) { return HandleReplace(letter, keep); }).Apply(pattern);
}

// ---------------------------------------------------------------------------
// BigUint and Currency

std::string BigUint::ToString() const
{
    struct Unit {
        Uint32 upTo;
        double divisor;
        const char* suffix;
    };
    static const Unit kUnits[] = {
        {999999u, 1024.0, " K"},
        {999999999u, 1048576.0, " M"},
        {0xFFFFFFFFu, 1073741824.0, " G"},
    };
    if (m_value <= 999) {
        return std::to_string(m_value);
    }
    for (const Unit& unit : kUnits) {
        if (m_value > unit.upTo) {
            continue;
        }
        std::ostringstream stream;
        stream.precision(3);
        const Uint64 divisor = static_cast<Uint64>(unit.divisor);
        if (m_value % divisor == 0) {
            stream << m_value / divisor;
        } else {
            const double quotient = m_value / unit.divisor;
            if (quotient < 100.0) {
                stream << std::showpoint;
            }
            stream << quotient;
        }
        return stream.str() + unit.suffix;
    }
    return std::to_string(m_value);
}

std::string Currency::ToString() const
{
    std::ostringstream stream;
    try {
        stream.imbue(std::locale("us"));
    } catch (const std::runtime_error&) {
        // No "us" locale on this system: the classic one has the same digits.
        stream.imbue(std::locale::classic());
    }
    stream << std::fixed << std::setprecision(6) << m_amount;
    std::string text = stream.str();
    const std::string::size_type lastKept = text.find_last_not_of('0');
    text.erase(lastKept == std::string::npos ? 0 : lastKept + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

} // namespace Lexical
} // namespace Nodrik
