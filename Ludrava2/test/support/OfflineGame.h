#pragma once
// A session that never connects, with one joined game client, for feeding byte fixtures to
// the models and looking at what they queue for sending.
//
//   OfflineGame g;                                   // nickname "Alice", theme 120001, index 3
//   g.SetServiceState(1, 1);
//   auto chat = g.game->RequireChatClient();
//   chat->SendChatMessage(0xFFFFFFFF, 0, L"hi");
//   std::vector<UserClient::CommandEntry> sent = g.TakeSent();

#include <memory>
#include <vector>

#include "PlatformServer/SessionServer.h"
#include "UserClient/GameClientImpl.h"
#include "UserClient/UserClientImpl.h"
#include "support/SessionRecorder.h"

struct OfflineGame {
    static constexpr uint32_t kThemeId = 120001;
    static constexpr uint32_t kGameIndex = 3;

    explicit OfflineGame(bool join = true)
    {
        session = Qv2::IUserClient::Create(&app, true);
        PlatformTest::UserInfoSpec info;
        info.nickname = "Alice";
        const PlatformTest::Bytes payload = PlatformTest::UserInfoPayload(info);
        Impl().OnCommand(0x17, payload.data(), static_cast<uint16_t>(payload.size()));
        gameClient = session->CreateGameClient(&gameApp);
        game = std::dynamic_pointer_cast<Qv2::GameClient>(gameClient);
        if (!join) return;
        game->Join("Mahjong", Qv2::ReleaseVersion{});
        Qv2::PermitJoinGameContent permit;
        permit.result = 0;
        permit.gameIndex = kGameIndex;
        permit.themeId = kThemeId;
        permit.themeName = "Mahjong";
        Impl().PermitJoinGame(permit);
        TakeSent(); // the join request
    }

    Qv2::UserClient& Impl() { return *std::dynamic_pointer_cast<Qv2::UserClient>(session); }

    void SetServiceState(uint8_t service, uint8_t state)
    {
        const uint8_t payload[] = {service, state};
        Impl().OnCommand(0x15, payload, 2);
    }

    std::vector<Qv2::UserClient::CommandEntry> TakeSent()
    {
        std::vector<Qv2::UserClient::CommandEntry> sent;
        Qv2::UserClient::CommandEntry entry;
        while (Impl().TakeQueuedCommand(entry)) sent.push_back(entry);
        return sent;
    }

    SessionRecorder app;
    GameRecorder gameApp;
    std::shared_ptr<Qv2::IUserClient> session;
    std::shared_ptr<Qv2::IGameClient> gameClient;
    std::shared_ptr<Qv2::GameClient> game;
};

// The bytes of a command's content.
inline std::vector<uint8_t> ContentOf(const Qv2::Command& command)
{
    return std::vector<uint8_t>(command.GetContent(), command.GetContent() + command.GetContentLength());
}

inline Qv2::Command CommandOf(uint8_t type, const std::vector<uint8_t>& content)
{
    return Qv2::Command::FromBytes(type, content.data(), static_cast<uint32_t>(content.size()));
}

// A chat line in its wire layout, written from the layout alone.
inline std::vector<uint8_t> ChatLineBytes(const std::string& name, uint16_t type, const std::string& text,
                                          uint32_t themeId, uint32_t color = 0xFFFFFFFF, uint8_t style = 0)
{
    std::vector<uint8_t> b;
    PlatformTest::PutU32(b, 0);
    PlatformTest::PutWide(b, name);
    PlatformTest::PutU32(b, color);
    PlatformTest::PutU8(b, style);
    PlatformTest::PutU16(b, type);
    PlatformTest::PutWide(b, text);
    PlatformTest::PutU32(b, themeId);
    PlatformTest::PutU8(b, 2);
    return b;
}
