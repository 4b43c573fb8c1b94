#pragma once
// Pure shape tests on 34-entry kind-count arrays: complete groups, complete
// hands and the per-suit ready classification. They never allocate.
//
//   unsigned char counts[34] = {};
//   CountTiles(hand, 13, counts);
//   bool complete = CheckWho34(counts);

namespace Pelanbo {

// Adds the tiles of `slots` (255 and bad codes skipped) into `counts`.
void CountTiles(const unsigned char* slots, int slotCount, unsigned char* counts);

// Every count splits into triplets and runs, triplets taken first.
bool CheckFourOk(const unsigned char* counts);
inline bool CheckHaveFourGroup(const unsigned char* counts)
{
    return CheckFourOk(counts);
}

// A pair plus complete groups; CheckWho34 gives up at a kind holding 5 or more.
bool CheckWho34(const unsigned char* counts);
bool CheckWhoForType(const unsigned char* counts);

// The same tests on one suit (kinds suit*9.., honours 27-33): complete
// groups, and a pair plus complete groups. Runs never cross a suit, so a
// whole-hand test is the conjunction of its suits' tests.
bool SuitGroupsOk(const unsigned char* counts, int suit);
bool SuitPairGroupsOk(const unsigned char* counts, int suit);

// Ready classification of one suit (kinds base..base+8, honours base..base+6).
// The honour branch changes the counts it is given.
unsigned char CheckStatus(unsigned char* counts, int suit, int base);

} // namespace Pelanbo
