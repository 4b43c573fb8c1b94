#include "Nodrik/DateTime.h"

#include <algorithm>
#include <boost/date_time/date_parsing.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/date_time/time_parsing.hpp>
#include <boost/regex.hpp>
#include <cstdio>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "Nodrik/Exception.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/MonthTable.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Nodrik {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/Lexical";
const Uint32 kMinYear = 1400;
const Uint32 kMaxYear = 10000;
// The year Boost's own date type still holds; 10000 is reached from it.
const Uint32 kLastBoostYear = 9999;

bool IsLeapYear(Uint32 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

Uint32 DaysInMonth(Uint32 year, Uint32 month)
{
    static const Uint32 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Calls check(index, token) for each non-empty token between the delimiters,
// as Boost's parsers cut them; false as soon as one fails.
template <class Check>
bool EachToken(const std::string& text, const char* delimiters, Check check)
{
    std::size_t position = 0;
    std::size_t index = 0;
    while (position < text.size()) {
        const std::size_t end = std::min(text.find_first_of(delimiters, position), text.size());
        if (end > position && !check(index++, text.substr(position, end - position))) {
            return false;
        }
        position = end + 1;
    }
    return true;
}

bool IsOf(const std::string& token, std::size_t maxLength, bool (*accepted)(unsigned char))
{
    return token.size() <= maxLength && std::all_of(token.begin(), token.end(), [accepted](char c) {
               return accepted(static_cast<unsigned char>(c));
           });
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Boost's date and time parsers convert their tokens without looking at them
// first, and their conversion to a small unsigned number overflows a signed
// int on long digit runs and on some bytes that are no digits: each token that
// they convert is checked here (digits, or letters for a month name, of a
// bounded length).
bool HasDateTokenShape(const std::string& dateText)
{
    return EachToken(dateText, ",-. /", [](std::size_t index, const std::string& token) {
        return IsOf(token, 5, &IsDigit) || (index == 1 && IsOf(token, 9, &IsLetter)); // "September"
    });
}

bool HasTimeTokenShape(const std::string& timeText)
{
    const std::string unsigned_ = !timeText.empty() && timeText[0] == '-' ? timeText.substr(1) : timeText;
    return EachToken(unsigned_, "-:,.", [](std::size_t index, const std::string& token) {
        switch (index) {
        case 0:
            return IsOf(token, 9, &IsDigit); // hours
        case 1:
        case 2:
            return IsOf(token, 5, &IsDigit); // minutes, seconds
        case 3:
            return IsOf(token, 64, &IsDigit); // fraction; digits past six are cut
        default:
            return true; // not read
        }
    });
}

[[noreturn]] void ThrowYearOutOfRange()
{
    throw std::out_of_range("Year is out of valid range: 1400..10000");
}

[[noreturn]] void FailFromMacro(const char* text, const char* date)
{
    TraceReport report(TraceReport::FAIL, "FromMacro", text);
    report.Detail("  inputDate: %s", date);
    NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "FromMacro");
}

} // namespace

namespace Lexical {

// One facet and one stream for every Format call; callers take turns on the
// mutex because the facet's pattern is shared state.
class DateTimeFormatter : public Singleton<DateTimeFormatter, 2147483650u> {
public:
    std::string Format(const boost::posix_time::ptime& time, const std::string& pattern)
    {
        Mutex::scoped_lock lock(m_mutex);
        m_facet->format(pattern.c_str());
        m_stream.str(std::string());
        m_stream.clear();
        m_stream << time;
        return m_stream.str();
    }

private:
    friend class Singleton<DateTimeFormatter, 2147483650u>;

    DateTimeFormatter() : m_facet(new boost::posix_time::time_facet())
    {
        // The locale owns the facet from here on.
        m_stream.imbue(std::locale(std::locale(), m_facet));
    }

    Mutex m_mutex;
    boost::posix_time::time_facet* m_facet;
    std::ostringstream m_stream;
};

} // namespace Lexical

boost::gregorian::date MakeCheckedDate(Uint32 year, Uint32 month, Uint32 day)
{
    if (year < kMinYear || year > kMaxYear) {
        ThrowYearOutOfRange();
    }
    if (month < 1 || month > 12) {
        throw std::out_of_range("Month number is out of range 1..12");
    }
    if (day < 1 || day > 31) {
        throw std::out_of_range("Day of month value is out of range 1..31");
    }
    if (day > DaysInMonth(year, month)) {
        throw std::out_of_range("Day of month is not valid for year");
    }
    if (year <= kLastBoostYear) {
        return boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                      static_cast<unsigned short>(day));
    }
    long dayOfYear = day;
    for (Uint32 m = 1; m < month; ++m) {
        dayOfYear += DaysInMonth(year, m);
    }
    return boost::gregorian::date(static_cast<unsigned short>(kLastBoostYear), 12, 31) +
           boost::gregorian::days(dayOfYear);
}

