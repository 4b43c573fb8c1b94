// The ranking model: what it sends, how it keeps the game's ranking commands, and the app
// reading it while the worker feeds it.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Qv2/RankingModel.h"
#include "TestSupport/TraceCapture.h"
#include "support/OfflineGame.h"

using namespace Qv2;
using PlatformTest::PutU16;
using PlatformTest::PutU32;
using PlatformTest::PutU8;
using PlatformTest::PutWide;

namespace {

// Lays the values end to end with no count in front, so a body that needs a count has to write it
// itself, as the history test does.
std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> b;
    for (uint32_t v : values) PutU32(b, v);
    return b;
}

// Body of command 2. The score is the second number, so ScoreBytes(21, "m21") is read back as
// score 21 with description m21.
std::vector<uint8_t> ScoreBytes(uint32_t score, const std::string& description)
{
    std::vector<uint8_t> b = U32s({0, score});
    PutWide(b, description);
    return b;
}

// Shared by commands 97, 98 and 99, which take the same layout but treat the points differently.
// The points are the fourth number, after the player and two zeros.
std::vector<uint8_t> AttackPointBytes(uint32_t player, uint32_t points)
{
    std::vector<uint8_t> b = U32s({player, 0, 0, points});
    PutWide(b, "p");
    return b;
}

// [u8 type][wide text][date][date][u32 multiple][date][date][u8 kind][four u32 percentages]
std::vector<uint8_t> RankingInfoBytes(uint8_t type, uint32_t multiple, uint8_t kind)
{
    std::vector<uint8_t> b{type};
    PutWide(b, "ranking");
    PlatformTest::PutDate(b, 2026, 1, 1);
    PlatformTest::PutDate(b, 2026, 2, 1);
    PutU32(b, multiple);
    PlatformTest::PutDate(b, 2026, 1, 1);
    PlatformTest::PutDate(b, 2026, 1, 2);
    PutU8(b, kind);
    // Four distinct percentages show which entry was picked: with kind 1 and a recharge value1 of
    // 3 the answer is 20, the second one.
    PlatformTest::PutBytes(b, U32s({10, 20, 30, 40}));
    return b;
}

// A ranking model without session or game, its sends caught by the fallback sender.
struct Standalone {
    Standalone()
    {
        // The sender captures this, so a Standalone has to stay where it was built. A copy would
        // go on filling the sent list of the first object.
        model.SetRankingCmdSender([this](const Command& c) { sent.push_back(c); });
    }
    RankingModel model;
    std::vector<Command> sent;
};

// Plain ints are enough because the tests that install it feed and process on a single thread.
class CountingCallbacks : public RankingModelCallbacks {
public:
    void OnRankingResult() override { ++results; }
    void OnMonsterSetting() override { ++settings; }
    void OnMonsterAppear() override { ++appears; }
    void OnMonsterSettingChanged() override { ++changes; }
    int results = 0, settings = 0, appears = 0, changes = 0;
};

} // namespace

// Command 1 takes effect inside OnCommand: the checks follow without a CommandProcess call.
TEST(RankingModelTest, AnAnnouncementQueuesItsMessageAndAsksForConditionsAndAwards)
{
    OfflineGame g;
    auto ranking = g.game->RequireRankingModel();
    // Asking again has to give the same model, or the announcement would land in one object and
    // later readers would look at another.
    EXPECT_EQ(g.game->RequireRankingModel(), ranking);
    std::vector<uint8_t> announcement;
    PutWide(announcement, "Spring Cup");
    PutWide(announcement, "starts now");
    PlatformTest::PutString(announcement, "");
    // This id comes back in the requests of type 15 and 14 that the announcement triggers.
    PutU32(announcement, 9);
    ranking->OnCommand(CommandOf(1, announcement));

    EXPECT_TRUE(ranking->HasRanking());
    // The size is checked before the text because GetRankingMsg takes the message out of the
    // queue.
    EXPECT_EQ(ranking->GetRankingMsgSize(), 1u);
    EXPECT_EQ(ranking->GetRankingMsg(), L"Spring Cup starts now");
    EXPECT_FALSE(ranking->GetWebLink().empty());

    const auto sent = g.TakeSent();
    struct Expected {
        uint8_t type;
        uint32_t id;
    };
    const Expected expected[] = {{1, 0}, {15, 9}, {14, 9}}; // the start asked by the game client first
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].kind, UserClient::KIND_GAME);
        EXPECT_TRUE(sent[i].pass);
        EXPECT_EQ(sent[i].gameIndex, OfflineGame::kGameIndex);
        EXPECT_EQ(sent[i].command.GetType(), RankingModel::kPassType);
        // The wrapper is the request type, a two-byte length with the low byte first, then the id.
        // The second request is therefore 15, 4, 0 followed by 9 as four bytes.
        std::vector<uint8_t> wrapper{expected[i].type, 4, 0};
        PlatformTest::PutBytes(wrapper, U32s({expected[i].id}));
        EXPECT_EQ(ContentOf(sent[i].command), wrapper) << i;
    }

    // Once the game is left nothing more goes out.
    TestSupport::TraceCapture trace;
    g.Impl().RemoveGameClient(OfflineGame::kGameIndex, 3);
    // The model itself is still usable here; it is the send that finds no game client, gives up
    // and leaves a trace with the request's type, 2.
    ranking->RequestCurrentRoundScore();
    // The three earlier requests were taken out above, so an empty list means this one did not get
    // through.
    EXPECT_TRUE(g.TakeSent().empty());
    EXPECT_TRUE(trace.Contains("RankingCmdSender gameClient left!! Cmd : 2"));
}

