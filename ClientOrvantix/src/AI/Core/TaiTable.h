#pragma once
// The 64 named scoring patterns; a row number is the index of its result flag.

namespace Pelanbo {

struct TaiRow {
    const char* name; // UTF-8
    int tai;
};

constexpr int kTaiRowCount = 64;
constexpr int kResultFlagCount = 100;

const TaiRow& GetTaiRow(int row);

} // namespace Pelanbo
