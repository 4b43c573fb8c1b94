#pragma once

#include "Nodrik/CainString.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/Types.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include <map>
#include <string>

namespace Nodrik {

// 0 Sunday to 6 Saturday, the numbering of Boost's Gregorian weekday.
typedef Uint16 WeekdayValue;

// A weekday, also from its English name, short or long, in any case:
//
//   Weekday day("TUESDAY");    // 2; "tues" throws "Invalid operation"
class Weekday : public boost::gregorian::greg_weekday {
public:
    // Above 6 throws Boost's "Weekday is out of range 0..6".
    explicit Weekday(WeekdayValue value) : boost::gregorian::greg_weekday(value) {}
    explicit Weekday(const std::string& name);

    static bool IsValidName(const std::string& name);

    WeekdayValue GetValue() const { return as_number(); }
};

namespace Lexical {

// The fourteen weekday names, filled once and read-only afterwards.
class WeekdayTable : public Singleton<WeekdayTable, 2147483650u> {
public:
    bool Find(const std::string& name, WeekdayValue& value) const;

private:
    friend class Singleton<WeekdayTable, 2147483650u>;
    WeekdayTable();

    std::map<CainString, WeekdayValue> m_table;
};

} // namespace Lexical
} // namespace Nodrik