TEST(RankingModelTest, WithoutAnyWayToSendNothingIsSentOrTracedAndAThrowingSenderIsReported)
{
    TestSupport::TraceCapture trace;
    // No session, game or fallback sender is set, and the request then ends without a trace. That
    // differs from a sender that exists and fails, which is traced below.
    RankingModel alone;
    alone.RequestStart();
    EXPECT_TRUE(trace.Texts().empty());

    Standalone s;
    s.model.RequestCurrentOrderScore();
    ASSERT_EQ(s.sent.size(), 1u);
    EXPECT_EQ(s.sent[0].GetType(), 7); // the inner command itself, no wrapper
    EXPECT_EQ(ContentOf(s.sent[0]), U32s({0}));

    // Replaces the capturing sender. The exception has to be caught inside RequestStart, since one
    // that escaped would fail the test, and the trace names the request type, 1.
    s.model.SetRankingCmdSender([](const Command&) { throw std::runtime_error("down"); });
    s.model.RequestStart();
    EXPECT_TRUE(trace.Contains("RankingCmdSender Fail!! Cmd : 1"));
}

TEST(RankingModelTest, MessageQueuesKeepTwentyOne)
{
    Standalone s;
    // Sends m0 to m21, one more than the queue holds. The oldest message, m0, is dropped, so 21
    // remain and m1 is the first to be read, while score and description follow the last command.
    for (int i = 0; i < 22; ++i) s.model.OnCommand(CommandOf(2, ScoreBytes(i, "m" + std::to_string(i))));
    s.model.CommandProcess();
    EXPECT_EQ(s.model.GetRankingMsgSize(), 21u);
    EXPECT_EQ(s.model.GetRankingMsg(), L"m1");
    EXPECT_EQ(s.model.GetCurrentScore(), 21);
    EXPECT_EQ(s.model.GetRankingDesc(), L"m21");
}

TEST(RankingModelTest, HistoryKeepsTheLargestWithinItsLimitAndSumsThem)
{
    Standalone s;
    // The limit comes first, then a 16-bit count, then the values. Limit and count are both 3 here
    // but are separate fields.
    std::vector<uint8_t> history = U32s({3});
    PutU16(history, 3);
    for (uint32_t v : {5u, 3u, 1u}) PutU32(history, v);
    s.model.OnCommand(CommandOf(11, history));
    s.model.OnCommand(CommandOf(8, U32s({4})));
    s.model.CommandProcess();
    // Adding 4 to 5, 3, 1 makes four entries for a limit of 3, so the smallest, 1, is dropped. The
    // list stays sorted from the largest down, and the current score is the sum 5 + 4 + 3 = 12.
    EXPECT_EQ(s.model.GetRoundScroeHistory(), (std::vector<int32_t>{5, 4, 3}));
    EXPECT_EQ(s.model.GetCurrentScore(), 12);
}

TEST(RankingModelTest, ConsumeLevelPercentages)
{
    struct Case {
        uint32_t kind;
        uint32_t recharge1, recharge2;
        unsigned level;
        uint32_t percent;
    };
    // Kind 1 looks at value1 and kind 2 at value2. The rows agree with an index of value + level -
    // 2 into the percentages: 3 + 0 - 2 = 1 gives 20, and 1 + 1 - 2 = 0 gives 10. An index outside
    // 0 to 3, as for value 6 or value 1 at level 0, gives 100, and so do the kinds 0 and 7.
    const Case cases[] = {
        {1, 3, 7, 0, 20}, {1, 6, 7, 0, 100}, {0, 3, 7, 0, 100}, {2, 0, 5, 0, 40},
        {2, 0, 1, 1, 10}, {1, 1, 0, 0, 100}, {7, 3, 3, 0, 100},
    };
    for (const Case& c : cases) {
        ConsumeScoreSetting setting;
        setting.kind = c.kind;
        const uint32_t percentages[] = {10, 20, 30, 40};
        std::copy(std::begin(percentages), std::end(percentages), setting.percentages);
        ContestRecharge recharge;
        recharge.value1 = c.recharge1;
        recharge.value2 = c.recharge2;
        EXPECT_EQ(RankingModel::GetConsumeLevelPercent(setting, recharge, c.level), c.percent)
            << c.kind << " " << c.recharge1 << " " << c.recharge2;
    }
}

