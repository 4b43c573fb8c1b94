#pragma once

#include "Nodrik/DateTime.h"
#include "Nodrik/TimeSpan.h"
#include "Nodrik/Types.h"
#include "Nodrik/Weekday.h"

#include <memory>
#include <string>

namespace Nodrik {

class AlarmImpl {
public:
    virtual ~AlarmImpl() = default;
    virtual DateTime NextDueTimeAfter(const DateTime& time) const = 0;
};

// A calendar rule that tells when it is next due, in local time:
//
//   Alarm reset = DailyAlarm(4, 0);
//   DateTime due = reset.NextDueTime();              // the next 04:00:00
//   MonthlyAlarm(-1, 9, 0).NextDueTimeAfter(t);      // the day before the month's last day
//
// A due time equal to the given time is returned as it is. Copies share
// the rule. The default alarm is never due.
class Alarm {
public:
    Alarm();
    explicit Alarm(std::shared_ptr<AlarmImpl> impl) : m_impl(std::move(impl)) {}

    DateTime NextDueTimeAfter(const DateTime& time) const { return m_impl->NextDueTimeAfter(time); }
    // After the current local time, in whole seconds.
    DateTime NextDueTime() const;

private:
    std::shared_ptr<AlarmImpl> m_impl;
};

class DailyAlarmImpl : public AlarmImpl {
public:
    explicit DailyAlarmImpl(const TimeSpan& timeOfDay);
    DateTime NextDueTimeAfter(const DateTime& time) const override;

protected:
    TimeSpan GetTimeOfDay() const { return TimeSpan(m_hour, m_minute, m_second); }

    Sint32 m_second;
    Sint32 m_minute;
    Sint32 m_hour;
};

class WeeklyAlarmImpl : public DailyAlarmImpl {
public:
    WeeklyAlarmImpl(Sint32 weekday, const TimeSpan& timeOfDay) : DailyAlarmImpl(timeOfDay), m_weekday(weekday) {}
    DateTime NextDueTimeAfter(const DateTime& time) const override;

private:
    Sint32 m_weekday;
};

class MonthlyAlarmImpl : public DailyAlarmImpl {
public:
    MonthlyAlarmImpl(Sint32 day, const TimeSpan& timeOfDay) : DailyAlarmImpl(timeOfDay), m_day(day) {}
    DateTime NextDueTimeAfter(const DateTime& time) const override;

private:
    DateTime InMonth(int year, int month) const;

    Sint32 m_day;
};

class YearlyAlarmImpl : public DailyAlarmImpl {
public:
    YearlyAlarmImpl(Sint32 month, Sint32 day, const TimeSpan& timeOfDay)
        : DailyAlarmImpl(timeOfDay), m_day(day), m_month(month)
    {
    }
    DateTime NextDueTimeAfter(const DateTime& time) const override;

private:
    Sint32 m_day;
    Sint32 m_month;
};

class NeverAlarmImpl : public AlarmImpl {
public:
    DateTime NextDueTimeAfter(const DateTime& time) const override;
};

// The time-of-day texts are hours and minutes, optionally seconds,
// separated by colons ("8:30", "08:30:15").
class DailyAlarm : public Alarm {
public:
    explicit DailyAlarm(const TimeSpan& timeOfDay);
    DailyAlarm(int hour, int minute);
    explicit DailyAlarm(const std::string& timeOfDay);
};

class WeeklyAlarm : public Alarm {
public:
    WeeklyAlarm(const Weekday& weekday, const TimeSpan& timeOfDay);
    WeeklyAlarm(const Weekday& weekday, int hour, int minute);
    WeeklyAlarm(const Weekday& weekday, const std::string& timeOfDay);
};

// Days above the month's length fall on its last day; negative days count
// back from the last day (-1 is the day before it).
class MonthlyAlarm : public Alarm {
public:
    MonthlyAlarm(int day, const TimeSpan& timeOfDay);
    MonthlyAlarm(int day, int hour, int minute);
    MonthlyAlarm(int day, const std::string& timeOfDay);
};

// The day of year is "m/d" or "m-d". February 29 falls due in leap years only.
class YearlyAlarm : public Alarm {
public:
    YearlyAlarm(const std::string& dayOfYear, const TimeSpan& timeOfDay);
    YearlyAlarm(const std::string& dayOfYear, int hour, int minute);
    YearlyAlarm(const std::string& dayOfYear, const std::string& timeOfDay);
    YearlyAlarm(int month, int day, const TimeSpan& timeOfDay);
    YearlyAlarm(int month, int day, int hour, int minute);
    YearlyAlarm(int month, int day, const std::string& timeOfDay);
};

class NeverAlarm : public Alarm {
public:
    NeverAlarm();
};

} // namespace Nodrik
