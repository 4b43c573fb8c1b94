#pragma once

#include "Nodrik/CainString.h"
#include "Nodrik/Concurrent/ConcurrentBasicMap.h"
#include "Nodrik/Types.h"

#include <map>
#include <string>

namespace Nodrik {
namespace Lexical {

// The twelve short month names ("Jan" to "Dec", as asctime writes them) and
// their numbers 1 to 12, looked up without regard to case. Built where it is
// needed, not shared.
class MonthTable {
public:
    MonthTable();

    bool Find(const std::string& name, Uint32& month) const;

private:
    Nodrik::Detail::ConcurrentBasicMap<std::map<CainString, Uint32>> m_table;
};

} // namespace Lexical
} // namespace Nodrik
