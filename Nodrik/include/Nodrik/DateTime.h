#pragma once

#include "Nodrik/TimeSpan.h"
#include "Nodrik/Types.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <ostream>
#include <string>

namespace Nodrik {

// A local wall-clock date-time with microsecond resolution (no time zone is
// ever attached: every DateTime of the program is local time):
//
//   DateTime now = DateTime::Now();
//   DateTime day = DateTime::FromDate(2024, 3, 7);      // midnight
//   (day + TimeSpan(9, 5, 0)).ToString();               // "2024-03-07 09:05:00"
//   reader.ReadObject(value);                           // 7-byte wire form
//
// Valid dates run from 1400-01-01 to 9999-12-31; the special values follow
// Boost's rules. Range errors are std::out_of_range with the texts
// "Year is out of valid range: 1400..10000", "Month number is out of range
// 1..12", "Day of month value is out of range 1..31" and "Day of month is
// not valid for year".
class DateTime {
public:
    // Not-a-date-time, as Boost's default.
    DateTime() = default;
    explicit DateTime(const boost::posix_time::ptime& time) : m_time(time) {}
    // Midnight at the start of the date; a special date gives the special value.
    DateTime(const boost::gregorian::date& date);

    static DateTime Now();
    static DateTime FromDate(Uint32 year, Uint32 month, Uint32 day);
    // From a build-date and build-time pair such as ("Mar  7 2024", "10:20:30").
    static DateTime FromMacro(const char* date, const char* time);

    static DateTime MinValue();
    static DateTime MaxValue();
    static DateTime NotADateTime() { return DateTime(); }
    static DateTime PositiveInfinity();
    static DateTime NegativeInfinity();

    // "yyyy-mm-dd hh:mm[:ss[.ffffff]]" and the like; on failure reports, keeps
    // the value and returns false. Never throws.
    bool TryParse(const std::string& text);

    // These throw the year-range error for a special value.
    std::string ToDateString() const;
    std::string ToString() const;
    std::string ToStringWithoutSecond() const;
    // Through the Boost time facet: "%Y-%m-%d %H:%M:%S" and its other flags.
    std::string Format(const std::string& pattern) const;

    // Wire form, 7 bytes little-endian: u16 year, u8 month, day, hour, minute,
    // second. The value changes only when every field was read and the date
    // passed its checks; hour, minute and second are added unchecked.
    template <class Reader>
    void ReadFromStream(Reader& reader)
    {
        const Uint16 year = reader.ReadUint16();
        const Uint8 month = reader.ReadUint8();
        const Uint8 day = reader.ReadUint8();
        const Uint8 hour = reader.ReadUint8();
        const Uint8 minute = reader.ReadUint8();
        const Uint8 second = reader.ReadUint8();
        *this = FromParts(year, month, day, hour, minute, second);
    }

    template <class Writer>
    void WriteToStream(Writer& writer) const
    {
        Uint32 year = 0;
        Uint32 month = 0;
        Uint32 day = 0;
        GetDateParts(year, month, day);
        const boost::posix_time::time_duration time = m_time.time_of_day();
        writer.WriteUint16(static_cast<Uint16>(year));
        writer.WriteUint8(static_cast<Uint8>(month));
        writer.WriteUint8(static_cast<Uint8>(day));
        writer.WriteUint8(static_cast<Uint8>(time.hours()));
        writer.WriteUint8(static_cast<Uint8>(time.minutes()));
        writer.WriteUint8(static_cast<Uint8>(time.seconds()));
    }

    // The date's midnight plus the given seconds (not range-checked).
    static DateTime FromParts(Uint32 year, Uint32 month, Uint32 day, Uint32 hour, Uint32 minute, Uint32 second);

    boost::gregorian::date GetDate() const { return m_time.date(); }
    TimeSpan GetTimeOfDay() const { return TimeSpan(m_time.time_of_day()); }
    const boost::posix_time::ptime& GetPtime() const { return m_time; }
    bool IsSpecial() const { return m_time.is_special(); }
    bool IsNotADateTime() const { return m_time.is_not_a_date_time(); }

    TimeSpan operator-(const DateTime& other) const { return TimeSpan(m_time - other.m_time); }
    DateTime operator+(const TimeSpan& span) const { return DateTime(m_time + span.GetDuration()); }
    DateTime operator-(const TimeSpan& span) const { return DateTime(m_time - span.GetDuration()); }
    DateTime& operator+=(const TimeSpan& span)
    {
        m_time += span.GetDuration();
        return *this;
    }
    DateTime& operator-=(const TimeSpan& span)
    {
        m_time -= span.GetDuration();
        return *this;
    }

    bool operator==(const DateTime& other) const { return m_time == other.m_time; }
    bool operator!=(const DateTime& other) const { return m_time != other.m_time; }
    bool operator<(const DateTime& other) const { return m_time < other.m_time; }
    bool operator<=(const DateTime& other) const { return m_time <= other.m_time; }
    bool operator>(const DateTime& other) const { return m_time > other.m_time; }
    bool operator>=(const DateTime& other) const { return m_time >= other.m_time; }

private:
    // Year 10000 included; a special value or a year out of 1400..10000
    // throws the year-range error.
    void GetDateParts(Uint32& year, Uint32& month, Uint32& day) const;

    boost::posix_time::ptime m_time;
};

// Builds a date with the checks and texts above; the year may be 1400 to 10000.
boost::gregorian::date MakeCheckedDate(Uint32 year, Uint32 month, Uint32 day);

// Prints ToString(), or the special value's name.
std::ostream& operator<<(std::ostream& out, const DateTime& value);

} // namespace Nodrik
