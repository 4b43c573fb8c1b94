// fuzz-link: Ludrava2
// Command contents read through MemoryReader: texts, numbers, sequences,
// nested commands, redirect envelopes, currencies, prize items and dates. A
// read past the content's end is the reader's designed failure (Nodrik
// Exception); anything else escaping, or a crash, is a fault.

#include "FuzzInput.h"
#include "Nodrik/DateTime.h"
#include "Nodrik/Exception.h"
#include "Qv2/Command.h"
#include "Qv2/Currency.h"
#include "Qv2/RedirectCommand.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/Types/PrizeItemContent.h"

#include <stdexcept>
#include <vector>

namespace {

template <class T>
void Read(const Qv2::Command& command)
{
    try {
        command.ReadContent<T>();
    } catch (const Nodrik::Exception&) {
    } catch (const std::out_of_range&) {
        // A date outside the calendar is Boost's range error, by design.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t kind = in.TakeByte();
    const std::string content = in.TakeRest();
    Qv2::Command command;
    try {
        command = Qv2::Command::FromBytes(kind, content.data(), static_cast<std::uint32_t>(content.size()));
    } catch (const Nodrik::Exception&) {
        return 0; // longer than a command holds
    }
    command.ToString();
    switch (kind % 12) {
    case 0:
        Read<std::string>(command);
        break;
    case 1:
        Read<std::wstring>(command);
        break;
    case 2:
        Read<std::uint32_t>(command);
        break;
    case 3:
        Read<std::vector<std::uint32_t>>(command);
        break;
    case 4:
        Read<std::vector<std::string>>(command);
        break;
    case 5:
        Read<Qv2::Currency>(command);
        break;
    case 6:
        Read<std::vector<Qv2::Currency>>(command);
        break;
    case 7:
        Read<Qv2::PrizeItemContent>(command);
        break;
    case 8:
        Read<Qv2::InputRedirectCommand>(command);
        break;
    case 9:
        Read<Qv2::SequenceCommandHeader>(command);
        break;
    case 10:
        Read<Nodrik::DateTime>(command);
        break;
    default:
        try {
            command.ReadContent<Qv2::Command>().ToString();
        } catch (const Nodrik::Exception&) {
        }
    }
    return 0;
}
