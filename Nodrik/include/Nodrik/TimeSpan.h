/*
 * Wraps one Boost duration as a value type and forwards arithmetic and comparison to it. Factories
 * name the unit of their argument, and accessors read the result either as parts or as a total in
 * one unit. Special values pass through the arithmetic, so a caller that may hold one tests for it
 * before reading numbers.
 */
#pragma once

#include "Nodrik/Types.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <ostream>
#include <string>

namespace Nodrik {

// A signed duration with microsecond resolution and Boost's special values
// (not-a-date-time, +infinity, -infinity):
//
//   TimeSpan span(1, 30, 0);                    // 01:30:00
//   TimeSpan::FromMilliseconds(250).ToString(); // "00:00:00.250000"
//   (span + TimeSpan::FromMilliseconds(5)).TotalMilliseconds();
class TimeSpan {
public:
    TimeSpan() : m_duration(0, 0, 0, 0) {}
    // Explicit, so a raw Boost duration never turns into a span unnoticed.
    explicit TimeSpan(const boost::posix_time::time_duration& duration) : m_duration(duration) {}
    // fractional is in microseconds.
    TimeSpan(Sint64 hours, Sint64 minutes, Sint64 seconds, Sint64 fractional = 0)
        : m_duration(hours, minutes, seconds, fractional)
    {
    }

    // The count may exceed a second or be negative: 1500 reads back as Seconds() 1 and
    // FractionalMicroseconds() 500000.
    static TimeSpan FromMilliseconds(Sint64 milliseconds)
    {
        return TimeSpan(boost::posix_time::milliseconds(milliseconds));
    }
    static TimeSpan FromMicroseconds(Sint64 microseconds)
    {
        return TimeSpan(boost::posix_time::microseconds(microseconds));
    }
    static TimeSpan FromSeconds(Sint64 seconds) { return TimeSpan(boost::posix_time::seconds(seconds)); }
    static TimeSpan NotADateTime()
    {
        return TimeSpan(boost::posix_time::time_duration(boost::date_time::not_a_date_time));
    }
    // Greater than every finite span and unchanged by adding one, so it can serve as "no limit".
    static TimeSpan PositiveInfinity()
    {
        return TimeSpan(boost::posix_time::time_duration(boost::date_time::pos_infin));
    }
    static TimeSpan NegativeInfinity()
    {
        return TimeSpan(boost::posix_time::time_duration(boost::date_time::neg_infin));
    }

    // Hours are not reduced modulo 24; minutes and seconds are 0 to 59.
    Sint64 Hours() const { return m_duration.hours(); }
    // On a negative span the parts carry the sign: -90 s gives Minutes() -1 and Seconds() -30.
    Sint64 Minutes() const { return m_duration.minutes(); }
    Sint64 Seconds() const { return m_duration.seconds(); }
    Sint64 FractionalMicroseconds() const { return m_duration.fractional_seconds(); }
    Sint64 TotalSeconds() const { return m_duration.total_seconds(); }
    // The totals drop the remainder toward zero: 1999 microseconds give 1, and -1999 give -1. For
    // a special value the number is meaningless, so check IsSpecial() first.
    Sint64 TotalMilliseconds() const { return m_duration.total_milliseconds(); }
    Sint64 TotalMicroseconds() const { return m_duration.total_microseconds(); }

    bool IsSpecial() const { return m_duration.is_special(); }
    bool IsNotADateTime() const { return m_duration.is_not_a_date_time(); }
    bool IsNegative() const { return m_duration.is_negative(); }

    // "[-]hh:mm:ss[.ffffff]", the fraction only when not zero; special values
    // read "not-a-date-time", "+infinity" and "-infinity".
    std::string ToString() const;

    // The reference points into this span, so it must not outlive it.
    const boost::posix_time::time_duration& GetDuration() const { return m_duration; }

    TimeSpan operator-() const { return TimeSpan(m_duration.invert_sign()); }
    // An infinity absorbs finite spans, while opposite infinities add up to not-a-date-time.
    TimeSpan operator+(const TimeSpan& other) const { return TimeSpan(m_duration + other.m_duration); }
    TimeSpan operator-(const TimeSpan& other) const { return TimeSpan(m_duration - other.m_duration); }
    TimeSpan operator*(int factor) const { return TimeSpan(m_duration * factor); }
    // Integer division of the microsecond count: one second divided by 3 is 333333 microseconds.
    // The divisor must not be 0.
    TimeSpan operator/(int divisor) const { return TimeSpan(m_duration / divisor); }
    TimeSpan& operator+=(const TimeSpan& other)
    {
        m_duration += other.m_duration;
        return *this;
    }
    TimeSpan& operator-=(const TimeSpan& other)
    {
        m_duration -= other.m_duration;
        return *this;
    }

    bool operator==(const TimeSpan& other) const { return m_duration == other.m_duration; }
    bool operator!=(const TimeSpan& other) const { return m_duration != other.m_duration; }
    // Not-a-date-time is neither less nor greater than any span, so rule it out before sorting or
    // testing a limit.
    bool operator<(const TimeSpan& other) const { return m_duration < other.m_duration; }
    bool operator<=(const TimeSpan& other) const { return m_duration <= other.m_duration; }
    bool operator>(const TimeSpan& other) const { return m_duration > other.m_duration; }
    bool operator>=(const TimeSpan& other) const { return m_duration >= other.m_duration; }

private:
    boost::posix_time::time_duration m_duration;
};

inline std::ostream& operator<<(std::ostream& out, const TimeSpan& span)
{
    // Written as one string, so a stream width pads the whole value.
    return out << span.ToString();
}

} // namespace Nodrik