TEST(RankingModelTest, AResultJoinsItsDetailsAndEndsTheRanking)
{
    struct Case {
        const char* details[3];
        const wchar_t* joined;
    };
    // Empty details are skipped together with their separator, so the first row has one comma, not
    // two. When all three are empty the joined text is empty but is still queued as a message.
    const Case cases[] = {
        {{"first", "", "third"}, L"first，third"},
        {{"a", "b", "c"}, L"a，b，c"},
        {{"", "", ""}, L""},
    };
    for (const Case& c : cases) {
        Standalone s;
        CountingCallbacks callbacks;
        // The model gets a bare pointer, so the callbacks object has to be alive during each
        // CommandProcess call that may report to it.
        s.model.SetCallBackDelegate(&callbacks);
        std::vector<uint8_t> result;
        PutWide(result, "You won");
        // All three texts are written even when empty, because the body has a fixed number of
        // them.
        for (const char* d : c.details) PutWide(result, d);
        s.model.OnCommand(CommandOf(6, result));
        s.model.CommandProcess();
        EXPECT_FALSE(s.model.HasRanking());
        EXPECT_EQ(s.model.GetResultInfo(), L"You won");
        // The result text is queued ahead of the joined details. Reading it removes it, which is
        // why the next line finds one message left.
        EXPECT_EQ(s.model.GetRankingMsg(), L"You won");
        EXPECT_EQ(s.model.GetRankingMsgSize(), 1u);
        EXPECT_EQ(s.model.GetRankingMsg(), c.joined);
        EXPECT_EQ(callbacks.results, 1);
    }
}

TEST(RankingModelTest, MonsterPointsAndFinalAttacks)
{
    Standalone s;
    CountingCallbacks callbacks;
    s.model.SetCallBackDelegate(&callbacks);
    // Command 97 adds to an existing entry and does not create one; 99 creates it.
    s.model.OnCommand(CommandOf(97, AttackPointBytes(7, 5))); // no entry yet: nothing
    s.model.OnCommand(CommandOf(99, AttackPointBytes(7, 10)));
    s.model.OnCommand(CommandOf(97, AttackPointBytes(7, 5)));
    s.model.CommandProcess();
    // 10 from command 99 plus 5 from the 97 that came after it.
    EXPECT_EQ(s.model.GetMonsterPlayerScore(7), 15);
    s.model.OnCommand(CommandOf(98, AttackPointBytes(7, 20)));
    s.model.CommandProcess();
    // Command 98 subtracts: 15 - 20 = -5. The score is signed and is not held at zero.
    EXPECT_EQ(s.model.GetMonsterPlayerScore(7), -5);
    // A player without an entry reads as 0.
    EXPECT_EQ(s.model.GetMonsterPlayerScore(8), 0);

    std::vector<uint8_t> attack = U32s({1, 2});
    PutWide(attack, "hit");
    PlatformTest::PutBytes(attack, U32s({42, 0, 0}));
    PutWide(attack, "x");
    s.model.OnCommand(CommandOf(96, attack));
    s.model.CommandProcess();
    MonsterFinalAttack taken;
    MonsterSetting setting;
    // False here means that no setting is known for monster 42, not that there was no attack: the
    // attack is still handed out and removed from the queue.
    EXPECT_FALSE(s.model.GetMonsterFinalAttack(taken, setting));
    EXPECT_EQ(taken.monsterId, 42u);
    EXPECT_FALSE(s.model.GetMonsterFinalAttack(taken, setting)); // the entry was taken

    // A setting for 42, then a changed fourth field, then the attack finds it.
    std::vector<uint8_t> monster = U32s({1, 42});
    PutU8(monster, 3);
    PlatformTest::PutBytes(monster, U32s({100, 200, 300}));
    PutU8(monster, 4);
    PutU32(monster, 500);
    s.model.OnCommand(CommandOf(91, monster));
    // The setting has to arrive first, because this command changes it by monster id. 77 replaces
    // the 100 sent in command 91, while the 200 behind it stays, as value3 and value4 show below.
    s.model.OnCommand(CommandOf(92, U32s({0, 42, 77})));
    s.model.OnCommand(CommandOf(96, attack));
    s.model.CommandProcess();
    ASSERT_TRUE(s.model.GetMonsterFinalAttack(taken, setting));
    EXPECT_EQ(setting.value3, 77u);
    EXPECT_EQ(setting.value4, 200u);
    EXPECT_EQ(s.model.GetMonsterSetting().monsterId, 42u);
    EXPECT_EQ(callbacks.settings, 1);
    EXPECT_EQ(callbacks.changes, 1);
}

