// fuzz-link: Ludrava2
// Sequence lists as servers send them, part after part: binary items and
// JSON items, with any ids, counts and last-part flags.
#include <stdexcept>

#include "FuzzInput.h"
#include "Nodrik/Exception.h"
#include "Qv2/Command.h"
#include "Qv2/SequenceCommandReceiver.h"
#include "Qv2/Types/PrizeItemContent.h"

namespace {

struct JsonItem {
    std::int32_t n = -1;
    std::string text;
    void TryParseJson(const Qv2::JsonValue& value)
    {
        value.QueryInt("n", n);
        value.QueryString("text", text);
    }
};

template <class Receiver>
void Feed(Receiver& receiver, const std::string& part)
{
    try {
        const Qv2::Command command =
            Qv2::Command::FromBytes(0x11, part.data(), static_cast<std::uint32_t>(part.size()));
        receiver.Receive(command);
    } catch (const Nodrik::Exception&) {
        // A part that ends early is the reader's designed failure.
    } catch (const std::out_of_range&) {
        // A date outside the calendar (in a prize item) is Boost's range error, by design.
    }
    std::vector<typename std::decay<decltype(receiver.GetItems().front())>::type> items;
    receiver.AssignTo(items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    Qv2::SequenceCommandReceiver<Qv2::PrizeItemContent, std::uint32_t> binary;
    Qv2::SequenceJsonCommandReceiver<JsonItem, std::string> json;
    Qv2::SequenceCommandReceiver<std::string> texts;
    for (int part = 0; part < 16 && !in.Empty(); ++part) {
        const std::uint8_t which = in.TakeByte();
        // A part: up to 255 bytes, its length from the input.
        const std::string bytes = in.TakeString(255);
        switch (which % 4) {
        case 0:
            Feed(binary, bytes);
            break;
        case 1:
            Feed(json, bytes);
            break;
        case 2:
            Feed(texts, bytes);
            break;
        default:
            binary.Reset();
            json.Reset();
            texts.Reset();
        }
    }
    return 0;
}
