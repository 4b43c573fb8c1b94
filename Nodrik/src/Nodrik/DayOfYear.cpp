#include "Nodrik/DayOfYear.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/regex.hpp>

#include <stdexcept>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

const boost::regex& MonthDayPattern()
{
    static const boost::regex pattern("([1-9]|0[1-9]|1[012])[/-]([1-9]|[012][0-9]|3[01])");
    return pattern;
}

[[noreturn]] void FailOutOfRange(const char* text, Uint32 month, Uint32 day)
{
    {
        TraceReport report(TraceReport::FAIL, "DayOfYear", text);
        report.Detail("  month: %u, day: %u", month, day);
    }
    NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "DayOfYear");
}

} // namespace

DayOfYear::DayOfYear(const std::string& text) : m_month(1), m_day(1)
{
    boost::smatch match;
    if (!boost::regex_match(text, match, MonthDayPattern())) {
        {
            TraceReport report(TraceReport::FAIL, "DayOfYear", "Invalid date string");
            report.Detail("  dateString: %s", text);
        }
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "DayOfYear");
    }
    const StringToIntegerConverter converter(10);
    unsigned int month = 0;
    unsigned int day = 0;
    converter.Apply(month, match[1].str());
    converter.Apply(day, match[2].str());
    m_month = month;
    m_day = day;
}

DayOfYear::DayOfYear(Uint32 month, Uint32 day) : m_month(month), m_day(day)
{
    // Any year: February may have 29 days.
    static const Uint32 kGreatestDay[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month > 12) {
        FailOutOfRange("Month is out of range", month, day);
    }
    if (month == 0) {
        throw std::out_of_range("Month number is out of range 1..12");
    }
    if (day > kGreatestDay[month - 1]) {
        FailOutOfRange("Day is out of range", month, day);
    }
}

bool DayOfYear::Validate(const std::string& text)
{
    return boost::regex_match(text, MonthDayPattern());
}

} // namespace Lexical
} // namespace Nodrik
