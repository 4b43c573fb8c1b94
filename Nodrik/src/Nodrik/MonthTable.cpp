#include "Nodrik/MonthTable.h"

#include <ctime>

namespace Nodrik {
namespace Lexical {

MonthTable::MonthTable()
{
    for (Uint32 month = 1; month <= 12; ++month) {
        std::tm broken = {};
        broken.tm_mon = static_cast<int>(month - 1);
        broken.tm_mday = 1;
        char text[32];
        // asctime's layout: "Www Mmm dd hh:mm:ss yyyy"; the month name is at 4.
        const std::string line = ::asctime_r(&broken, text);
        m_table.Insert(CainString(line.substr(4, 3)), month);
    }
}

bool MonthTable::Find(const std::string& name, Uint32& month) const
{
    return m_table.Find(CainString(name), month);
}

} // namespace Lexical
} // namespace Nodrik
