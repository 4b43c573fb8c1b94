// A game room of the scripts over a real login: the session component logs in
// against the platform test servers, and the game room finds its session through
// it, joins, sends a command that the room sends back, and leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/GameComp.h"
#include "support/SessionRun.h"

using namespace TestSupport;

namespace {

const char* const kPassword = "pw-Garnet-31";

const char* const kRoomCallbacks = R"(
room = TestRoom()
room:RegisterCallback({
  OnJoined = function(self, r) TestLog("joined " .. r) end,
  OnJoinFailed = function(self, r) TestLog("join failed " .. r) end,
  OnLeft = function(self, r) TestLog("left " .. r) end,
  OnCommand = function(self, t, s) TestLog("command " .. t .. " " .. s) end,
})
)";

TEST(OnlineRoomTest, JoinExchangeACommandAndLeaveOverTheLoggedInSession)
{
    PlatformServers platform;
    SessionRun s;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua(std::string("net:StartLoginByAccount('alice', '") + kPassword + "', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LOGGED_IN; }));

    auto room = std::make_shared<Tovera::GameComp>();
    ASSERT_TRUE(room->IsReadyToStart());
    room->OnStart();
    room->RegisterLua();
    LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("TestRoom", [room] {
        return room;
    });
    ASSERT_TRUE(s.Lua(kRoomCallbacks));
    // Frames with the room's own step, as the dispatcher would run it.
    auto framesUntil = [&](const std::string& line) {
        return s.FramesUntil([&] {
            room->Process(0);
            return s.Logged(line);
        });
    };

    ASSERT_TRUE(s.Lua("room:Join('Mahjong', {m_contry = 1, m_phase = 2, m_number = 3})"));
    ASSERT_TRUE(framesUntil("lua joined 0"));
    ASSERT_TRUE(s.Lua("room:SendCommand({m_type = 5, m_content = 'ab'})"));
    ASSERT_TRUE(framesUntil("lua command 5 ab"));
    ASSERT_TRUE(s.Lua("room:Leave()"));
    ASSERT_TRUE(framesUntil("lua left 0"));
    EXPECT_TRUE(room->IsReadyToStop());
    room->OnStop();

    for (const std::string& line : s.Trace()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << "secret in trace: " << line;
    }
}

} // namespace
