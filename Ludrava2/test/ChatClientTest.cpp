// The chat client of a theme: its queue, the repeat guard, the mute orders and the system
// lines it makes, fed as the session routes the message and admin services.

#include <gtest/gtest.h>

#include "Qv2/ChatClient.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/ChatClient.h"
#include "UserClient/ModelClock.h"
#include "support/OfflineGame.h"

using namespace Qv2;

namespace {

struct ChatFixture : OfflineGame {
    ChatFixture()
    {
        SetServiceState(1, 1);
        chat = std::dynamic_pointer_cast<ChatClient>(game->RequireChatClient());
        chat->EnableChatroom();
    }

    // As the base server hands a message-service command to the session.
    void FromMessageService(uint8_t type, const std::vector<uint8_t>& content)
    {
        Impl().OnServiceCommand(static_cast<ServiceType>(1), CommandOf(type, content));
    }

    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        for (const ThemeChat& line : chat->PeekChatMessages()) texts.push_back(line.text);
        return texts;
    }

    std::shared_ptr<ChatClient> chat;
};

std::vector<uint8_t> U32(uint32_t v)
{
    std::vector<uint8_t> b;
    PlatformTest::PutU32(b, v);
    return b;
}

} // namespace

TEST(ChatClientTest, TheThirtyFirstLineDropsTheFirstAndLinesOfOtherThemesOrTypesStayOut)
{
    ChatFixture f;
    for (int i = 0; i < 31; ++i) {
        f.FromMessageService(0x81, ChatLineBytes("Bob", 0, "line" + std::to_string(i), OfflineGame::kThemeId));
    }
    f.FromMessageService(0x81, ChatLineBytes("Bob", 0, "elsewhere", 999)); // no such theme
    f.FromMessageService(0x81, ChatLineBytes("Bob", 1, "wrong type", OfflineGame::kThemeId));
    EXPECT_EQ(f.chat->GetChatSize(), 30u);
    ThemeChat first;
    f.chat->GetChatMessage(first);
    EXPECT_EQ(first.text, L"line1");
    EXPECT_EQ(first.name, L"Bob");
    EXPECT_EQ(f.Texts().back(), L"line30");

    f.chat->DisableChatroom();
    ThemeChat untouched;
    untouched.text = L"kept";
    f.chat->GetChatMessage(untouched);
    EXPECT_EQ(untouched.text, L"kept");
    f.FromMessageService(0x82, ChatLineBytes("Bob", 1, "whisper", OfflineGame::kThemeId));
    EXPECT_EQ(f.chat->GetChatSize(), 29u);
}

TEST(ChatClientTest, SendsTheLineItBuiltAndNothingForTooLongTexts)
{
    ChatFixture f;
    const std::wstring longest(254, L'x');
    f.chat->SendChatMessage(0xFF112233, 4, std::wstring(255, L'x'));
    f.chat->SendChatWhisper(0, L"psst", std::wstring(16, L'b'));
    EXPECT_TRUE(f.TakeSent().empty());
    EXPECT_EQ(f.chat->GetChatSize(), 0u);

    f.chat->SendChatMessage(0xFF112233, 4, longest);
    f.chat->SendChatWhisper(7, L"psst", L"Bob");
    const auto sent = f.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].kind, UserClient::KIND_SERVICE);
    EXPECT_EQ(sent[0].serviceType, 1u);
    EXPECT_FALSE(sent[0].pass);
    EXPECT_EQ(sent[0].command.GetType(), 6);
    EXPECT_EQ(ContentOf(sent[0].command),
              ChatLineBytes("Alice", 0, std::string(254, 'x'), OfflineGame::kThemeId, 0xFF112233, 4));
    EXPECT_EQ(sent[1].command.GetType(), 7);
    EXPECT_EQ(ContentOf(sent[1].command), ChatLineBytes("Bob", 1, "psst", OfflineGame::kThemeId, 0xFF5B5BFD, 7));
}

TEST(ChatClientTest, RepeatGuardRefusesTheSameTextForThirtySecondsAndRemembersThreeLines)
{
    ChatFixture f;
    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"A");
    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"A");
    EXPECT_EQ(f.TakeSent().size(), 1u);
    EXPECT_EQ(f.Texts(), std::vector<std::wstring>{L"請勿重覆發言。"});
    ThemeChat refusal;
    f.chat->GetChatMessage(refusal);
    EXPECT_EQ(refusal.name, L"系統訊息");
    EXPECT_EQ(refusal.color, 0xFF00FFFFu);
    EXPECT_EQ(refusal.type, CHAT_TYPE_SYSTEM);

    ModelClock::Advance(31000);
    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"A");
    EXPECT_EQ(f.TakeSent().size(), 1u);

    // Three more lines push the last "A" out of the history.
    for (const wchar_t* text : {L"B", L"C", L"D"}) f.chat->SendChatMessage(0xFFFFFFFF, 0, text);
    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"A");
    EXPECT_EQ(f.TakeSent().size(), 4u);
    EXPECT_EQ(f.chat->GetChatSize(), 0u);
}

TEST(ChatClientTest, NothingIsSentWhileTheMessageServiceIsOff)
{
    OfflineGame g;
    auto chat = g.game->RequireChatClient();
    chat->EnableChatroom();
    chat->SendChatMessage(0xFFFFFFFF, 0, L"hi");
    g.SetServiceState(1, 0);
    chat->SendChatMessage(0xFFFFFFFF, 0, L"hi");
    EXPECT_TRUE(g.TakeSent().empty());
    ThemeChat line;
    chat->GetChatMessage(line);
    EXPECT_EQ(line.text, L"目前訊息伺服器未開啟，請稍後嘗試。");
    EXPECT_EQ(chat->GetChatSize(), 1u);
}

