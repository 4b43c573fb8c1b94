// Logins through the real session component, driven by scripts, against the
// platform test servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Engine/FileUtils.h"
#include "Engine/KeyStore.h"
#include "Nodrik/Base64.h"
#include "TestSupport/StepUntil.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/CompIds.h"
#include "support/SessionRun.h"

using namespace TestSupport;
using Tovera::NetComp;

namespace {

const char* const kPassword = "pw-Quartz-77";
// Kind 04 and 32 bytes, one of them zero.
const char* const kLoginCode = "04A1B2C3D4E5F60718293A4B5C6D7E8F9000112233445566778899AABBCCDDEEFF";

// The account is pasted between single quotes in a Lua call, so it must not hold a quote or a
// backslash. The last argument is the verify code, '0' when none has been asked for.
std::string LoginCall(const std::string& account = "alice")
{
    return "net:StartLoginByAccount('" + account + "', '" + kPassword + "', '0')";
}

// Looks for an entry equal to the whole line; a longer entry that merely contains it does not
// count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Frames until the session is logged in, checking on the way that the
// connected state is never reported as connected.
void ExpectLoggedIn(SessionRun& s)
{
    // Without this flag the check on IsConnected would also pass when no frame had shown
    // STATE_CONNECTED at all.
    bool sawConnectedState = false;
    bool connectedInState34 = false;
    // The condition doubles as a probe: it samples the state on the way and ends the wait at
    // STATE_LOGGED_IN. A failed ASSERT leaves this helper alone, and the calling test goes on.
    ASSERT_TRUE(s.FramesUntil([&] {
        if (s.net->GetState() == Tovera::STATE_CONNECTED) {
            sawConnectedState = true;
            connectedInState34 = connectedInState34 || s.net->IsConnected();
        }
        return s.net->GetState() == Tovera::STATE_LOGGED_IN;
    }));
    EXPECT_TRUE(sawConnectedState);
    EXPECT_FALSE(connectedInState34);
    EXPECT_TRUE(s.net->IsConnected());
    EXPECT_TRUE(s.Logged("lua OnConnected"));
}

// GoogleTest builds a new fixture for each test, so no session carries over. Tests that walk
// several cases make a SessionRun of their own per case instead of using s.
class NetCompLoginTest : public ::testing::Test {
protected:
    SessionRun s;
};

} // namespace

TEST_F(NetCompLoginTest, AccountLoginReachesTheLobbyAndTellsJava)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua(LoginCall()));
    // The component's own type for an account login is 0, while the transfer request checked below
    // carries 1. The two numberings must not be mixed.
    EXPECT_EQ(s.net->GetLoginType(), 0u);
    ExpectLoggedIn(s);

    // The transfer request as the account-login server read it.
    PlatformTest::Packet request;
    ASSERT_TRUE(platform.account.WaitForPacket(0x1F, 10000, &request));
    PlatformTest::TransferRequestRecord record;
    ASSERT_TRUE(PlatformTest::ParseTransferRequest(request.payload, record));
    EXPECT_EQ(record.loginType, 1u);
    EXPECT_EQ(record.gameId, 7);
    EXPECT_EQ(record.userClientType, 0x421);
    EXPECT_EQ(record.applicationVersion, "2.5.1");
    EXPECT_EQ(record.deviceId, "D-1234");

    // The session logs in to the base server with the granted check key.
    ASSERT_TRUE(s.Lua("TestLog('key ' .. net:GetCheckKey() .. ' ' .. net:GetAccount() .. ' ' .. net:GetAccountId())"));
    EXPECT_TRUE(s.Logged("lua key 1592590339 alice 1001"));

    // A joined lobby: the theme list, and a fresh login code for Java.
    ASSERT_TRUE(s.Lua("net:FindThemes(function(t) TestLog('themes ' .. #t .. ' ' .. t[1].themeName .. ' ' .. "
                      "t[1].customStatus) end)"));
    ASSERT_TRUE(s.FramesUntil("lua themes 1 Mahjong {}"));
    ASSERT_TRUE(s.FramesUntil([&] { return HasLine(s.JavaCalls(), "OnConnected 0412345678"); }));
    // One 0x28 packet means that the code told to Java came from a single query, made by the
    // session itself.
    EXPECT_EQ(platform.base.CountReceived(0x28), 1u);
    s.ExpectNoSecrets({kPassword});
}

