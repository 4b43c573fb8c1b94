// fuzz-link: Ludrava2
// The finance service's commands as the prize component reads them: a run of
// commands, each a type byte and a content of up to 255 bytes.
#include <stdexcept>

#include "FuzzInput.h"
#include "Nodrik/Exception.h"
#include "Qv2/FinanceCommands.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/Types/PrizeItemContent.h"

namespace {

void Read(Qv2::SequenceCommandReceiver<Qv2::PrizeItemContent>& prizes, const Qv2::Command& command)
{
    switch (command.GetType()) {
    case Qv2::FINANCE_PRIZE_KIND:
        Qv2::ReadFinanceContent<std::uint8_t>(command);
        break;
    case Qv2::FINANCE_PRIZE_LIST:
        if (prizes.Receive(command)) {
            std::vector<Qv2::PrizeItemContent> items;
            prizes.AssignTo(items);
            prizes.Reset();
        }
        break;
    case Qv2::FINANCE_CLAIM_RESULT:
        Qv2::ReadFinanceContent<Qv2::ClaimResult>(command);
        break;
    case Qv2::FINANCE_MONEY_ATTAINED: {
        Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
        Qv2::MoneyAttained notice;
        notice.ReadFromStream(reader);
        // Every entry came out of the content, none was made up.
        FUZZ_CHECK(reader.GetReadSize() == 4 * 4 + 2 + 12 * notice.entries.size() + 2 * 4);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    Qv2::SequenceCommandReceiver<Qv2::PrizeItemContent> prizes;
    for (int i = 0; i < 16 && !in.Empty(); ++i) {
        const std::uint8_t type = in.TakeByte();
        const std::string content = in.TakeString(255);
        try {
            Read(prizes, Qv2::Command::FromBytes(type, content.data(), static_cast<std::uint32_t>(content.size())));
        } catch (const Nodrik::Exception&) {
            // A content that ends early is the reader's designed failure.
        } catch (const std::out_of_range&) {
            // A date outside the calendar (in a prize item) is Boost's range error, by design.
        }
    }
    return 0;
}
