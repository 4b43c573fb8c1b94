#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace TestSupport {

// Pins the local time zone (a POSIX TZ text) while it lives, then puts the
// one before back, unset when there was none:
//
//   ZoneScope zone("XST-8");   // 8 hours east of UTC, no daylight saving
//   zone.Change("YST-12");     // another zone, still undone at the end
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        Change(zone);
    }
    ~ZoneScope()
    {
        if (m_had) {
            ::setenv("TZ", m_old.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

    void Change(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace TestSupport