TEST_F(NetCompLoginTest, LoginCodeRoadsLogInWithTheDecodedCode)
{
    struct Road {
        const char* name;
        // Takes the session from idle to the point where the login code has been handed over; the
        // checks after it are the same for both roads.
        std::function<void(SessionRun&)> start;
        std::uint32_t loginType;
    };
    const Road roads[] = {
        {"yahoo",
         [](SessionRun& run) {
             ASSERT_TRUE(run.Lua("net:StartYahooLogin()"));
             // StartLoginByLc ignores a code while the session is idle, so the road must have
             // reported its start before the code is given.
             ASSERT_TRUE(run.FramesUntil("lua OnYahooLoginStart"));
             run.Frames(2);
             ASSERT_TRUE(run.Lua(std::string("net:StartLoginByLc('") + kLoginCode + "')"));
         },
         3},
        {"guest",
         [](SessionRun& run) {
             ASSERT_TRUE(run.Lua("net:StartGuestLogin(true)"));
             run.Frames(5); // the device takes its time
             EXPECT_EQ(run.net->GetState(), Tovera::STATE_GUEST_LOGIN);
             // The code must be in place by the frame that sees the answer, because an answer with
             // an empty code ends as "guest bind failed".
             run.device->guestCode = kLoginCode;
             run.device->guestAnswered = true;
         },
         2},
    };
    for (const Road& road : roads) {
        SessionRun run;
        PlatformTest::AccountLoginOptions options;
        options.nameInReply = "yuki";
        options.passwordInReply = "srv";
        PlatformServers platform(options);
        run.Start(platform.account.Port());
        road.start(run);
        // The wait stops at the account connection because the name has to be read before the
        // transfer replaces it with the server's.
        ASSERT_TRUE(run.FramesUntil([&] { return run.net->GetState() == Tovera::STATE_ACCOUNT_LOGIN_L1; }))
            << road.name;
        ASSERT_TRUE(run.Lua("TestLog('account before [' .. net:GetAccount() .. ']')"));
        ExpectLoggedIn(run);
        EXPECT_EQ(run.net->GetLoginType(), road.loginType) << road.name;

        PlatformTest::Packet login;
        ASSERT_TRUE(platform.account.WaitForPacket(1, 10000, &login));
        // Bytes 2 to 34 of the login packet are 33 bytes, the length of the decoded user name: 32
        // bytes from the code and a closing zero. Building the string from both iterators keeps
        // the zero byte inside the code from cutting the comparison short.
        const std::vector<std::uint8_t> credential(login.payload.begin() + 2, login.payload.begin() + 35);
        const Qv2::ConnectParameters expected = NetComp::ConvertToConnectParamFromFBLc(kLoginCode);
        EXPECT_EQ(std::string(credential.begin(), credential.end()), expected.userName) << road.name;
        PlatformTest::Packet request;
        ASSERT_TRUE(platform.account.WaitForPacket(0x1F, 10000, &request));
        // The code begins with 04, so 4 is sent on both roads, while GetLoginType still gives 3
        // for Yahoo and 2 for the guest.
        EXPECT_EQ(PlatformTest::GetU32(request.payload, 0), 4u) << "the code's kind is the login type";

        // Scripts never see the code as the account; after the transfer they see the server's name.
        EXPECT_TRUE(run.Logged("lua account before []")) << road.name;
        ASSERT_TRUE(run.Lua("TestLog('account after ' .. net:GetAccount())"));
        EXPECT_TRUE(run.Logged("lua account after yuki")) << road.name;
        // Skips the two digits of the kind and takes the next 16, A1B2C3D4E5F60718, so that a part
        // of the code in the output would be found as well as the whole.
        run.ExpectNoSecrets({std::string(kLoginCode).substr(2, 16)});
    }
}

