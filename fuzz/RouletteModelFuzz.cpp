// Feeds one roulette command to a roulette model: the first byte is the command type, the
// rest its content. A short content may throw the reader's exception and changes nothing.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Qv2/RouletteModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFF) return 0;
    Qv2::RouletteModel model(nullptr, nullptr);
    try {
        model.OnCommand(Qv2::Command::FromBytes(data[0], data + 1, static_cast<uint32_t>(size - 1)));
    } catch (const std::exception&) {
    }
    (void)model.GetBeginInfo();
    (void)model.IsRouletteScoreValid();
    return 0;
}
