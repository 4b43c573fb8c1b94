/*
 * Turns an eight-digit hex text into a prize kind and, for some kinds, an id, and builds such
 * texts for known prizes. The factory functions pass their text to the constructor, which calls
 * TryParse to split it into a four-digit prefix and suffix and look them up in a table.
 */
#include "Qv2/PrizeCode.h"

#include <cstdlib>

#include <boost/lexical_cast.hpp>

#include "Nodrik/Sprintf.h"

namespace Qv2 {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint32_t HexValue(const std::string& digits)
{
    return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

// %04X pads but does not cut: 10 gives 000A, while 0x10000 gives five digits, so the code has nine
// characters and TryParse refuses it.
PrizeCode FromParts(const char* prefix, uint32_t suffixNumber)
{
    return PrizeCode(Nodrik::Sprintf("%s%04X", prefix, suffixNumber));
}

} // namespace

// The result is dropped here; a refused text shows as PRIZE_KIND_NONE.
PrizeCode::PrizeCode(const std::string& text)
{
    TryParse(text);
}

// True means well-formed, not known: 99990001 returns true with PRIZE_KIND_NONE.
bool PrizeCode::TryParse(const std::string& text)
{
    m_kind = PRIZE_KIND_NONE;
    if (text.size() != 8) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;

    m_prefix = text.substr(0, 4);
    m_suffix = text.substr(4, 4);
    m_itemId = 0;
    m_webPrizeId = 0;

    struct Row {
        const char* prefix;
        const char* suffix; // null: any suffix
        uint32_t kind;
    };
    // The first match wins, so 0004 with 0001 must stand before the open 0004 row, else it would
    // become a web prize.
    static const Row rows[] = {
        {"0002", "0001", PRIZE_KIND_MONEY},       {"0002", "0002", PRIZE_KIND_DIAMOND},
        {"0002", "0003", PRIZE_KIND_BONUS_POINT}, {"0002", "0004", PRIZE_KIND_RAINBOW_CRYSTAL},
        {"0002", "0006", PRIZE_KIND_HORSE},       {"0101", nullptr, PRIZE_KIND_VITEM},
        {"0003", nullptr, PRIZE_KIND_GOLD},       {"0004", "0001", PRIZE_KIND_CASH},
        {"0004", nullptr, PRIZE_KIND_WEB_PRIZE},  {"0005", nullptr, PRIZE_KIND_SCRATCH_CARD},
        {"0006", nullptr, PRIZE_KIND_CURRENCY},
    };
    for (const Row& row : rows) {
        if (m_prefix != row.prefix || (row.suffix != nullptr && m_suffix != row.suffix)) continue;
        m_kind = row.kind;
        break;
    }
    if (m_kind == PRIZE_KIND_VITEM) m_itemId = HexValue(m_suffix);
    if (m_kind == PRIZE_KIND_WEB_PRIZE) m_webPrizeId = HexValue(m_suffix);
    return true;
}

uint32_t PrizeCode::GetNumber() const
{
    return boost::lexical_cast<uint32_t>(m_suffix);
}

PrizeCode PrizeCode::Icoin()
{
    return PrizeCode("00020001");
}
PrizeCode PrizeCode::Diamand()
{
    return PrizeCode("00020002");
}
PrizeCode PrizeCode::Gold()
{
    return PrizeCode("00030001");
}
PrizeCode PrizeCode::ScratchCard()
{
    return PrizeCode("00050001");
}
PrizeCode PrizeCode::Vitem(uint32_t id)
{
    return FromParts("0101", id);
}

// Other currencies are numbered by the type less 2, so type 5 gives 00060003.
PrizeCode PrizeCode::CurrencyCode(CurrencyType type)
{
    if (type == CURRENCY_TYPE_MONEY) return Icoin();
    if (type == CURRENCY_TYPE_DIAMOND) return Diamand();
    return FromParts("0006", static_cast<uint32_t>(type) - 2);
}

PrizeCode WebPrize(uint32_t id)
{
    return FromParts("0004", id);
}

} // namespace Qv2