TEST_F(NetCompLoginTest, GuestWithoutACodeFailsWithTheDevicesError)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartGuestLogin(false)"));
    EXPECT_TRUE(s.Logged("guest-request"));
    s.device->guestAnswered = true; // with an empty code
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed guest bind failed"));
    // The failure is found before the account connection is opened, so the server must not have
    // seen one.
    EXPECT_EQ(platform.account.Connections(), 0);
}

TEST_F(NetCompLoginTest, RefusalsAreCountedUntilTheVerifyCode)
{
    struct Case {
        const char* name;
        int permission;
        // An empty entry means that the scripts hear no refusal and the session goes on to the
        // verify code.
        std::vector<std::string> afterEach; // what the scripts hear per attempt
    };
    // Reason 22 is reported twice and leads to the verify code on the third attempt; reason 34
    // leads there on the first.
    const Case cases[] = {
        {"reason 22", 22, {"lua OnAccessDenied 22 false", "lua OnAccessDenied 22 false", ""}},
        {"reason 34", 34, {""}},
    };
    for (const Case& c : cases) {
        SessionRun run;
        PlatformTest::AccountLoginOptions options;
        options.permission = static_cast<std::uint8_t>(c.permission);
        PlatformServers platform(options);
        // Nothing listens on this port, so the verify-code step ends in a connect failure and the
        // session can return to idle.
        run.settings["verifyPort"] = std::to_string(PlatformTest::UnusedLoopbackPort());
        run.Start(platform.account.Port());
        for (std::size_t attempt = 0; attempt < c.afterEach.size(); ++attempt) {
            ASSERT_TRUE(run.FramesUntil([&] { return run.net->GetState() == Tovera::STATE_IDLE; })) << c.name;
            // The first two attempts of reason 22 expect the same line, so the earlier one must be
            // gone before the next login. The SessionRun itself is kept, since the refusals are
            // counted across its logins.
            run.run.log->Clear();
            ASSERT_TRUE(run.Lua(LoginCall()));
            ASSERT_TRUE(run.FramesUntil([&] { return run.net->GetState() == Tovera::STATE_ACCESS_DENIED; })) << c.name;
            run.Frames(1);
            if (!c.afterEach[attempt].empty()) {
                EXPECT_TRUE(run.Logged(c.afterEach[attempt])) << c.name << " attempt " << attempt;
            } else {
                // Silently on to the verify code; with no verify server there it fails as a connect.
                EXPECT_EQ(run.net->GetState(), Tovera::STATE_VERIFY_CODE) << c.name;
                for (const std::string& line : run.LuaLines()) {
                    EXPECT_EQ(line.find("OnAccessDenied"), std::string::npos) << c.name;
                }
                ASSERT_TRUE(run.FramesUntil("lua OnConnectFailed verifyCode OnConnectFailed")) << c.name;
            }
        }
    }
}

TEST_F(NetCompLoginTest, AFailedAccountConnectionClearsTheLastLoginType)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    auto files = Tovera::FileManager::GetFileMgr();
    // Saved before the login so that the empty value found afterwards proves it was cleared.
    files->SaveGameData("LAST_LOGIN_TYPE", "ludrava");
    ASSERT_TRUE(s.Lua(LoginCall()));
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed STATE_ACCOUNT_LOGIN_L1 IsConnectFailed"));
    EXPECT_EQ(files->LoadGameData("LAST_LOGIN_TYPE"), "");
    s.Frames(1);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
}

