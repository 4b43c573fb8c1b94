/*
 * Turns tile codes into Chinese debug text: MJNumToStr splits a code into suit and rank and looks
 * up the words, and both printers build on it.
 */
#include "TileNames.h"

#include "TileCode.h"

namespace Pelanbo {

namespace {

const char* const kRankWords[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
const char* const kSuitWords[3] = {"萬, ", "筒, ", "索, "};
const char* const kHonourWords[7] = {"東, ", "南, ", "西, ", "北, ", "白, ", "發, ", "中, "};

} // namespace

std::string MJNumToStr(unsigned char code)
{
    if (code == kNoTile) return "空, ";
    const int suit = code >> 4;
    const int rank = code & 0x0F;
    if (suit < 3) {
        std::string text = rank <= 8 ? kRankWords[rank] : "";
        return text + kSuitWords[suit];
    }
    // Codes past 0x36 that get here yield an empty string without a separator, so 0x37 adds
    // nothing to PrintCard.
    if (suit == 3 && rank <= 6) return kHonourWords[rank];
    return std::string();
}

std::string PrintOneCard(unsigned char code)
{
    return MJNumToStr(code);
}

std::string PrintCard(const unsigned char* slots)
{
    std::string text;
    for (int i = 0; i < kHandSlots; ++i) text += MJNumToStr(slots[i]);
    return text;
}

} // namespace Pelanbo
