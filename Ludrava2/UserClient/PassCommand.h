#pragma once
// A model's command inside a game pass command: [u8 inner type][u16 inner length][content].

#include "Qv2/Command.h"

namespace Qv2 {

struct InnerCommandContent {
    const Command& command;

    void WriteToStream(Nodrik::MemoryWriter& writer) const
    {
        writer.WriteUint8(command.GetType());
        writer.WriteUint16(static_cast<uint16_t>(command.GetContentLength()));
        writer.Write(command.GetContent(), command.GetContentLength());
    }
};

// Throws the writer's exception when the inner command does not fit the buffer.
inline Command WrapPassCommand(uint8_t passType, const Command& inner)
{
    return Command(passType, InnerCommandContent{inner});
}

} // namespace Qv2
