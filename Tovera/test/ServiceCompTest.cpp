/*
 * Drives the Lua-facing service channels against a fake session: scripts create channels and queue
 * commands, a FakeWorker delivers received ones, and comp->Process moves both on by one frame. The
 * fixture creates channel 5 under the key Store before each test; the tests then compare what the
 * fake client was sent and which lines the callbacks logged. Received commands and queued sends
 * both wait for Process, so a test has to call it before it looks at either.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/OnlineSession.h"
#include "Tovera/components/ServiceComp.h"
#include "support/FakeSession.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::ServiceComp;

namespace {

typedef std::vector<std::string> Lines;

class ServiceCompTest : public ::testing::Test {
protected:
    ServiceCompTest() : run("local")
    {
        run.Start();
        session = std::make_shared<FakeSession>();
        // The hook captures this copy and not the fixture, so it keeps the fake session alive by
        // itself until the destructor replaces it with nullptr.
        auto held = session;
        Tovera::SetOnlineSessionForTest([held] { return held; });
        comp = std::make_shared<ServiceComp>();
        comp->OnStart();
        comp->RegisterLua();
        auto c = comp;
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("TestServices", [c] {
            return c;
        });
        // The callbacks read the globals reply and channel when a command arrives, not when the
        // table is built. A test can therefore switch answering on later, and the answer goes out
        // on channel 5 whatever the tag is.
        EXPECT_TRUE(run.Lua("services = TestServices()\n"
                            "function Callbacks(tag) return { OnCommand = function(self, t, s)\n"
                            "  TestLog(tag .. ' ' .. t .. ' ' .. s)\n"
                            "  if reply then channel:SendCommand({m_type = 2, m_content = 'r'}) end end } end\n"
                            "channel = services:CreateServiceClient(5, 'Store', Callbacks('store'))"));
        run.log->Clear(); // the fixture's own start-up lines
    }
    ~ServiceCompTest() override { Tovera::SetOnlineSessionForTest(nullptr); }

    Lines LuaLines() const { return run.log->With("lua "); }
    FakeServiceClient& Client(int id) { return *session->services.at(id); }
    // The payload is a length byte, a zero byte and the text, so "{}" becomes 02 00 7B 7D. Only
    // one byte of the length is filled in, which limits text to 255 bytes.
    void Deliver(int id, uint8_t type, const std::string& text)
    {
        FakeServiceClient& client = Client(id);
        worker.Run([&client, type, text] {
            std::vector<uint8_t> bytes = {static_cast<uint8_t>(text.size()), 0};
            bytes.insert(bytes.end(), text.begin(), text.end());
            client.Deliver(Qv2::Command::FromBytes(type, bytes.data(), static_cast<uint32_t>(bytes.size())));
        });
    }

    FrameworkRun run;
    FakeWorker worker;
    std::shared_ptr<FakeSession> session;
    std::shared_ptr<ServiceComp> comp;
};

TEST_F(ServiceCompTest, SendsWaitForStateOneAndGoAfterTheFramesReceivedCommands)
{
    EXPECT_EQ(Client(5).Keys(), std::vector<std::string>({"Store"}));
    ASSERT_TRUE(run.Lua("channel:SendCommand({m_type = 1, m_content = 'a'}); TestLog('state ' .. channel:GetState())"));
    comp->Process(0);
    EXPECT_TRUE(Client(5).sent.empty());
    // The answer of type 2 is queued during the pass below, behind the type 1 command that has
    // waited since the state was 0.
    ASSERT_TRUE(run.Lua("reply = true"));
    Client(5).state = 1;
    Deliver(5, 9, "{}");
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua state 0", "lua store 9 {}"}));
    ASSERT_EQ(Client(5).sent.size(), 2u);
    EXPECT_EQ(Client(5).sent[0].GetType(), 1);
    EXPECT_EQ(Client(5).sent[1].GetType(), 2); // sent from the callback of the same pass
}

TEST_F(ServiceCompTest, FiveReceivedCommandsPerChannelPerFrameInIdOrder)
{
    ASSERT_TRUE(run.Lua("services:CreateServiceClient(3, 'Three', Callbacks('three'))"));
    for (int i = 0; i < 8; ++i) Deliver(5, 1, std::to_string(i));
    Deliver(3, 1, "x");
    // Channel 3 goes first although it was created and fed later. Channel 5 gives five of its
    // eight commands, and the next pass the other three: 6 + 3 = 9 lines.
    comp->Process(0);
    EXPECT_EQ(LuaLines(), Lines({"lua three 1 x", "lua store 1 0", "lua store 1 1", "lua store 1 2", "lua store 1 3",
                                 "lua store 1 4"}));
    comp->Process(0);
    EXPECT_EQ(LuaLines().size(), 9u);
}

TEST_F(ServiceCompTest, ARemovedChannelSendsNothingAndIsNeverReached)
{
    ASSERT_TRUE(run.Lua("channel:SendCommand({m_type = 1})"));
    Deliver(5, 1, "queued");
    ASSERT_TRUE(run.Lua("services:RemoveServiceClient(5); services:RemoveServiceClient(42)"));
    EXPECT_TRUE(Client(5).Keys().empty());
    // State 1 would let a waiting send go, so an empty sent list shows that the removal dropped
    // it.
    Client(5).state = 1;
    comp->Process(0);
    EXPECT_TRUE(Client(5).sent.empty());
    EXPECT_TRUE(LuaLines().empty());
    EXPECT_TRUE(run.Lua("TestLog(tostring(services:GetServiceClient(5)))"));
    EXPECT_FALSE(run.Lua("channel:SendCommand({m_type = 1})")); // a Lua error, not a dead object
    EXPECT_EQ(LuaLines(), Lines({"lua nil"}));
}

TEST_F(ServiceCompTest, DuplicateNamesFailAndStopLeavesNoHandler)
{
    // The first creation succeeds because the id was just freed; the second raises and leaves the
    // first registration in place.
    EXPECT_FALSE(run.Lua("services:RemoveServiceClient(5); services:CreateServiceClient(5, 'Store', {})\n"
                         "services:CreateServiceClient(5, 'Store', {})"));
    EXPECT_EQ(Client(5).Keys(), std::vector<std::string>({"Store"}));
    // Asking also acts: after this call the client's handler is gone.
    EXPECT_TRUE(comp->IsReadyToStop());
    EXPECT_TRUE(Client(5).Keys().empty());
}

TEST_F(ServiceCompTest, PendingSendsHaveALimit)
{
    EXPECT_TRUE(run.Lua("for i = 1, 256 do channel:SendCommand({m_type = 1}) end"));
    EXPECT_FALSE(run.Lua("channel:SendCommand({m_type = 1})"));
}

} // namespace
