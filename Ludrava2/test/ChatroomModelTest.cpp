// Chat through the game server: the checks before a line leaves, the notices the game
// sends back, and channels.

#include <gtest/gtest.h>

#include "Qv2/ChatroomModel.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/ModelClock.h"
#include "support/OfflineGame.h"

using namespace Qv2;

namespace {

// A joined game with its chat room switched on. Tests look at two sides of the room: TakeInner
// gives what left for the server, TakeTexts what the user would be shown. Both empty their side,
// so a second call returns just what came in between.
struct RoomFixture : OfflineGame {
    RoomFixture()
    {
        room = game->RequireChatroomModel();
        // Lines that arrive while the room is off are not kept, so without this call the tests of
        // received lines would find nothing.
        room->EnableChatroom();
    }

    std::vector<std::wstring> TakeTexts()
    {
        std::vector<std::wstring> texts;
        ThemeChat line;
        // The channel id is dropped here; a test that cares where a line came from calls
        // GetIfHasMessage itself.
        ChannelId id;
        while (room->GetIfHasMessage(line, id)) texts.push_back(line.text);
        return texts;
    }

    // The inner commands sent in chat-room pass commands to the joined game.
    std::vector<Command> TakeInner()
    {
        std::vector<Command> inner;
        for (const auto& entry : TakeSent()) {
            // These checks do not end the loop, so a command of another shape is reported and
            // still unpacked.
            EXPECT_EQ(entry.kind, UserClient::KIND_GAME);
            EXPECT_EQ(entry.gameIndex, kGameIndex);
            EXPECT_TRUE(entry.pass);
            EXPECT_EQ(entry.command.GetType(), 10);
            inner.push_back(entry.command.ReadContent<Command>());
        }
        return inner;
    }

    std::shared_ptr<ChatroomModel> room;
};

// Refuses one exact name and knows no friends, so Bob's lines getting through show that not being
// a friend is no reason to drop a line.
class Rejecting : public FriendModel {
public:
    bool IsFriend(const std::wstring&) override { return false; }
    bool IsRejector(const std::wstring& name) override { return name == L"Troll"; }
};

// Bytes of a channel as they stand in a command: the type byte first, then the 32-bit number.
// Trace texts turn the pair round, so ChannelId(1, 5) is named #5.1 there.
std::vector<uint8_t> Channel(uint8_t type, uint32_t number)
{
    std::vector<uint8_t> b{type};
    PlatformTest::PutU32(b, number);
    return b;
}

} // namespace

TEST(ChatroomModelTest, TextsAreCheckedBeforeTheyLeave)
{
    struct Case {
        std::wstring text;
        bool sent;
        std::vector<std::wstring> lines;
    };
    // 63 characters still pass, 64 bring a notice, and an empty text is dropped without one.
    const Case cases[] = {
        {std::wstring(63, L'x'), true, {}},
        {std::wstring(64, L'y'), false, {L"您的發言過長，請減少發言字數。"}},
        {L"", false, {}},
    };
    for (const Case& c : cases) {
        RoomFixture f;
        f.room->SendChatMessage(0xFF010203, 5, c.text);
        const auto inner = f.TakeInner();
        EXPECT_EQ(inner.size(), c.sent ? 1u : 0u) << c.text.size();
        EXPECT_EQ(f.TakeTexts(), c.lines) << c.text.size();
        if (!inner.empty()) {
            EXPECT_EQ(inner[0].GetType(), 0);
            // The line goes out under the user's own name, and the last two numbers come straight
            // from the call.
            EXPECT_EQ(ContentOf(inner[0]),
                      ChatLineBytes("Alice", 0, std::string(63, 'x'), OfflineGame::kThemeId, 0xFF010203, 5));
        }
    }
}

