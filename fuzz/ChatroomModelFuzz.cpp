// Feeds one inner command of the chat-room pass command to an enabled chat-room model: the
// first byte is the command type, the rest its content.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Qv2/ChatroomModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0xFFFF) return 0;
    Qv2::ChatroomModel room(nullptr, nullptr);
    room.EnableChatroom();
    try {
        room.OnCommand(Qv2::Command::FromBytes(data[0], data + 1, static_cast<uint32_t>(size - 1)));
    } catch (const std::exception&) {
    }
    Qv2::ThemeChat line;
    Qv2::ChannelId id;
    while (room.GetIfHasMessage(line, id)) {
    }
    return 0;
}