DateTime::DateTime(const boost::gregorian::date& date) : m_time(date) {}

DateTime DateTime::Now()
{
    // gettimeofday, then localtime_r: a local time with microseconds. Boost
    // throws "could not convert calendar time to local time" on failure.
    return DateTime(boost::posix_time::microsec_clock::local_time());
}

DateTime DateTime::FromDate(Uint32 year, Uint32 month, Uint32 day)
{
    return DateTime(boost::posix_time::ptime(MakeCheckedDate(year, month, day)));
}

DateTime DateTime::FromParts(Uint32 year, Uint32 month, Uint32 day, Uint32 hour, Uint32 minute, Uint32 second)
{
    const boost::gregorian::date date = MakeCheckedDate(year, month, day);
    return DateTime(boost::posix_time::ptime(date) +
                    boost::posix_time::seconds(static_cast<long>(hour) * 3600 + static_cast<long>(minute) * 60 +
                                               static_cast<long>(second)));
}

DateTime DateTime::FromMacro(const char* date, const char* time)
{
    static const boost::regex pattern("(\\w{3})\\s+(\\d{1,2})\\s+(\\d{4})");
    const std::string dateText = date ? date : "";
    boost::smatch match;
    if (!boost::regex_search(dateText, match, pattern)) {
        FailFromMacro("Parse date string failed: regex not matched", dateText.c_str());
    }
    Uint32 month = 0;
    if (!Lexical::MonthTable().Find(match[1].str(), month)) {
        FailFromMacro("Parse date string failed: month is invalid", dateText.c_str());
    }
    const Lexical::StringToIntegerConverter converter(10);
    unsigned int day = 0;
    unsigned int year = 0;
    if (!converter.Apply(day, match[2].str()) || !converter.Apply(year, match[3].str())) {
        FailFromMacro("Parse date string failed: day or year is invalid", dateText.c_str());
    }
    const boost::gregorian::date built = MakeCheckedDate(year, month, day);
    return DateTime(boost::posix_time::ptime(built, boost::posix_time::duration_from_string(time ? time : "")));
}

DateTime DateTime::MinValue()
{
    return DateTime(boost::posix_time::ptime(boost::gregorian::date(1400, 1, 1)));
}

DateTime DateTime::MaxValue()
{
    return DateTime(
        boost::posix_time::ptime(boost::gregorian::date(9999, 12, 31), boost::posix_time::microseconds(86399999999LL)));
}

DateTime DateTime::PositiveInfinity()
{
    return DateTime(boost::posix_time::ptime(boost::date_time::pos_infin));
}

DateTime DateTime::NegativeInfinity()
{
    return DateTime(boost::posix_time::ptime(boost::date_time::neg_infin));
}

