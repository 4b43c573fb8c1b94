/*
 * Works out when a repeating alarm is next due, by day, week, month or year, or never. The public
 * alarm classes only turn their arguments into a time of day plus a day rule and hand both to a
 * shared implementation object, which does the date arithmetic. The weekly, monthly and yearly
 * rules start from the daily result and move it to a day that fits. NextDueTime feeds them the
 * current local time, so results are local wall-clock times.
 */
#include "Nodrik/Alarm.h"

#include "Nodrik/DayOfYear.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <ctime>
#include <stdexcept>

namespace Nodrik {

namespace {

const char* const ALARM_SOURCE = "Nodrik/src/Nodrik/Alarm";

// How many years a yearly rule looks ahead for its date (February 29 needs
// up to eight across a skipped leap year such as 2100).
const int YEARLY_LOOKAHEAD = 9;

TimeSpan TimeOfDayFromText(const std::string& text)
{
    // Fields are read from the hours down, so "7:30" is 7 hours 30 minutes.
    return TimeSpan(boost::posix_time::duration_from_string(text));
}

TimeSpan TimeOfDayFromHourMinute(int hour, int minute)
{
    return TimeSpan(hour, minute, 0);
}

DateTime AtTimeOfDay(const boost::gregorian::date& date, const TimeSpan& timeOfDay)
{
    return DateTime(boost::posix_time::ptime(date, timeOfDay.GetDuration()));
}

int DaysInMonth(int year, int month)
{
    // Follows the Gregorian leap rule: February gives 29 for 2096 but 28 for 2100.
    return boost::gregorian::gregorian_calendar::end_of_month_day(static_cast<unsigned short>(year),
                                                                  static_cast<unsigned short>(month));
}

void WarnDayZero(const DateTime& time)
{
    // Shared by the monthly and yearly rules; the yearly one also comes here when its month is
    // zero.
    TraceReport report(TraceReport::WARNING, "NextDueTimeAfter", "Day of month is zero ?");
    report.Detail("  inputTime: %s", time.ToString());
}

} // namespace

// A default alarm gets a real rule object, so m_impl is not left null.
Alarm::Alarm() : m_impl(std::make_shared<NeverAlarmImpl>()) {}

DateTime Alarm::NextDueTime() const
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        throw std::runtime_error("could not convert calendar time to local time");
    }
    // tm counts years from 1900 and months from 0, hence the two offsets. A ptime carries no zone
    // and this one has whole seconds.
    DateTime t(boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(local.tm_year + 1900),
                                                               static_cast<unsigned short>(local.tm_mon + 1),
                                                               static_cast<unsigned short>(local.tm_mday)),
                                        boost::posix_time::time_duration(local.tm_hour, local.tm_min, local.tm_sec)));
    return NextDueTimeAfter(t);
}

// Whole days are dropped, so the parts fit a clock: 25:30:15 is 91815 seconds and becomes second
// 15, minute 30, hour 1.
DailyAlarmImpl::DailyAlarmImpl(const TimeSpan& timeOfDay)
    : m_second(static_cast<Sint32>(timeOfDay.TotalSeconds() % 60)),
      m_minute(static_cast<Sint32>((timeOfDay.TotalSeconds() / 60) % 60)),
      m_hour(static_cast<Sint32>(timeOfDay.Hours() % 24))
{
}

DateTime DailyAlarmImpl::NextDueTimeAfter(const DateTime& time) const
{
    DateTime candidate = AtTimeOfDay(time.GetDate(), GetTimeOfDay());
    // A candidate equal to the given time is kept: asked at 09:00:00, a 09:00 rule answers with
    // that same moment.
    if (candidate < time) {
        candidate += TimeSpan(24, 0, 0);
    }
    return candidate;
}

DateTime WeeklyAlarmImpl::NextDueTimeAfter(const DateTime& time) const
{
    DateTime daily = DailyAlarmImpl::NextDueTimeAfter(time);
    boost::gregorian::greg_weekday weekday(static_cast<unsigned short>(m_weekday)); // throws outside 0..6
    int shift = static_cast<int>(weekday.as_number()) - static_cast<int>(daily.GetDate().day_of_week().as_number());
    // The wanted weekday lies earlier in the Sunday-based week, so take next week's. From Friday
    // (5) to Monday (1) the shift is -4, which becomes 3 days.
    if (shift < 0) {
        shift += 7;
    }
    return daily + TimeSpan(24 * shift, 0, 0);
}

// A positive day is cut to the month's length, so 31 gives April 30. A negative day counts back
// from the last day: -1 gives the 30th of a 31-day month.
DateTime MonthlyAlarmImpl::InMonth(int year, int month) const
{
    int last = DaysInMonth(year, month);
    boost::gregorian::date date;
    if (m_day > 0) {
        date = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                      static_cast<unsigned short>(std::min<int>(m_day, last)));
    } else {
        date = boost::gregorian::date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                      static_cast<unsigned short>(last)) +
               boost::gregorian::days(m_day);
    }
    return AtTimeOfDay(date, GetTimeOfDay());
}

DateTime MonthlyAlarmImpl::NextDueTimeAfter(const DateTime& time) const
{
    DateTime daily = DailyAlarmImpl::NextDueTimeAfter(time);
    if (m_day == 0) {
        WarnDayZero(time);
        return daily;
    }
    // The month comes from the daily result, which may already be in the next month or year.
    // Nothing is missed, since that happens only once the last day's alarm time has passed.
    int year = daily.GetDate().year();
    int month = daily.GetDate().month();
    DateTime candidate = InMonth(year, month);
    // Unlike the daily rule, an exact match moves on to the next month. The day is then fitted
    // again to that month's length.
    if (candidate <= time) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
        candidate = InMonth(year, month);
    }
    return candidate;
}

