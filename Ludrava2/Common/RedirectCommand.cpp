/*
 * Carries a command through a stream as a 32-bit index, a type byte, a 16-bit length and the
 * content bytes.
 */
#include "Qv2/RedirectCommand.h"

namespace Qv2 {

void RedirectCommandContent::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    writer.WriteUint32(index);
    writer.WriteUint8(command.GetType());
    writer.WriteUint16(static_cast<uint16_t>(command.GetContentLength()));
    writer.Write(command.GetContent(), command.GetContentLength());
}

InputRedirectCommand::InputRedirectCommand(Nodrik::MemoryReader& reader)
{
    ReadFromStream(reader);
}

void InputRedirectCommand::ReadFromStream(Nodrik::MemoryReader& reader)
{
    index = reader.ReadUint32();
    const uint8_t type = reader.ReadUint8();
    const uint16_t length = reader.ReadUint16();
    Nodrik::SharedBuffer bytes(length);
    try {
        reader.Read(bytes.GetData(), length);
    } catch (...) {
        // The command is still built from the type and the buffer before the failure goes on to
        // the caller, so index and command are both set even then.
        command = Command::FromBytes(type, bytes.GetData(), length);
        throw;
    }
    command = Command::FromBytes(type, bytes.GetData(), length);
}

} // namespace Qv2
