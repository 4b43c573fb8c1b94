#pragma once
// The commands of the finance service (service 5) that claim the player's prizes:
// one reader or writer per layout, little-endian.
//
//   session->CreateServiceClient(Qv2::SERVICE_TYPE_FINANCE)->SendCommand(Qv2::MakeClaimCommand(ids));
//   Qv2::ClaimResult result = Qv2::ReadFinanceContent<Qv2::ClaimResult>(command);
//
// A reader throws the reader's exception on a content shorter than its layout.

#include <array>
#include <cstdint>
#include <vector>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Qv2/Command.h"

namespace Qv2 {

enum FinanceCommandType : uint8_t {
    // Out: empty, asks which kind of unclaimed prize the player has. In: u8 prize kind.
    FINANCE_PRIZE_KIND = 11,
    // Out: u8 prize kind, asks for the prize list. In: one part of the list.
    FINANCE_PRIZE_LIST = 12,
    // Out: seven u32 prize ids, unused slots 0.
    FINANCE_CLAIM = 13,
    // In: seven records of a u8 and a u32 prize id.
    FINANCE_CLAIM_RESULT = 14,
    // Out: eight u32 claimed amounts by prize type. In: empty, prizes are waiting.
    FINANCE_CLAIM_REPORT = 16,
    // Out: u32 client option.
    FINANCE_CLIENT_OPTION = 17,
    // In: the money-attained notice.
    FINANCE_MONEY_ATTAINED = 19,
};

constexpr size_t kClaimSlots = 7;
constexpr size_t kClaimReportSlots = 8;

struct ClaimResultRecord {
    uint8_t flag = 0; // not used
    uint32_t prizeId = 0;
};

struct ClaimResult {
    std::array<ClaimResultRecord, kClaimSlots> records{};

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct AttainCurrency {
    static constexpr uint32_t kMinimumWireSize = 12;

    uint32_t currencyType = 0;
    uint32_t value = 0;
    uint32_t extra = 0; // not used

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct MoneyAttained {
    std::array<uint32_t, 4> leading{}; // not used
    std::vector<AttainCurrency> entries;
    std::array<uint32_t, 2> trailing{}; // not used

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

// A T read from the whole content of a received command.
template <typename T>
T ReadFinanceContent(const Command& command)
{
    Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
    T value{};
    ReadContentValue(reader, value);
    return value;
}

Command MakePrizeKindQuery();
Command MakeClientOptionCommand(uint32_t option);
Command MakePrizeListRequest(uint8_t prizeKind);
// The first kClaimSlots ids; the slots left over are 0.
Command MakeClaimCommand(const std::vector<uint32_t>& prizeIds);
// amounts[type] for the prize types 0-7.
Command MakeClaimReport(const std::array<uint32_t, kClaimReportSlots>& amounts);

} // namespace Qv2