TEST(ChatClientTest, AMuteRefusesSendsUntilItExpiresAndAnUnmuteEndsItEarly)
{
    ChatFixture f;
    TestSupport::TraceCapture trace;
    f.FromMessageService(1, U32(0)); // zero seconds: nothing
    EXPECT_EQ(f.chat->GetChatSize(), 0u);
    f.FromMessageService(1, U32(10));
    EXPECT_TRUE(trace.Contains("You was been muted for 10 secs."));
    ASSERT_EQ(f.chat->GetChatSize(), 1u);
    const std::wstring muteText = f.Texts()[0];
    EXPECT_EQ(muteText.rfind(L"您已經被禁言，解除時間為 ", 0), 0u);
    EXPECT_EQ(muteText.size(), std::wstring(L"您已經被禁言，解除時間為 2026/01/01 00:00:00").size());

    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"hi");
    EXPECT_TRUE(f.TakeSent().empty());
    EXPECT_EQ(f.Texts(), (std::vector<std::wstring>{muteText, muteText}));

    ModelClock::Advance(10001);
    EXPECT_FALSE(f.chat->GetMasterDataInfo().IsMute());
    f.chat->SendChatMessage(0xFFFFFFFF, 0, L"hi");
    EXPECT_EQ(f.TakeSent().size(), 1u);

    // Too fast: milliseconds, shown with the date form of the base library.
    std::vector<uint8_t> tooFast = U32(OfflineGame::kThemeId);
    PlatformTest::PutU32(tooFast, 5000);
    f.FromMessageService(0x83, tooFast);
    EXPECT_TRUE(trace.Contains("You was been muted for 5 secs.( quick send message )"));
    EXPECT_EQ(f.Texts().back().rfind(L"因為您快速發言而被禁言，解除時間為 ", 0), 0u);
    EXPECT_NE(f.Texts().back().find(L"-"), std::wstring::npos);
    EXPECT_TRUE(f.chat->GetMasterDataInfo().IsMute());

    // The admin's unmute, routed to every chat client.
    f.Impl().OnServiceCommand(static_cast<ServiceType>(2), CommandOf(1, {}));
    EXPECT_FALSE(f.chat->GetMasterDataInfo().IsMute());
    EXPECT_EQ(f.Texts().back(), L"禁言期限已到，解除禁言。");
}

TEST(ChatClientTest, ForbidNoticesNameTheUserAndAnUnknownReasonOnlyWarns)
{
    struct Case {
        uint32_t reason;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, L"使用者 %s 不在線上"},
        {2, L"與使用者%s不在同廳館，無法傳送訊息。"},
        {3, L"與使用者%s在同一桌內，無法傳送訊息。"},
        {5, L"你的發言中有不雅的字句。"},
        {6, L"使用者%s在牌局中，無法傳送訊息。"},
    };
    ChatFixture f;
    TestSupport::TraceCapture trace;
    for (const Case& c : cases) {
        std::vector<uint8_t> forbid = U32(OfflineGame::kThemeId);
        PlatformTest::PutU32(forbid, c.reason);
        PlatformTest::PutWide(forbid, "Bob%d"); // a peer's name is never a format
        f.FromMessageService(0x84, forbid);
        ThemeChat line;
        f.chat->GetChatMessage(line);
        std::wstring expected = c.text;
        const size_t at = expected.find(L"%s");
        if (at != std::wstring::npos) expected.replace(at, 2, L"Bob%d");
        EXPECT_EQ(line.text, expected) << c.reason;
        EXPECT_EQ(line.type, CHAT_TYPE_WHISPER);
        EXPECT_EQ(line.themeId, OfflineGame::kThemeId);
    }
    std::vector<uint8_t> unknown = U32(OfflineGame::kThemeId);
    PlatformTest::PutU32(unknown, 4);
    PlatformTest::PutWide(unknown, "Bob");
    f.FromMessageService(0x84, unknown);
    EXPECT_EQ(f.chat->GetChatSize(), 0u);
    EXPECT_TRUE(trace.Contains("WARNING: OnMessageCommand - Unknown chat forbid data type"));
    EXPECT_TRUE(trace.Contains("type: 4"));
}

TEST(ChatClientTest, ProclaimsReachTheChatOfTheirThemeAndAShortLineThrows)
{
    ChatFixture f;
    std::vector<uint8_t> proclaim;
    PlatformTest::PutWide(proclaim, "maintenance at noon");
    PlatformTest::PutU32(proclaim, 0xFFAA0000);
    PlatformTest::PutU8(proclaim, 0); // scope: a theme id
    PlatformTest::PutU32(proclaim, OfflineGame::kThemeId);
    PlatformTest::PutU8(proclaim, 9);
    f.Impl().OnCommand(0x24, proclaim.data(), static_cast<uint16_t>(proclaim.size()));
    ThemeChat line;
    f.chat->GetChatMessage(line);
    EXPECT_EQ(line.name, L"系統公告");
    EXPECT_EQ(line.text, L"maintenance at noon");
    EXPECT_EQ(line.color, 0xFFAA0000u);
    EXPECT_EQ(line.trailer, 9);

    std::vector<uint8_t> cut = ChatLineBytes("Bob", 0, "hello", OfflineGame::kThemeId);
    cut.resize(cut.size() - 3);
    EXPECT_THROW(f.chat->OnServiceCommand(static_cast<ServiceType>(1), CommandOf(0x81, cut)), Nodrik::Exception);
    EXPECT_EQ(f.chat->GetChatSize(), 0u);
}
