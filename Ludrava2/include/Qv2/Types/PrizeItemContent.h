#pragma once
// One item of the finance service's prize list.

#include <cstdint>
#include <string>

#include "Nodrik/DateTime.h"
#include "Nodrik/MemoryReader.h"

namespace Qv2 {

struct PrizeItemContent {
    // u32, empty string, u32, u8, empty wide string, three 7-byte dates, u8.
    static constexpr uint32_t kMinimumWireSize = 4 + 2 + 4 + 1 + 2 + 3 * 7 + 1;

    uint32_t prizeId = 0;
    std::string prizeCode;
    uint32_t amount = 0;
    bool skipFlag = false;
    std::wstring prizeName;
    Nodrik::DateTime firstTime;
    Nodrik::DateTime secondTime;
    Nodrik::DateTime thirdTime;
    uint8_t extra = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

} // namespace Qv2
