#pragma once
// The clocks the chat and store models read: the millisecond tick clock for expiries and
// deadlines, the local wall clock for send times and the texts that show a time.
//
//   const uint64_t due = Qv2::ModelClock::NowTick() + 5000;
//
// Tests move both clocks forward together with Advance instead of waiting.

#include <cstdint>
#include <ctime>

#include "Nodrik/DateTime.h"

namespace Qv2 {

class ModelClock {
public:
    static uint64_t NowTick();
    static std::time_t NowSeconds();
    static Nodrik::DateTime NowLocal();
    // Moves every model clock forward by ms; for tests only.
    static void Advance(uint64_t ms);
};

} // namespace Qv2
