// The prize auto-claim component and the scripts' service channels over a real
// login: the session component logs in against the platform test servers,
// whose finance service hands out prizes and answers claims, and whose other
// services echo what the scripts send.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "PlatformServer/FinanceService.h"
#include "Tovera/components/FinanceComp.h"
#include "Tovera/components/ServiceComp.h"
#include "support/SessionRun.h"

using namespace TestSupport;
using PlatformTest::ClaimAnswer;
using PlatformTest::PrizeService;
using PlatformTest::ServiceCommand;

namespace {

const char* const kPassword = "pw-Topaz-58";
const std::string kBig5AutoClaim = "\xA6\xDB\xB0\xCA\xBB\xE2\xA8\xFA";

PlatformTest::UserInfoSpec PrizeCurrencies()
{
    PlatformTest::UserInfoSpec user;
    user.currencies = {PlatformTest::CurrencySpec{2, "00020001", 40}, PlatformTest::CurrencySpec{7, "00060005", 0}};
    return user;
}

std::string LoginCall()
{
    return std::string("net:StartLoginByAccount('alice', '") + kPassword + "', '0')";
}

void ExpectNoPassword(SessionRun& s)
{
    for (const std::string& line : s.Trace()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << "secret in trace: " << line;
    }
}

size_t CountOf(const std::vector<ServiceCommand>& commands, uint8_t type)
{
    return static_cast<size_t>(
        std::count_if(commands.begin(), commands.end(), [type](const ServiceCommand& c) { return c.type == type; }));
}

std::vector<ServiceCommand> OfType(const std::vector<ServiceCommand>& commands, uint8_t type)
{
    std::vector<ServiceCommand> found;
    std::copy_if(commands.begin(), commands.end(), std::back_inserter(found),
                 [type](const ServiceCommand& c) { return c.type == type; });
    return found;
}

typedef std::vector<uint32_t> Values;

void LogIn(SessionRun& s, PlatformServers& platform)
{
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua(LoginCall()));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LOGGED_IN; }));
}

// The component started on the logged-in session, as the scripts' global getter.
template <class Comp>
std::shared_ptr<Comp> StartedForLua(const char* getter)
{
    auto comp = std::make_shared<Comp>();
    if (!comp->IsReadyToStart()) return nullptr;
    comp->OnStart();
    comp->RegisterLua();
    LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction(getter, [comp] {
        return comp;
    });
    return comp;
}

TEST(OnlineServicesTest, PrizesAreClaimedThroughALostResultAndAResultThatMatchesNothing)
{
    // Two parts of a list; only 101 and 102 qualify. The first claim gets no
    // result, the second a result for ids nobody claimed, the third is confirmed.
    PrizeService prizes(
        {
            {101, "00060005", 250, false, u"\u734E\u91D1"},
            {102, "00060005", 50, false, u"bonus"},
            {103, "00020001", 10, false, u"gold"}, // a currency of type 2
            {104, "00060005", 70, true, u"skip"},  // the service says skip it
        },
        {ClaimAnswer::Silent, ClaimAnswer::Unknown, ClaimAnswer::Confirm}, 1, 2);
    PlatformTest::LobbySpec lobby;
    lobby.availableServices = {PrizeService::kService};
    lobby.otherPackets = [&prizes](PlatformTest::Peer& peer, const PlatformTest::Packet& packet) {
        prizes.Handle(peer, packet);
    };
    PlatformServers platform(PlatformTest::AccountLoginOptions(), lobby, PrizeCurrencies());
    SessionRun s;
    ASSERT_NO_FATAL_FAILURE(LogIn(s, platform));
    auto finance = StartedForLua<Tovera::FinanceComp>("TestFinance");
    ASSERT_TRUE(finance);
    ASSERT_TRUE(
        s.Lua("TestFinance():SetAutoGetPrizeCallback(function(t, a, s) TestLog(t .. ' ' .. a .. ' ' .. s) end)"));
    // Frames with the component's own step, as the dispatcher would run it.
    auto framesUntil = [&](const std::function<bool()>& condition) {
        return s.FramesUntil([&] {
            finance->Process(0);
            return condition();
        });
    };
    auto claims = [&] { return CountOf(prizes.Received(), 13); };

    ASSERT_TRUE(framesUntil([&] { return claims() == 1; }));
    std::vector<ServiceCommand> received = prizes.Received();
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(received[0].type, 11);
    EXPECT_TRUE(received[0].content.empty());
    EXPECT_EQ(received[1].type, 17);
    EXPECT_EQ(received[1].content, PlatformTest::Bytes({18, 0, 0, 0}));
    EXPECT_EQ(received[2].type, 12);
    EXPECT_EQ(received[2].content, PlatformTest::Bytes({1})); // the kind the reply named
    const Values firstClaim = {101, 102, 0, 0, 0, 0, 0};
    EXPECT_EQ(PrizeService::Values(received[3]), firstClaim);
    EXPECT_EQ(finance->GetRememberedCount(), 2u);

    // No result: nothing more until the time-out, then the same claim again.
    s.Frames(20);
    finance->Process(Tovera::FinanceComp::CLAIM_TIMEOUT_SECONDS / 2);
    EXPECT_EQ(claims(), 1u);
    finance->Process(Tovera::FinanceComp::CLAIM_TIMEOUT_SECONDS / 2);
    ASSERT_TRUE(framesUntil([&] { return claims() == 2; }));

    // A result for ids nobody claimed clears the claim; the next waits the pause.
    ASSERT_TRUE(framesUntil([&] { return !finance->IsClaimOutstanding(); }));
    s.Frames(20);
    EXPECT_EQ(claims(), 2u);
    EXPECT_FALSE(s.Logged("lua 7 300 " + kBig5AutoClaim));
    finance->Process(Tovera::FinanceComp::CLAIM_TIMEOUT_SECONDS);
    ASSERT_TRUE(framesUntil([&] { return s.Logged("lua 7 300 " + kBig5AutoClaim); }));

    ASSERT_TRUE(prizes.WaitFor(16, 1, 10000)); // the report went out before the call
    received = prizes.Received();
    const std::vector<ServiceCommand> sentClaims = OfType(received, 13);
    ASSERT_EQ(sentClaims.size(), 3u);
    for (const ServiceCommand& claim : sentClaims) EXPECT_EQ(PrizeService::Values(claim), firstClaim);
    const std::vector<ServiceCommand> reports = OfType(received, 16);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(PrizeService::Values(reports[0]), Values({0, 0, 0, 0, 0, 0, 0, 300}));
    EXPECT_EQ(finance->GetRememberedCount(), 0u);
    EXPECT_FALSE(finance->IsClaimOutstanding());

    // All claimed: nothing more goes out, the list is not asked for again.
    s.Frames(20);
    finance->Process(Tovera::FinanceComp::CLAIM_TIMEOUT_SECONDS);
    s.Frames(20);
    EXPECT_EQ(claims(), 3u);
    EXPECT_EQ(CountOf(prizes.Received(), 12), 1u);
    EXPECT_EQ(s.Count("lua 7 300 " + kBig5AutoClaim), 1u);
    finance->OnStop();
    ExpectNoPassword(s);
}