TEST_F(NetCompLoginTest, ASessionConnectFailureStopsItsRetriesOnceReported)
{
    // The login hop sends the session to a base server that is not there.
    PlatformTest::Server hop(PlatformTest::LoginHop(PlatformTest::UnusedLoopbackPort()));
    PlatformTest::AccountLoginOptions options;
    // The account server is reachable and names the hop as the next address. The failure therefore
    // belongs to the session's connection and is reported with a different text than a failed
    // account connection.
    options.targetPort = hop.Port();
    PlatformTest::Server account(PlatformTest::AccountLogin(options));
    s.Start(account.Port());
    ASSERT_TRUE(s.Lua(LoginCall()));
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed Login Server OnConnectFailed"));
    // Taken once the failure has been reported; a later connection to the hop would mean that the
    // retries went on.
    const int hops = hop.Connections();
    // Longer than the retry delay: a session still retrying would come back.
    TestSupport::StepFor([&] { s.Frames(1); }, 2 * NetComp::CONNECT_RETRY_DELAY_MS + 500, 5);
    EXPECT_EQ(hop.Connections(), hops);
    EXPECT_EQ(s.Count("lua OnConnectFailed Login Server OnConnectFailed"), 1u);
    EXPECT_FALSE(s.Logged("lua OnConnected"));
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
}

TEST_F(NetCompLoginTest, RemoteCloseNotifiesAndTheNextLoginConnectsAgain)
{
    PlatformTest::LobbySpec lobby;
    lobby.closeAfterLcQueries = 2; // the connected state's query, then the test's
    PlatformServers platform(PlatformTest::AccountLoginOptions(), lobby);
    s.Start(platform.account.Port());
    for (int login = 0; login < 2; ++login) {
        s.run.log->Clear();
        ASSERT_TRUE(s.Lua(LoginCall()));
        ExpectLoggedIn(s);
        // On the second pass this also shows that the new login has replaced the reason 5 left by
        // the first close.
        EXPECT_EQ(s.net->GetDisconnectReasonForLua(), -1);
        // The connected state's own query first; a query made while it is out would share it.
        ASSERT_TRUE(s.FramesUntil([&] {
            const auto calls = s.JavaCalls();
            // Clearing the log does not clear the calls to Java, so the expected count grows with
            // the logins: one on the first pass, two on the second.
            return std::count(calls.begin(), calls.end(), std::string("OnConnected 0412345678")) == login + 1;
        }));
        // This is the second code query of the connection and makes the server close it, so the
        // answer must arrive before the close is handled.
        ASSERT_TRUE(s.Lua("net:ReqLcCode(function(code) TestLog('code ' .. code) end)"));
        ASSERT_TRUE(s.FramesUntil("lua code 0412345678"));
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; })) << s.net->GetState();
        EXPECT_FALSE(s.net->IsConnected());
        EXPECT_EQ(s.net->GetDisconnectReasonForLua(), 5) << "closed by the server";
        EXPECT_TRUE(s.Logged("lua module disconnected 5")) << "the module table hears it with the reason";
        const auto calls = s.JavaCalls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("OnDisconnected")), login + 1);
    }
    EXPECT_EQ(platform.account.Connections(), 2);
}

TEST_F(NetCompLoginTest, AppleLoginReusesTheStoredCodeWithoutJava)
{
    PlatformTest::LobbySpec lobby;
    // The connected state's own query is already enough to make the server close, so the first
    // session ends without a further step from the test.
    lobby.closeAfterLcQueries = 1;
    PlatformServers platform(PlatformTest::AccountLoginOptions(), lobby);
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartYahooLogin()"));
    ASSERT_TRUE(s.FramesUntil("lua OnYahooLoginStart"));
    s.Frames(2);
    ASSERT_TRUE(s.Lua(std::string("net:StartLoginByLc('") + kLoginCode + "')"));
    ExpectLoggedIn(s);
    ASSERT_TRUE(s.FramesUntil([&] { return HasLine(s.JavaCalls(), "OnDisconnected"); }));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; }));

    // ExpectLoggedIn looks for "lua OnConnected" in the log, and the line of the first login would
    // satisfy it.
    s.run.log->Clear();
    ASSERT_TRUE(s.Lua("net:StartAppleLogin()"));
    EXPECT_EQ(s.net->GetLoginType(), 6u);
    ExpectLoggedIn(s);
    EXPECT_EQ(platform.account.Connections(), 2);
    // The same call without an earlier login fails with this line in NetCompTest, where no code is
    // stored and the Java side is absent.
    EXPECT_FALSE(s.Logged("lua OnAppleLoginError Call Func Error false"));
}
