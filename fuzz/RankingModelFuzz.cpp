// Feeds a ranking model the game's ranking commands: the input is a run of commands, each
// [u8 type][u16 length][content], handled as they arrive and then by CommandProcess.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Qv2/RankingModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF) return 0;
    Qv2::RankingModel model;
    model.SetRankingCmdSender([](const Qv2::Command&) {});
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (end - at >= 3) {
        const uint8_t type = at[0];
        const size_t length = at[1] | (at[2] << 8);
        at += 3;
        if (length > static_cast<size_t>(end - at)) break;
        try {
            model.OnCommand(Qv2::Command::FromBytes(type, at, static_cast<uint32_t>(length)));
        } catch (const std::exception&) {
        }
        at += length;
    }
    for (;;) {
        try {
            model.CommandProcess();
            break;
        } catch (const std::exception&) {
            // The failed command is gone; the rest still run.
        }
    }
    std::wstring text;
    while (model.GetRankingMsg(text)) {
    }
    Qv2::MonsterFinalAttack attack;
    Qv2::MonsterSetting setting;
    while (model.GetMonsterFinalAttack(attack, setting)) {
    }
    (void)model.GetRoundScroeHistory();
    return 0;
}