TEST(ChatroomModelTest, RepeatsWithinFiveSecondsAndSendsWhileTooFastAreRefused)
{
    RoomFixture f;
    f.room->SendWhisperMessage(1, L"hello", L"Bob");
    // The repeat check spans both kinds of line: this text was just whispered, so the chat line is
    // refused and one command is all that leaves.
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"hello");
    auto inner = f.TakeInner();
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].GetType(), 1);
    // In a whisper the name field carries the receiver. The call passes no colour, so 0xFF5B5BFD
    // has to come from the room.
    EXPECT_EQ(ContentOf(inner[0]), ChatLineBytes("Bob", 1, "hello", OfflineGame::kThemeId, 0xFF5B5BFD, 1));
    EXPECT_EQ(f.TakeTexts(), std::vector<std::wstring>{L"請勿重複發言。"});
    // One millisecond beyond the window; the clock is moved by hand, so the test need not wait.
    ModelClock::Advance(5001);
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"hello");
    EXPECT_EQ(f.TakeInner().size(), 1u);

    TestSupport::TraceCapture trace;
    std::vector<uint8_t> tooFast;
    PlatformTest::PutU32(tooFast, OfflineGame::kThemeId);
    PlatformTest::PutU32(tooFast, 3000);
    f.room->OnCommand(CommandOf(2, tooFast));
    EXPECT_TRUE(trace.Contains("You was been muted for 3000 ms."));
    // A new text, so that the refusal comes from the mute and not from the repeat check.
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"again");
    EXPECT_TRUE(f.TakeInner().empty());
    // Nothing was drained since the command came in, so its own notice and that of the refused
    // line are both here.
    EXPECT_EQ(f.TakeTexts(), (std::vector<std::wstring>{L"請勿快速發言。", L"請勿快速發言。"}));
    ModelClock::Advance(3001);
    // Just 3001 ms have passed since this text was refused, less than the five seconds of the
    // repeat check. It leaves all the same, so a refused text is not remembered as said.
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"again");
    EXPECT_EQ(f.TakeInner().size(), 1u);
}

TEST(ChatroomModelTest, AMutedUserIsToldUntilWhen)
{
    RoomFixture f;
    UserStatus status;
    status.isMute = true;
    status.muteDeadline = Nodrik::DateTime::FromParts(2026, 5, 6, 7, 8, 9);
    // The status changes after the room was made, so the room must look at the current one when a
    // line is sent.
    f.Impl().UpdateUserStatus(status);
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"hi");
    EXPECT_TRUE(f.TakeInner().empty());
    EXPECT_EQ(f.TakeTexts(), std::vector<std::wstring>{L"您目前為被禁言狀態，解除時間為 2026-05-06 07:08:09"});
}

TEST(ChatroomModelTest, ForbidNoticesByReason)
{
    struct Case {
        uint32_t reason;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, L"Bob 不在線上。"},
        {2, L"與 Bob 不在同廳館，無法傳送訊息。"},
        {3, L"與 Bob 在同一桌內，無法傳送訊息。"},
        {4, L"請勿快速發言。"},
        {5, L"您的發言中有不雅的字句。"},
        {6, L"Bob 在牌局中，無法傳送訊息。"},
        {9, L"您的訊息無法送出。"},
    };
    RoomFixture f;
    TestSupport::TraceCapture trace;
    for (const Case& c : cases) {
        // Layout of the notice: theme id, reason, then the name that some of the texts quote.
        std::vector<uint8_t> forbid;
        PlatformTest::PutU32(forbid, OfflineGame::kThemeId);
        PlatformTest::PutU32(forbid, c.reason);
        PlatformTest::PutWide(forbid, "Bob");
        f.room->OnCommand(CommandOf(3, forbid));
        EXPECT_EQ(f.TakeTexts(), std::vector<std::wstring>{c.text}) << c.reason;
    }
    // Reasons with a text of their own must stay out of the trace; of the seven cases only 9 gets
    // there, and its user sees the general notice.
    EXPECT_EQ(trace.CountFragment("Unknown chat forbid data type"), 1u);
    EXPECT_TRUE(trace.Contains("WARNING: TranslateForbidReason - Unknown chat forbid data type"));
    EXPECT_TRUE(trace.Contains("type: 9"));
}

TEST(ChatroomModelTest, ReceivedLinesSkipRejectorsOwnLinesAndOverlongNamesAndKeepThirty)
{
    RoomFixture f;
    f.room->SetFriendModel(std::make_shared<Rejecting>());
    f.room->OnCommand(CommandOf(0, ChatLineBytes("Troll", 0, "bad", OfflineGame::kThemeId)));
    // Alice is the user's own name, so this line coming back from the server is not queued.
    f.room->OnCommand(CommandOf(0, ChatLineBytes("Alice", 0, "mine", OfflineGame::kThemeId)));
    // A name of 76 characters is one too long, 75 still passes; of these four commands just the
    // last leaves a line.
    f.room->OnCommand(CommandOf(1, ChatLineBytes(std::string(76, 'n'), 1, "long name", OfflineGame::kThemeId)));
    f.room->OnCommand(CommandOf(1, ChatLineBytes(std::string(75, 'n'), 1, "ok name", OfflineGame::kThemeId)));
    EXPECT_EQ(f.TakeTexts(), std::vector<std::wstring>{L"ok name"});

    for (int i = 0; i < 31; ++i) f.room->OnCommand(CommandOf(0, ChatLineBytes("Bob", 0, std::to_string(i), 1)));
    const auto texts = f.TakeTexts();
    ASSERT_EQ(texts.size(), 30u);
    EXPECT_EQ(texts.front(), L"1");

    f.room->DisableChatroom();
    f.room->OnCommand(CommandOf(0, ChatLineBytes("Bob", 0, "while off", 1)));
    f.room->EnableChatroom();
    EXPECT_TRUE(f.TakeTexts().empty());
}

