#include "Nodrik/TimeOfDay.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/regex.hpp>

namespace Nodrik {
namespace Lexical {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";

const boost::regex& HourMinutePattern()
{
    static const boost::regex pattern("([0-1]?[0-9]|2[0-3]):([0-5][0-9])");
    return pattern;
}

const boost::regex& HourMinuteSecondPattern()
{
    static const boost::regex pattern("([0-1]?[0-9]|2[0-3]):([0-5][0-9]):([0-5][0-9])");
    return pattern;
}

Uint32 Number(const boost::ssub_match& group)
{
    unsigned int value = 0;
    StringToIntegerConverter(10).Apply(value, group.str());
    return value;
}

} // namespace

TimeOfDay::TimeOfDay(const std::string& text) : m_hour(0), m_minute(0), m_second(0)
{
    boost::smatch match;
    if (boost::regex_match(text, match, HourMinutePattern())) {
        m_hour = Number(match[1]);
        m_minute = Number(match[2]);
        return;
    }
    if (boost::regex_match(text, match, HourMinuteSecondPattern())) {
        m_hour = Number(match[1]);
        m_minute = Number(match[2]);
        m_second = Number(match[3]);
        return;
    }
    TraceReport report(TraceReport::FAIL, "TimeOfDay", "Invalid time string");
    report.Detail("  timeString: %s", text);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourceFile, "TimeOfDay");
}

bool TimeOfDay::Validate(const std::string& text)
{
    return boost::regex_match(text, HourMinutePattern()) || boost::regex_match(text, HourMinuteSecondPattern());
}

} // namespace Lexical
} // namespace Nodrik
