#pragma once

#include "Nodrik/Types.h"

namespace Nodrik {

// The millisecond clock that every time-out, state entry and busy measure
// reads:
//
//   const Uint64 start = TickClock::Now();
//   ...
//   if (TickClock::Now() - start >= timeoutMs) { ... }
//
// Milliseconds since the first use in the process, from a monotonic clock:
// a change of the device's wall clock or of its daylight-saving offset
// neither fires nor freezes a time-out. Any thread; no lock after first use.
class TickClock {
public:
    static Uint64 Now();
};

} // namespace Nodrik