TEST(ChatroomModelTest, ChannelsSubscribeOncePublishOnlyWhereSubscribedAndDeliverWithTheirId)
{
    RoomFixture f;
    TestSupport::TraceCapture trace;
    const ChannelId guild(1, 5);
    f.room->SubscribeChannel(guild);
    f.room->SubscribeChannel(guild);
    EXPECT_TRUE(trace.Contains("Already subscribe to channel #5.1"));
    f.room->PublishChannel(ChannelId(1, 6), 0xFFFFFFFF, 0, L"nobody", L"Alice");
    EXPECT_TRUE(trace.Contains("Publish to not subscribed channel #6.1"));
    f.room->PublishChannel(guild, 0xFF00FF00, 2, L"to the guild", L"Alice");
    f.room->UnsubscribeChannel(ChannelId(2, 5));
    EXPECT_TRUE(trace.Contains("Unsubscribe to not subscribed channel #5.2"));
    f.room->UnsubscribeChannel(guild);

    // Of the six calls above three leave, in call order: the first subscribe, the publish to the
    // guild and its unsubscribe. The others end in a trace.
    const auto inner = f.TakeInner();
    ASSERT_EQ(inner.size(), 3u);
    EXPECT_EQ(inner[0].GetType(), 3);
    EXPECT_EQ(ContentOf(inner[0]), Channel(1, 5));
    EXPECT_EQ(inner[1].GetType(), 2);
    std::vector<uint8_t> published = Channel(1, 5);
    PlatformTest::PutBytes(published, ChatLineBytes("Alice", 4, "to the guild", OfflineGame::kThemeId, 0xFF00FF00, 2));
    EXPECT_EQ(ContentOf(inner[1]), published);
    EXPECT_EQ(inner[2].GetType(), 4);
    EXPECT_EQ(ContentOf(inner[2]), Channel(1, 5));

    std::vector<uint8_t> line = Channel(1, 5);
    PlatformTest::PutBytes(line, ChatLineBytes("Bob", 4, "guild news", OfflineGame::kThemeId));
    // The guild was unsubscribed above, yet its line is delivered: subscriptions limit what is
    // published, not what is received.
    f.room->OnCommand(CommandOf(4, line));
    ThemeChat received;
    ChannelId from;
    ASSERT_TRUE(f.room->GetIfHasMessage(received, from));
    EXPECT_EQ(received.text, L"guild news");
    EXPECT_EQ(from, guild);

    // Routed by the session from the game's pass command.
    std::vector<uint8_t> pass{4};
    // The inner command is written out by hand: type 4, a 16-bit length, then the content.
    PlatformTest::PutU16(pass, static_cast<uint16_t>(line.size()));
    PlatformTest::PutBytes(pass, line);
    f.Impl().OnPassCommandFromGame(OfflineGame::kGameIndex, CommandOf(10, pass));
    EXPECT_EQ(f.room->GetMessageCount(), 1u);

    // A guild made again starts without subscriptions; the server's lines still arrive.
    f.room->DisableChatroom();
    f.room->EnableChatroom();
    f.room->OnCommand(CommandOf(4, line));
    // One line was still waiting from before, so a count of 2 shows that switching off and on
    // keeps the queue while the subscriptions go.
    EXPECT_EQ(f.room->GetMessageCount(), 2u);
    f.room->PublishChannel(guild, 0xFFFFFFFF, 0, L"after", L"Alice");
    EXPECT_TRUE(f.TakeInner().empty());
}

TEST(ChatroomModelTest, NothingLeavesOnceTheGameIsLeft)
{
    RoomFixture f;
    f.Impl().RemoveGameClient(OfflineGame::kGameIndex, 3);
    ASSERT_TRUE(f.game->IsLeft());
    f.room->SendChatMessage(0xFFFFFFFF, 0, L"late");
    // TakeSent is asked directly, so a command of any kind would show up here.
    EXPECT_TRUE(f.TakeSent().empty());
}