bool DateTime::TryParse(const std::string& text)
{
    try {
        const std::string::size_type blank = text.find(' ');
        const std::string dateText = text.substr(0, blank);
        const std::string timeText = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        if (!HasDateTokenShape(dateText) || !HasTimeTokenShape(timeText)) {
            throw std::invalid_argument("token shape");
        }
        const boost::gregorian::date date =
            boost::date_time::parse_date<boost::gregorian::date>(dateText, boost::date_time::ymd_order_iso);
        const boost::posix_time::time_duration time =
            boost::date_time::str_from_delimited_time_duration<boost::posix_time::time_duration, char>(timeText);
        m_time = boost::posix_time::ptime(date, time);
        return true;
    } catch (...) {
        TraceReport report(TraceReport::FAIL, "TryParse", "time_from_string() throws");
        report.Detail("  input: %s", text);
        return false;
    }
}

// Boost's own year type stops at 9999, so the days of year 10000 (reached
// from parts) are counted here, and Boost's narrower range text never shows.
void DateTime::GetDateParts(Uint32& year, Uint32& month, Uint32& day) const
{
    if (m_time.is_special()) {
        ThrowYearOutOfRange();
    }
    // Compared as times: ptime::date() itself throws past 9999.
    const boost::posix_time::ptime first(boost::gregorian::date(static_cast<unsigned short>(kMinYear), 1, 1));
    const boost::posix_time::ptime last(boost::gregorian::date(static_cast<unsigned short>(kLastBoostYear), 12, 31));
    if (m_time < first) {
        ThrowYearOutOfRange();
    }
    const boost::posix_time::time_duration pastLast = m_time - last;
    if (pastLast.hours() < 24) {
        const boost::gregorian::date::ymd_type ymd = m_time.date().year_month_day();
        year = ymd.year;
        month = ymd.month;
        day = ymd.day;
        return;
    }
    long rest = static_cast<long>(pastLast.hours() / 24); // 1 is 10000-01-01
    Uint32 m = 1;
    for (; m <= 12 && rest > static_cast<long>(DaysInMonth(kMaxYear, m)); ++m) {
        rest -= static_cast<long>(DaysInMonth(kMaxYear, m));
    }
    if (m > 12) {
        ThrowYearOutOfRange();
    }
    year = kMaxYear;
    month = m;
    day = static_cast<Uint32>(rest);
}

std::string DateTime::ToDateString() const
{
    Uint32 year = 0;
    Uint32 month = 0;
    Uint32 day = 0;
    GetDateParts(year, month, day);
    char text[32];
    std::snprintf(text, sizeof(text), "%4u-%02u-%02u", static_cast<unsigned int>(year),
                  static_cast<unsigned int>(month), static_cast<unsigned int>(day));
    return text;
}

std::string DateTime::ToString() const
{
    return ToDateString() + " " + TimeSpan(m_time.time_of_day()).ToString();
}

std::string DateTime::ToStringWithoutSecond() const
{
    const std::string date = ToDateString();
    const boost::posix_time::time_duration time = m_time.time_of_day();
    char text[16];
    std::snprintf(text, sizeof(text), " %02u:%02u", static_cast<unsigned int>(time.hours()),
                  static_cast<unsigned int>(time.minutes()));
    return date + text;
}

std::string DateTime::Format(const std::string& pattern) const
{
    Lexical::DateTimeFormatter* formatter = Lexical::DateTimeFormatter::GetInstance();
    if (!formatter) {
        // Late in exit, after the shared formatter is gone.
        std::ostringstream stream;
        stream.imbue(std::locale(std::locale(), new boost::posix_time::time_facet(pattern.c_str())));
        stream << m_time;
        return stream.str();
    }
    return formatter->Format(m_time, pattern);
}

std::ostream& operator<<(std::ostream& out, const DateTime& value)
{
    if (value.IsSpecial()) {
        const boost::posix_time::ptime& time = value.GetPtime();
        return out << (time.is_pos_infinity() ? "+infinity" : time.is_neg_infinity() ? "-infinity" : "not-a-date-time");
    }
    return out << value.ToString();
}

} // namespace Nodrik
