/*
 * Drives a GameComp from Lua on one side and from a fake network client on the other, then
 * compares the lines that the Lua callbacks log. Requests run from a script through the component
 * to the newest FakeGameClient. Events go the other way: worker.Run fires a client callback, the
 * component queues a task, and comp->Process later runs it and calls Lua. A test therefore joins
 * first, fires events next, and calls Process before it looks for their log lines or a change of
 * the joined flag.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/GameComp.h"
#include "Tovera/components/OnlineSession.h"
#include "support/FakeSession.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::GameComp;

namespace {

typedef std::vector<std::string> Lines;

// The table is a Lua global so that tests can swap one handler or register the table again.
// OnCurrencyExchange sorts its "key=value" strings because pairs() gives no fixed order, and the
// expected line needs one.
const char* kCallbacks = R"(
callbacks = {
  OnJoined = function(self, r) TestLog("joined " .. r) end,
  OnJoinFailed = function(self, r) TestLog("join failed " .. r) end,
  OnLeft = function(self, r) TestLog("left " .. r) end,
  OnCommand = function(self, t, s) TestLog("cmd " .. t .. " " .. s) end,
  OnCurrencyExchange = function(self, t)
    local keys = {}
    for k, v in pairs(t) do keys[#keys + 1] = k .. "=" .. v end
    table.sort(keys)
    TestLog("exchange " .. table.concat(keys, ","))
  end,
}
game = TestGame()
game:RegisterCallback(callbacks)
)";

class GameCompTest : public ::testing::Test {
protected:
    // The framework starts first because the Lua state is needed for the binding further down. The
    // fake session is installed before the component exists, so no step of the component's start
    // can meet the real one.
    GameCompTest() : run("local")
    {
        run.Start();
        session = std::make_shared<FakeSession>();
        auto held = session;
        // The lambda owns its own share of the session and does not capture the fixture.
        Tovera::SetOnlineSessionForTest([held] { return held; });
        comp = std::make_shared<GameComp>();
        comp->OnStart();
        comp->RegisterLua();
        auto c = comp;
        // TestGame() hands Lua the same component that the tests process, so script calls and C++
        // checks act on one object.
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("TestGame", [c] {
            return c;
        });
        // A constructor can't use the ASSERT macros, since they return from the function, so a
        // broken script is only recorded as a failure here.
        EXPECT_TRUE(run.Lua(kCallbacks));
        run.log->Clear(); // the fixture's own start-up lines
    }
    // The session override is set through a free function and would outlast this fixture, so it is
    // reset for the next test.
    ~GameCompTest() override { Tovera::SetOnlineSessionForTest(nullptr); }

    Lines LuaLines() const { return run.log->With("lua "); }
    // Each call makes a new client in session->games. The key m_contry is spelled as the binding
    // reads it: its 1 arrives as version.country.
    void Join() { ASSERT_TRUE(run.Lua("game:Join('Mahjong', {m_contry = 1, m_phase = 2, m_number = 3})")); }
    // Gives the client of the latest Join. At least one must have been made, as back() on an empty
    // list is undefined.
    FakeGameClient& Game() { return *session->games.back(); }
    // Sets the client's own flag before the callback, so the component finds both in agreement
    // whenever it asks. This only queues the event; Process must follow before Lua hears of it.
    void Joined()
    {
        FakeGameClient& game = Game();
        worker.Run([&game] {
            game.joined = true;
            game.callbacks->OnJoined();
        });
    }

    // Declared first, so it is destroyed last, and the fixture lets go of the session and the
    // component while the framework still stands.
    FrameworkRun run;
    FakeWorker worker;
    std::shared_ptr<FakeSession> session;
    std::shared_ptr<GameComp> comp;
};

TEST_F(GameCompTest, JoinExchangeCommandsAndLeave)
{
    ASSERT_TRUE(run.Lua("game:SendCommand({m_type = 1})")); // no client yet: nothing
    Join();
    ASSERT_EQ(session->games.size(), 1u);
    EXPECT_EQ(Game().theme, "Mahjong");
    EXPECT_EQ(Game().version.country, 1u);
    EXPECT_EQ(Game().version.phase, 2u);
    EXPECT_EQ(Game().version.number, 3u);
    ASSERT_TRUE(run.Lua("game:SendCommand({m_type = 5, m_content = 'ab'})")); // not joined yet: dropped
    EXPECT_TRUE(Game().sent.empty());

    Joined();
    EXPECT_TRUE(LuaLines().empty()); // only queued
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua joined 0"}));
    EXPECT_TRUE(comp->IsJoinedFlag());

    ASSERT_TRUE(run.Lua("game:SendCommand({m_type = 5, m_content = 'ab'})"));
    ASSERT_EQ(Game().sent.size(), 1u);
    EXPECT_EQ(Game().sent[0].GetType(), 5);
    // The content is a two-byte length, low byte first, then the text: 'ab' becomes 02 00 61 62.
    // The explicit 4 keeps the zero byte from ending the expected string early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Game().sent[0].GetContent()), 4), std::string("\x02\0ab", 4));

    FakeGameClient& game = Game();
    worker.Run([&game] {
        // The same layout inbound: length 2, then "{}". Lua receives the text without its prefix,
        // hence "cmd 9 {}".
        const uint8_t content[] = {2, 0, '{', '}'};
        game.callbacks->OnCommand(Qv2::Command::FromBytes(9, content, sizeof content));
        Qv2::ExchangeReply reply;
        reply.result = 1;
        reply.appDefinedReason = 2;
        reply.source = 3;
        reply.target = 4;
        // The largest unsigned value shows that amounts reach Lua as signed 32-bit numbers:
        // 0xFFFFFFFF is logged as -1.
        reply.sourceAmount = 0xFFFFFFFF;
        reply.targetAmount = 6;
        reply.themeId = 7;
        game.callbacks->OnCurrencyExchanged(reply);
        game.leaveReason = Qv2::LeaveGameReason(4);
        game.joined = false;
        game.left = true;
        game.callbacks->OnLeft();
    });
    comp->Process(0);
    // The three events fit in one Process call and keep their order. The first line is left from
    // the earlier join, as the log is not cleared between. In the sorted keys "source=3" precedes
    // "sourceAmount=-1" because '=' sorts before 'A'.
    EXPECT_EQ(LuaLines(),
              Lines({"lua joined 0", "lua cmd 9 {}",
                     "lua exchange "
                     "appDefinedReason=2,result=1,source=3,sourceAmount=-1,target=4,targetAmount=6,themeId=7",
                     "lua left 4"}));
    EXPECT_FALSE(comp->IsJoinedFlag());
}

TEST_F(GameCompTest, AtMostFiveTasksRunPerFrameInArrivalOrder)
{
    Join();
    FakeGameClient& game = Game();
    worker.Run([&game] {
        for (uint8_t i = 0; i < 7; ++i) {
            // Length 1 and one digit, so the text of each command is its place in the queue.
            const uint8_t content[] = {1, 0, static_cast<uint8_t>('0' + i)};
            game.callbacks->OnCommand(Qv2::Command::FromBytes(1, content, sizeof content));
        }
    });
    comp->Process(0);
    // Seven tasks are queued: the first call runs 0 to 4 and the second runs the remaining 5 and
    // 6.
    EXPECT_EQ(LuaLines().size(), 5u);
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua cmd 1 0", "lua cmd 1 1", "lua cmd 1 2", "lua cmd 1 3", "lua cmd 1 4",
                                 "lua cmd 1 5", "lua cmd 1 6"}));
}

TEST_F(GameCompTest, StopLeavesTheRoomAndWaitsForTheLeaveToBeHandled)
{
    Join();
    Joined();
    comp->Process(0);
    // IsReadyToStop is more than a query. While joined, the first call asks the client to leave
    // and moves to STATE_LEAVING; later calls only report, so leaveCalls stays at 1.
    EXPECT_FALSE(comp->IsReadyToStop());
    EXPECT_EQ(Game().leaveCalls, 1);
    EXPECT_EQ(comp->GetState(), GameComp::STATE_LEAVING);
    EXPECT_FALSE(comp->IsReadyToStop());
    FakeGameClient& game = Game();
    worker.Run([&game] {
        game.joined = false;
        game.left = true;
        game.callbacks->OnLeft();
    });
    EXPECT_FALSE(comp->IsReadyToStop()); // left, but not yet handled here
    comp->Process(0);
    EXPECT_TRUE(comp->IsReadyToStop());
    EXPECT_EQ(Game().leaveCalls, 1);
}

TEST_F(GameCompTest, AFailedJoinStopsAtOnce)
{
    Join();
    FakeGameClient& game = Game();
    worker.Run([&game] {
        game.joinResult = Qv2::USER_JOIN_GAME_VERSION_NOT_MATCHED;
        game.callbacks->OnJoinFailed();
    });
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua join failed 14"}));
    // With no room joined there is nothing to wait for, so the component is ready without asking
    // the client to leave.
    EXPECT_TRUE(comp->IsReadyToStop());
    EXPECT_EQ(Game().leaveCalls, 0);
}

TEST_F(GameCompTest, AReplacedClientReachesTheComponentNoMore)
{
    Join();
    // This reference stays good after the second Join, because the session still holds the first
    // client. The old client can thus still fire callbacks, which must add no task to the
    // component.
    FakeGameClient& first = Game();
    Join();
    ASSERT_EQ(session->games.size(), 2u);
    EXPECT_EQ(first.leaveCalls, 0);
    worker.Run([&first] {
        first.joined = true;
        first.callbacks->OnJoined();
    });
    EXPECT_EQ(comp->GetTaskCount(), 0u);
    Joined();
    EXPECT_EQ(comp->GetTaskCount(), 1u);
}

TEST_F(GameCompTest, ABadVersionTableFailsAfterTheClientIsReplaced)
{
    // m_number is left out, so the call raises a Lua error. By then the new client has been
    // created but its join not called, which is why one game exists with joinCalls at 0.
    EXPECT_FALSE(run.Lua("game:Join('Mahjong', {m_contry = 1, m_phase = 2})"));
    ASSERT_EQ(session->games.size(), 1u);
    EXPECT_EQ(Game().joinCalls, 0);
    EXPECT_TRUE(run.Lua("game:SendCommand({m_type = 1})"));
    EXPECT_TRUE(Game().sent.empty());
}

TEST_F(GameCompTest, ALuaErrorCostsOnlyItsOwnTask)
{
    // Changes a field of the table already registered. The new function is the one that runs,
    // since no "joined 0" line appears.
    ASSERT_TRUE(run.Lua("callbacks.OnJoined = function() error('script broke') end"));
    Join();
    Joined();
    FakeGameClient& game = Game();
    worker.Run([&game] {
        game.left = true;
        game.callbacks->OnLeft();
    });
    // Both tasks run in this one call: the error ends the first, and the second still reaches Lua.
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua left 0"}));
}

TEST_F(GameCompTest, ClearedOrNonTableCallbacksOnlyChangeTheJoinedFlag)
{
    ASSERT_TRUE(run.Lua("game:AddCallbackForLuaObserver(2, callbacks); game:ClearCallback()"));
    // Clearing the callbacks leaves the component's state alone.
    EXPECT_EQ(comp->GetState(), GameComp::STATE_STARTED);
    Join();
    Joined();
    FakeGameClient& game = Game();
    worker.Run([&game] {
        const uint8_t content[] = {1, 0, 'x'};
        game.callbacks->OnCommand(Qv2::Command::FromBytes(1, content, sizeof content));
        game.callbacks->OnCommand(Qv2::Command::FromBytes(2, content, sizeof content));
    });
    comp->Process(0);
    EXPECT_TRUE(LuaLines().empty());
    EXPECT_TRUE(comp->IsJoinedFlag());
    // A function in place of the table is accepted without an error, but no handler is called
    // through it.
    ASSERT_TRUE(run.Lua("game:RegisterCallback(function() end)"));
    // The client's joined field is still true here, so the component's flag falls because of the
    // handled OnLeft event, not because of the client's field.
    worker.Run([&game] { game.callbacks->OnLeft(); });
    comp->Process(0);
    EXPECT_TRUE(LuaLines().empty());
    EXPECT_FALSE(comp->IsJoinedFlag());
}

} // namespace
