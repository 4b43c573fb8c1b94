#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {
namespace Lexical {

// A month and day, from "m/d" or "m-d" (pattern only: "2/30" passes) or from
// numbers (checked against the month's greatest day, February 29):
//
//   DayOfYear d("12/25");
//   DayOfYear(2, 30);       // throws "Invalid argument"
class DayOfYear {
public:
    DayOfYear() : m_month(1), m_day(1) {}
    explicit DayOfYear(const std::string& text);
    DayOfYear(Uint32 month, Uint32 day);

    static bool Validate(const std::string& text);

    Uint32 GetMonth() const { return m_month; }
    Uint32 GetDay() const { return m_day; }

private:
    Uint32 m_month;
    Uint32 m_day;
};

} // namespace Lexical
} // namespace Nodrik