TEST(OnlineServicesTest, ChannelsTalkToTheirServicesAndWaitForThemToOpen)
{
    // Service 9 echoes each command as type + 1; it opens only when the
    // scripts' channel to service 5 asks for it.
    static constexpr uint32_t kEcho = 9;
    std::atomic<int> echoed{0};
    PlatformTest::LobbySpec lobby;
    lobby.availableServices = {5};
    lobby.otherPackets = [&echoed](PlatformTest::Peer& peer, const PlatformTest::Packet& packet) {
        ServiceCommand command;
        if (PlatformTest::ParseServiceCommand(packet, 5, command)) {
            PlatformTest::SendServiceState(peer, static_cast<uint8_t>(kEcho), 1);
        } else if (PlatformTest::ParseServiceCommand(packet, kEcho, command)) {
            PlatformTest::SendFromService(peer, kEcho, static_cast<uint8_t>(command.type + 1), command.content);
            ++echoed;
        }
    };
    PlatformServers platform(PlatformTest::AccountLoginOptions(), lobby);
    SessionRun s;
    ASSERT_NO_FATAL_FAILURE(LogIn(s, platform));
    auto services = StartedForLua<Tovera::ServiceComp>("TestServices");
    ASSERT_TRUE(services);
    ASSERT_TRUE(s.Lua("services = TestServices()\n"
                      "echo = services:CreateServiceClient(9, 'Echo', {\n"
                      "  OnCommand = function(self, t, s) TestLog('echo ' .. t .. ' ' .. s) end })\n"
                      "opener = services:CreateServiceClient(5, 'Opener', {})\n"
                      "echo:SendCommand({m_type = 3, m_content = 'before'})\n"
                      "TestLog('state ' .. echo:GetState())"));
    auto framesUntil = [&](const std::string& line) {
        return s.FramesUntil([&] {
            services->Process(0);
            return s.Logged(line);
        });
    };
    // Held while service 9 is closed: nothing reaches it, nothing is lost.
    s.FramesUntil(
        [&] {
            services->Process(0);
            return false;
        },
        30);
    EXPECT_EQ(echoed.load(), 0);
    EXPECT_TRUE(s.Logged("lua state 0"));

    ASSERT_TRUE(s.Lua("opener:SendCommand({m_type = 1, m_content = 'open'})"));
    ASSERT_TRUE(framesUntil("lua echo 4 before"));
    ASSERT_TRUE(s.Lua("echo:SendCommand({m_type = 7, m_content = 'after'})"));
    ASSERT_TRUE(framesUntil("lua echo 8 after"));
    EXPECT_EQ(s.Count("lua echo 4 before"), 1u);

    // A removed channel hears no more of its service.
    ASSERT_TRUE(s.Lua("services:RemoveServiceClient(9)"));
    EXPECT_FALSE(s.Lua("echo:SendCommand({m_type = 7, m_content = 'gone'})"));
    EXPECT_TRUE(services->IsReadyToStop());
    services->OnStop();
    ExpectNoPassword(s);
}

} // namespace