TEST(RankingModelTest, SequencesCompleteOnTheirLastPartAndAShortCommandKeepsWhatWasRead)
{
    Standalone s;
    // Builds one part of command 13: sequence id, last flag, 16-bit count, then an id, a text and
    // a number for each condition.
    auto part = [](uint32_t sequence, bool last, std::initializer_list<uint32_t> ids) {
        std::vector<uint8_t> b = U32s({sequence});
        PutU8(b, last ? 1 : 0);
        PutU16(b, static_cast<uint16_t>(ids.size()));
        for (uint32_t id : ids) {
            PlatformTest::PutBytes(b, U32s({id}));
            PutWide(b, "condition");
            PutU32(b, 0);
        }
        return b;
    };
    s.model.OnCommand(CommandOf(13, part(4, false, {1, 2})));
    // Same sequence id as the part before, so its condition is appended to the first two. Only
    // now, with the last flag set, is the list complete.
    s.model.OnCommand(CommandOf(13, part(4, true, {3})));
    s.model.CommandProcess();
    const auto description = s.model.GetRankingInfoDescription();
    ASSERT_EQ(description.conditions.size(), 3u);
    EXPECT_EQ(description.conditions[2].value1, 3u);

    // OnCommand accepts the short body; the missing third number is noticed only when
    // CommandProcess decodes it.
    s.model.OnCommand(CommandOf(9, U32s({1, 2}))); // one value short
    EXPECT_THROW(s.model.CommandProcess(), Nodrik::Exception);
    EXPECT_EQ(s.model.GetTurnIndex(), 0u);
    // The failed command must have left the queue by now, or this CommandProcess call would throw
    // on it again.
    s.model.OnCommand(CommandOf(9, U32s({1, 2, 3})));
    s.model.CommandProcess();
    EXPECT_EQ(s.model.GetTotalTurn(), 2u);

    TestSupport::TraceCapture trace;
    // A type the model does not know is traced and skipped, not thrown.
    s.model.OnCommand(CommandOf(55, {}));
    s.model.CommandProcess();
    EXPECT_TRUE(trace.Contains(" UnProcess Ranking Cmd : 55"));
}

TEST(RankingModelTest, TheSessionRoutesRankingPassCommandsToTheModel)
{
    OfflineGame g;
    auto ranking = g.game->RequireRankingModel();
    std::vector<uint8_t> pass{12};
    PutU16(pass, 0);
    // The two twelves do different jobs: the outer one routes the pass command to the ranking
    // model, the inner one is the ranking command that marks it as running. No CommandProcess call
    // is needed for it to show.
    g.Impl().OnPassCommandFromGame(OfflineGame::kGameIndex, CommandOf(12, pass));
    EXPECT_TRUE(ranking->IsRankingRunning());
}

TEST(RankingModelTest, TheAppReadsWhileTheWorkerFeeds)
{
    Standalone s;
    std::atomic<bool> done{false};
    // The worker is the only one to call OnCommand, and the main thread the only one to call
    // CommandProcess and the getters. The test covers that split.
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            s.model.OnCommand(CommandOf(2, ScoreBytes(i, "score")));
            s.model.OnCommand(CommandOf(12, {}));
            const std::vector<uint8_t> info = RankingInfoBytes(1, 2, 1);
            s.model.OnCommand(CommandOf(7, info));
        }
        done = true;
    });
    std::wstring text;
    while (!done) {
        s.model.CommandProcess();
        (void)s.model.GetRankingInfo();
        (void)s.model.GetCurrentScore();
        (void)s.model.IsRankingRunning();
        s.model.GetRankingMsg(text);
        ContestRecharge recharge;
        recharge.value1 = 3;
        (void)s.model.GetConsumeLevelPercent(recharge);
    }
    worker.join();
    // The worker may have queued its last commands after the loop's final pass, so one more call
    // is needed before the end values are checked. The last score fed is 1999.
    s.model.CommandProcess();
    EXPECT_EQ(s.model.GetCurrentScore(), 1999);
    EXPECT_EQ(s.model.GetRankingType(), 1u);
    ContestRecharge recharge;
    recharge.value1 = 3;
    EXPECT_EQ(s.model.GetConsumeLevelPercent(recharge), 20u);
    EXPECT_EQ(s.model.GetScoreMultipleData().multiple, 2u);
}
