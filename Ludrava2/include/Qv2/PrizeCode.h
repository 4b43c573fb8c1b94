#pragma once
// What a prize or a product gives, as eight hexadecimal digits: a four-digit prefix
// naming the kind and a four-digit suffix.
//
//   Qv2::PrizeCode code("0101001A");   // a virtual item, id 0x1A
//   code.IsVitem();                     // true
//   code.ToString();                    // "0101001A"

#include <cstdint>
#include <string>

#include "Qv2/Types/ProtocolValues.h"

namespace Qv2 {

enum PrizeCodeKind : uint32_t {
    PRIZE_KIND_NONE = 0,
    PRIZE_KIND_VITEM = 1,
    PRIZE_KIND_MONEY = 2,
    PRIZE_KIND_GOLD = 3,
    PRIZE_KIND_WEB_PRIZE = 4,
    PRIZE_KIND_SCRATCH_CARD = 5,
    PRIZE_KIND_DIAMOND = 6,
    PRIZE_KIND_BONUS_POINT = 7,
    PRIZE_KIND_RAINBOW_CRYSTAL = 8,
    PRIZE_KIND_CURRENCY = 9,
    PRIZE_KIND_CASH = 10,
    PRIZE_KIND_HORSE = 11,
};

class PrizeCode {
public:
    PrizeCode() = default;
    explicit PrizeCode(const std::string& text);

    // Exactly eight hexadecimal digits; an unknown prefix parses with kind 0.
    bool TryParse(const std::string& text);
    std::string ToString() const { return m_prefix + m_suffix; }

    const std::string& GetPrefix() const { return m_prefix; }
    const std::string& GetSuffix() const { return m_suffix; }
    uint32_t GetKind() const { return m_kind; }
    uint32_t GetVitemId() const { return m_itemId; }
    uint32_t GetWebPrizeId() const { return m_webPrizeId; }
    // The suffix read as a decimal number; throws when it is not one.
    uint32_t GetNumber() const;

    bool IsMoney() const { return m_kind == PRIZE_KIND_MONEY; }
    bool IsDiamond() const { return m_kind == PRIZE_KIND_DIAMOND; }
    bool IsBonusPoint() const { return m_kind == PRIZE_KIND_BONUS_POINT; }
    bool IsRainbowCrystal() const { return m_kind == PRIZE_KIND_RAINBOW_CRYSTAL; }
    bool IsHorse() const { return m_kind == PRIZE_KIND_HORSE; }
    bool IsVitem() const { return m_kind == PRIZE_KIND_VITEM; }
    bool IsGold() const { return m_kind == PRIZE_KIND_GOLD; }
    bool IsCash() const { return m_kind == PRIZE_KIND_CASH; }
    bool IsWebPrize() const { return m_kind == PRIZE_KIND_WEB_PRIZE || m_kind == PRIZE_KIND_CASH; }
    bool IsScratchCard() const { return m_kind == PRIZE_KIND_SCRATCH_CARD; }

    static PrizeCode Icoin();
    static PrizeCode Diamand();
    static PrizeCode Gold();
    static PrizeCode ScratchCard();
    static PrizeCode Vitem(uint32_t id);
    static PrizeCode CurrencyCode(CurrencyType type);

private:
    std::string m_prefix = "0000";
    std::string m_suffix = "0000";
    uint32_t m_itemId = 0;
    uint32_t m_kind = PRIZE_KIND_NONE;
    uint32_t m_webPrizeId = 0;
};

PrizeCode WebPrize(uint32_t id);

} // namespace Qv2
