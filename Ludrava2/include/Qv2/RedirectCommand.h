#pragma once
// Commands for a game room or a platform service travel inside a redirect envelope
// to and from the base server: [u32 index][u8 inner type][u16 inner length][inner content].

#include <cstdint>
#include <string>

#include "Qv2/Command.h"

namespace Qv2 {

// Envelope command types.
enum RedirectCommandType : uint8_t {
    REDIRECT_TO_GAME = 0x88,
    REDIRECT_PASS_TO_GAME = 0x89,
    REDIRECT_TO_SERVICE = 0xA8,
    REDIRECT_PASS_TO_SERVICE = 0xA9,
    REDIRECT_FROM_GAME = 0x80,
    REDIRECT_PASS_FROM_GAME = 0x81,
    REDIRECT_FROM_SERVICE = 0xA0,
    REDIRECT_PASS_FROM_SERVICE = 0xA1,
};

// An envelope to send: Command(REDIRECT_TO_GAME, RedirectCommandContent{index, inner}).
struct RedirectCommandContent {
    uint32_t index = 0; // the joined game's index, or the service's ServiceType number
    Command command;
    uint8_t flag = 0;     // not sent
    std::string reserved; // not sent

    RedirectCommandContent() = default;
    RedirectCommandContent(uint32_t index_, const Command& command_) : index(index_), command(command_) {}

    void WriteToStream(Nodrik::MemoryWriter& writer) const;
};

// An envelope as received. A short inner content copies what is there and throws
// "Read out of range".
struct InputRedirectCommand : RedirectCommandContent {
    InputRedirectCommand() = default;
    explicit InputRedirectCommand(Nodrik::MemoryReader& reader);

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

} // namespace Qv2
