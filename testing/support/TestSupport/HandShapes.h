#pragma once

#include <vector>

// An independent brute force over mahjong hand shapes, for tests and the
// test game server to judge against. Counts are per tile kind: 0-26 the three
// suits of nine, 27-33 the honours (no runs).
namespace TestSupport {

constexpr int kHandKinds = 34;

// Whether the counts split wholly into triplets and runs, lowest kind first.
inline bool SplitsIntoGroups(std::vector<int>& counts)
{
    int k = 0;
    while (k < kHandKinds && counts[k] == 0) ++k;
    if (k == kHandKinds) return true;
    if (counts[k] >= 3) {
        counts[k] -= 3;
        const bool ok = SplitsIntoGroups(counts);
        counts[k] += 3;
        if (ok) return true;
    }
    if (k <= 26 && k % 9 <= 6 && counts[k + 1] > 0 && counts[k + 2] > 0) {
        --counts[k], --counts[k + 1], --counts[k + 2];
        const bool ok = SplitsIntoGroups(counts);
        ++counts[k], ++counts[k + 1], ++counts[k + 2];
        if (ok) return true;
    }
    return false;
}

// Whether the counts are one pair and the rest triplets and runs.
inline bool IsPairAndGroups(std::vector<int> counts)
{
    for (int k = 0; k < kHandKinds; ++k) {
        if (counts[k] < 2) continue;
        counts[k] -= 2;
        const bool ok = SplitsIntoGroups(counts);
        counts[k] += 2;
        if (ok) return true;
    }
    return false;
}

} // namespace TestSupport
