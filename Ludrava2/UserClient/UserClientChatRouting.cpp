// What of the base server's commands the chat clients of the joined games receive: the
// message and admin services' commands, game proclaims and service announcements.

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "UserClient/ChatClient.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/UserClientImpl.h"

namespace Qv2 {

namespace {

// Inner command types. The first two are accepted from services 1 and 2, those from 0x81 up from
// service 1 alone.
enum ChatServiceCommand : uint8_t {
    CHAT_UNMUTE = 0,
    CHAT_MUTE = 1,
    CHAT_LINE = 0x81,
    CHAT_WHISPER = 0x82,
    CHAT_TOO_FAST = 0x83,
    CHAT_FORBID = 0x84,
};

} // namespace

// Empty slots, games that the predicate rejects and games without a chat client are skipped. The
// local game reference holds the game for the length of the call, even if its slot is emptied
// meanwhile.
void UserClient::ForEachChatClient(const std::function<bool(const GameClient&)>& addressed,
                                   const std::function<void(ChatClient&)>& call)
{
    for (auto& slot : m_gameSlots) {
        auto game = slot.Get();
        if (!game || !addressed(*game)) continue;
        auto chat = game->GetChatClientImpl();
        if (!chat) continue;
        call(*chat);
    }
}

// Mute and unmute go to every chat client; the other accepted types name a theme in their content
// and go to a game of that theme. Anything else is dropped without a trace.
void UserClient::RouteToChatClients(ServiceType type, const Command& command)
{
    const uint32_t service = type;
    if (service != 1 && service != 2) return;
    const uint8_t inner = command.GetType();
    auto everyone = [](const GameClient&) { return true; };
    auto deliver = [&](ChatClient& chat) { chat.OnServiceCommand(type, command); };
    if (inner == CHAT_UNMUTE || inner == CHAT_MUTE) {
        ForEachChatClient(everyone, deliver);
        return;
    }
    if (service != 1) return;
    uint32_t themeId = 0;
    if (inner == CHAT_LINE || inner == CHAT_WHISPER) {
        // The theme id decides the receiver, so the content is decoded here just for that; the
        // command itself is passed on whole.
        themeId = command.ReadContent<ThemeChat>().themeId;
    } else if (inner == CHAT_TOO_FAST || inner == CHAT_FORBID) {
        themeId = command.ReadContent<uint32_t>();
    } else {
        return;
    }
    // The first game of that theme that has a chat client: a theme has one chat.
    for (auto& slot : m_gameSlots) {
        auto game = slot.Get();
        if (!game || game->GetThemeId() != themeId) continue;
        if (auto chat = game->GetChatClientImpl()) chat->OnServiceCommand(type, command);
        return;
    }
}

// Builds one chat line and gives the same line to each addressed client. Scope 0 takes the
// parameter as a theme id, scope 1 as a game id; for another scope the line is dropped and a
// warning traced.
void UserClient::OnGameProclaim(const Proclaim& proclaim)
{
    ThemeChat line;
    line.name = L"系統公告";
    line.color = proclaim.color;
    line.style = 0;
    line.type = CHAT_TYPE_SYSTEM;
    line.text = proclaim.text;
    line.themeId = ThemeChat::kNoTheme;
    line.trailer = proclaim.trailer;
    auto add = [&](ChatClient& chat) { chat.AddChatMessage(line); };
    const uint32_t parameter = proclaim.parameter;
    if (proclaim.scope == 0) {
        ForEachChatClient([&](const GameClient& g) { return g.GetThemeId() == parameter; }, add);
    } else if (proclaim.scope == 1) {
        // Only the low 16 bits are compared: parameter 0x00050012 addresses game 18.
        ForEachChatClient([&](const GameClient& g) { return g.GetGameId() == (parameter & 0xFFFF); }, add);
    } else {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown proclaim scope type");
        report.Detail("  scope: %u, parameter: %u", static_cast<uint32_t>(proclaim.scope), parameter);
    }
}

// The scope numbers differ from those of a proclaim: here 1 is everyone, 2 a game id in the low 16
// bits and 3 a theme id. The two mappings cannot be shared.
void UserClient::OnServiceAnnounce(uint32_t service, const AnnounceContent& announce)
{
    ThemeChat line;
    line.name = announce.name;
    line.color = announce.color;
    line.style = 0;
    line.type = service == 2 ? 3 : CHAT_TYPE_SYSTEM;
    line.text = announce.text;
    line.themeId = ThemeChat::kNoTheme;
    line.trailer = announce.trailer;
    auto add = [&](ChatClient& chat) { chat.AddChatMessage(line); };
    const uint32_t parameter = announce.parameter;
    switch (announce.scope) {
    case 1:
        ForEachChatClient([](const GameClient&) { return true; }, add);
        break;
    case 2:
        ForEachChatClient([&](const GameClient& g) { return g.GetGameId() == (parameter & 0xFFFF); }, add);
        break;
    case 3:
        ForEachChatClient([&](const GameClient& g) { return g.GetThemeId() == parameter; }, add);
        break;
    default: {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "OnCommand", "Unknown announce scope type");
        report.Detail("  service: %u, scope: %u, parameter: %u", service, static_cast<uint32_t>(announce.scope),
                      parameter);
        break;
    }
    }
}

} // namespace Qv2
