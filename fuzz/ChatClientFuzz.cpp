// Feeds one command of the message or admin service to a chat client: the first byte picks
// the service (odd: message, even: admin), the second is the command type, the rest its
// content. A short content may throw the reader's exception; nothing else may go wrong.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Qv2/Command.h"
#include "UserClient/ChatClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFF) return 0;
    Qv2::ChatClient chat(nullptr, nullptr);
    chat.EnableChatroom();
    const auto service = static_cast<Qv2::ServiceType>((data[0] & 1) != 0 ? 1 : 2);
    try {
        chat.OnServiceCommand(service, Qv2::Command::FromBytes(data[1], data + 2, static_cast<uint32_t>(size - 2)));
    } catch (const std::exception&) {
    }
    Qv2::ThemeChat line;
    while (chat.GetChatSize() > 0) chat.GetChatMessage(line);
    (void)chat.GetMasterDataInfo().IsMute();
    return 0;
}