DateTime YearlyAlarmImpl::NextDueTimeAfter(const DateTime& time) const
{
    DateTime daily = DailyAlarmImpl::NextDueTimeAfter(time);
    if (m_month == 0 || m_day == 0) {
        WarnDayZero(time);
        return daily;
    }
    // Must come before the casts to Uint32 below, which would turn a negative value into a huge
    // one.
    if (m_month < 0 || m_day < 0) {
        NODRIK_THROW_NOT_IMPLEMENTED(__LINE__, ALARM_SOURCE, "NextDueTimeAfter");
    }
    int year = daily.GetDate().year();
    // A month above 12 or a day above 31 bypasses the skip, so it reaches DateTime::FromDate on
    // the first pass.
    bool checkable = m_month <= 12 && m_day <= 31;
    // The count includes the starting year. Just after February 29, 2096 the first pass finds a
    // past date, 2097 to 2103 are skipped, and the ninth pass reaches 2104.
    for (int i = 0; i < YEARLY_LOOKAHEAD; ++i, ++year) {
        // A date missing from a year (February 29) is skipped, not thrown.
        if (checkable && m_day > DaysInMonth(year, m_month)) {
            continue;
        }
        DateTime candidate =
            DateTime::FromDate(static_cast<Uint32>(year), static_cast<Uint32>(m_month), static_cast<Uint32>(m_day)) +
            GetTimeOfDay();
        if (candidate > time) {
            return candidate;
        }
    }
    // Only a rule no year can hold gets here (April 31): the date check reports it.
    return DateTime::FromDate(static_cast<Uint32>(year), static_cast<Uint32>(m_month), static_cast<Uint32>(m_day));
}

DateTime NeverAlarmImpl::NextDueTimeAfter(const DateTime&) const
{
    // The largest DateTime stands for "not due", so callers need no separate flag.
    return DateTime::MaxValue();
}

DailyAlarm::DailyAlarm(const TimeSpan& timeOfDay) : Alarm(std::make_shared<DailyAlarmImpl>(timeOfDay)) {}
DailyAlarm::DailyAlarm(int hour, int minute) : DailyAlarm(TimeOfDayFromHourMinute(hour, minute)) {}
DailyAlarm::DailyAlarm(const std::string& timeOfDay) : DailyAlarm(TimeOfDayFromText(timeOfDay)) {}

// The weekday's range was already checked when the Weekday was built.
WeeklyAlarm::WeeklyAlarm(const Weekday& weekday, const TimeSpan& timeOfDay)
    : Alarm(std::make_shared<WeeklyAlarmImpl>(weekday.GetValue(), timeOfDay))
{
}
WeeklyAlarm::WeeklyAlarm(const Weekday& weekday, int hour, int minute)
    : WeeklyAlarm(weekday, TimeOfDayFromHourMinute(hour, minute))
{
}
WeeklyAlarm::WeeklyAlarm(const Weekday& weekday, const std::string& timeOfDay)
    : WeeklyAlarm(weekday, TimeOfDayFromText(timeOfDay))
{
}

MonthlyAlarm::MonthlyAlarm(int day, const TimeSpan& timeOfDay)
    : Alarm(std::make_shared<MonthlyAlarmImpl>(day, timeOfDay))
{
}
MonthlyAlarm::MonthlyAlarm(int day, int hour, int minute) : MonthlyAlarm(day, TimeOfDayFromHourMinute(hour, minute)) {}
MonthlyAlarm::MonthlyAlarm(int day, const std::string& timeOfDay) : MonthlyAlarm(day, TimeOfDayFromText(timeOfDay)) {}

namespace {
Lexical::DayOfYear ParseDayOfYear(const std::string& text)
{
    return Lexical::DayOfYear(text);
}
} // namespace

// A delegating constructor has no room for a local variable, so the text is parsed twice, once for
// the month and once for the day.
YearlyAlarm::YearlyAlarm(const std::string& dayOfYear, const TimeSpan& timeOfDay)
    : YearlyAlarm(static_cast<int>(ParseDayOfYear(dayOfYear).GetMonth()),
                  static_cast<int>(ParseDayOfYear(dayOfYear).GetDay()), timeOfDay)
{
}
YearlyAlarm::YearlyAlarm(const std::string& dayOfYear, int hour, int minute)
    : YearlyAlarm(dayOfYear, TimeOfDayFromHourMinute(hour, minute))
{
}
YearlyAlarm::YearlyAlarm(const std::string& dayOfYear, const std::string& timeOfDay)
    : YearlyAlarm(dayOfYear, TimeOfDayFromText(timeOfDay))
{
}
// Month and day are passed on unchecked here; an impossible date such as April 31 shows up only
// when a due time is asked for.
YearlyAlarm::YearlyAlarm(int month, int day, const TimeSpan& timeOfDay)
    : Alarm(std::make_shared<YearlyAlarmImpl>(month, day, timeOfDay))
{
}
YearlyAlarm::YearlyAlarm(int month, int day, int hour, int minute)
    : YearlyAlarm(month, day, TimeOfDayFromHourMinute(hour, minute))
{
}
YearlyAlarm::YearlyAlarm(int month, int day, const std::string& timeOfDay)
    : YearlyAlarm(month, day, TimeOfDayFromText(timeOfDay))
{
}

NeverAlarm::NeverAlarm() : Alarm(std::make_shared<NeverAlarmImpl>()) {}

} // namespace Nodrik
