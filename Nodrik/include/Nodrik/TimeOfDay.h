#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {
namespace Lexical {

// A time of day written "h:mm" or "h:mm:ss" (hour 0 to 23, one digit allowed):
//
//   TimeOfDay t("7:05");    // 7, 5, 0; throws "Invalid operation" on "24:00"
class TimeOfDay {
public:
    TimeOfDay() : m_hour(0), m_minute(0), m_second(0) {}
    explicit TimeOfDay(const std::string& text);

    static bool Validate(const std::string& text);

    Uint32 GetHour() const { return m_hour; }
    Uint32 GetMinute() const { return m_minute; }
    Uint32 GetSecond() const { return m_second; }

private:
    Uint32 m_hour;
    Uint32 m_minute;
    Uint32 m_second;
};

} // namespace Lexical
} // namespace Nodrik
