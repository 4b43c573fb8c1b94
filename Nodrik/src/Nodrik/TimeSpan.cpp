#include "Nodrik/TimeSpan.h"

#include <cstdio>

namespace Nodrik {

std::string TimeSpan::ToString() const
{
    if (m_duration.is_special()) {
        if (m_duration.is_pos_infinity()) {
            return "+infinity";
        }
        if (m_duration.is_neg_infinity()) {
            return "-infinity";
        }
        return "not-a-date-time";
    }
    const boost::posix_time::time_duration magnitude = m_duration.is_negative() ? m_duration.invert_sign() : m_duration;
    char text[64];
    int length = std::snprintf(text, sizeof(text), "%s%02lld:%02lld:%02lld", m_duration.is_negative() ? "-" : "",
                               static_cast<long long>(magnitude.hours()), static_cast<long long>(magnitude.minutes()),
                               static_cast<long long>(magnitude.seconds()));
    const long long fraction = static_cast<long long>(magnitude.fractional_seconds());
    if (fraction != 0 && length > 0) {
        std::snprintf(text + length, sizeof(text) - static_cast<std::size_t>(length), ".%06lld", fraction);
    }
    return text;
}

} // namespace Nodrik
