/*
 * Decodes finance replies and builds finance requests as commands with a fixed type code. Requests
 * that carry several numbers go through a fixed-size block of 32-bit slots, so their length does
 * not depend on how many are in use.
 */
#include "Qv2/FinanceCommands.h"

#include <algorithm>

namespace Qv2 {

namespace {

template <size_t N>
struct U32Slots {
    // Zero-initialised, so slots left unfilled go out as 0.
    std::array<uint32_t, N> values{};

    void WriteToStream(Nodrik::MemoryWriter& writer) const
    {
        for (uint32_t value : values) writer.WriteUint32(value);
    }
};

} // namespace

void ClaimResult::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // No count is read: the loop takes one flag byte and one id for each record the member already
    // holds.
    for (ClaimResultRecord& record : records) {
        record.flag = reader.ReadUint8();
        record.prizeId = reader.ReadUint32();
    }
}

void AttainCurrency::ReadFromStream(Nodrik::MemoryReader& reader)
{
    currencyType = reader.ReadUint32();
    value = reader.ReadUint32();
    extra = reader.ReadUint32();
}

void MoneyAttained::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // The counted list sits between two groups of fixed size, so all three must be read in this
    // order.
    for (uint32_t& value : leading) value = reader.ReadUint32();
    ReadContentValue(reader, entries); // u16 count, checked against what is left
    for (uint32_t& value : trailing) value = reader.ReadUint32();
}

Command MakePrizeKindQuery()
{
    return Command(FINANCE_PRIZE_KIND, Nodrik::EmptyType());
}

Command MakeClientOptionCommand(uint32_t option)
{
    return Command(FINANCE_CLIENT_OPTION, option);
}

Command MakePrizeListRequest(uint8_t prizeKind)
{
    return Command(FINANCE_PRIZE_LIST, prizeKind);
}

Command MakeClaimCommand(const std::vector<uint32_t>& prizeIds)
{
    U32Slots<kClaimSlots> slots;
    // The smaller size bounds the copy, so ids beyond kClaimSlots are left out and an empty list
    // sends only zeros.
    std::copy_n(prizeIds.begin(), std::min(prizeIds.size(), kClaimSlots), slots.values.begin());
    return Command(FINANCE_CLAIM, slots);
}

Command MakeClaimReport(const std::array<uint32_t, kClaimReportSlots>& amounts)
{
    U32Slots<kClaimReportSlots> slots;
    slots.values = amounts;
    return Command(FINANCE_CLAIM_REPORT, slots);
}

} // namespace Qv2
