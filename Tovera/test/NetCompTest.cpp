// The session component's records, saved login, Lua interface and waiters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Engine/KeyStore.h"
#include "Nodrik/Base64.h"
#include "TestSupport/Eventually.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/cross/FacebookCross.h"
#include "support/SessionRun.h"

using namespace TestSupport;
using Tovera::NetComp;

namespace {

// Twelve characters long. The saved-password test relies on that length in its Base64Encode call
// and in the line "lua saved alice 12".
const char* const kPassword = "pw-Quartz-77";

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // The bytes are read as unsigned because a negative char would index before the table. For
    // example, 0xF8 gives F from the upper four bits and 8 from the lower.
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The verify-code client as the tests script it.
class FakeVerifyModel : public Tovera::IVerifyCodeModel {
public:
    // The picture counts as received at once, so the component can move on to asking for the code
    // without a verify server.
    void Reset() override
    {
        ++resets;
        state = STATE_PICTURE_RECEIVED;
    }
    void MainProcess() override {}
    int GetState() const override { return state; }
    // Keeps the account and the number for the test to compare and gives the verdict at once
    // through the state. The result true means only that the request was taken, not that the code
    // was right.
    bool RequestToVerifyPic(const std::string& account, int code) override
    {
        requests.push_back(account + " " + std::to_string(code));
        state = nextVerdict;
        return true;
    }
    void ConvertVerifyCodeToImageAndWriteToFile() override { ++pictures; }
    std::uint32_t GetCheckKey() const override { return 0xC0DE; }
    // The values are recognisable so that the tests can find them again in the transfer request: 7
    // at byte 4, the 64 letters T from byte 5 and "xyz" from byte 69.
    Ticket GetTicket() const override
    {
        Ticket t;
        t.result = 7;
        std::memset(t.ticket, 'T', sizeof(t.ticket));
        std::memcpy(t.tail, "xyz", 3);
        return t;
    }

    int state = 0;
    // The state that the next request leads to. The fixture copies its own verdict here when the
    // model is made.
    int nextVerdict = STATE_VERIFY_FAILED;
    int resets = 0;
    int pictures = 0;
    std::vector<std::string> requests;
    std::vector<Tovera::VerifyConnectEntry> servers;
};

// Puts FakeVerifyModel in place of the real verify-code client. The factory makes a new model at
// each call, so model points to the latest one, and it stays null until a login reaches the verify
// code.
class NetCompTest : public ::testing::Test {
protected:
    NetCompTest()
    {
        NetComp::SetVerifyCodeModelFactory(
            [this](Tovera::VerifyCodeModelCallbacks*, const std::vector<Tovera::VerifyConnectEntry>& servers) {
                model = std::make_shared<FakeVerifyModel>();
                model->servers = servers;
                model->nextVerdict = verdict;
                return model;
            });
    }
    // The factory holds a pointer to this fixture and is static, so it must be taken out before
    // the fixture is gone. The body of a destructor runs before the members are destroyed, which
    // means s is still alive at this point.
    ~NetCompTest() override { NetComp::SetVerifyCodeModelFactory(nullptr); }

    std::shared_ptr<Tovera::FileManager> Files() { return Tovera::FileManager::GetFileMgr(); }

    SessionRun s;
    std::shared_ptr<FakeVerifyModel> model;
    // Read when a model is made, so a test must set it before the login that reaches the verify
    // code. A later change does not touch a model that already exists.
    int verdict = Tovera::IVerifyCodeModel::STATE_VERIFY_FAILED;
};

} // namespace

TEST(NetCompCodeTest, LoginCodesBecomeTheirConnectRecord)
{
    struct Case {
        std::string lc;
        std::uint32_t loginType;
        std::string userName; // the 32 bytes before the final zero
    };
    std::string ascending;
    std::string tens;
    for (int i = 0; i < 32; ++i) {
        // The values run 0, 8, 16 up to 248. They include a zero byte and bytes above 127, which
        // would show a decoder that stops at a zero or mishandles signed characters.
        ascending.push_back(static_cast<char>(i * 8));
        tens += "0A";
    }
    // The two leading digits choose the login type: 04 and 02 give their own number, 01 gives 99,
    // and a kind that cannot be read as a number gives 0 while the rest is still decoded.
    const Case cases[] = {
        {"01" + Hex(ascending), 99, ascending},
        {"04" + Hex(ascending), 4, ascending},
        {"02" + tens, 2, std::string(32, '\x0A')},
        {"xx" + Hex(ascending), 0, ascending}, // a kind that is no number
    };
    for (const Case& c : cases) {
        const Qv2::ConnectParameters p = NetComp::ConvertToConnectParamFromFBLc(c.lc);
        EXPECT_EQ(p.loginType, c.loginType) << c.lc;
        // The length is asserted before the parts are compared, because the index 32 below is
        // valid only in a name of 33 bytes.
        ASSERT_EQ(p.userName.size(), 33u) << c.lc;
        EXPECT_EQ(p.userName.substr(0, 32), c.userName) << c.lc;
        EXPECT_EQ(p.userName[32], '\0');
        EXPECT_EQ(p.password, "");
        EXPECT_EQ(p.gameId, -3);
        EXPECT_EQ(p.port, 0);
        EXPECT_EQ(p.reconnectInterval, 0u);
        EXPECT_EQ(p.checkKey, 0u);
    }
    // A short code is never read past its end.
    EXPECT_EQ(NetComp::ConvertToConnectParamFromFBLc("04AB").userName.size(), 33u);
}

TEST_F(NetCompTest, TransferRequestCarriesTheLoginAndTheDevice)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    s.device->version = "12345678901234567890";   // cut to 15 characters
    s.device->deviceId = "DEVICE-0123456789-ABC"; // cut to 18
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    std::uint8_t bytes[QvLegacy::LOGIN_TRANSFER_REQUEST::kSize];
    s.net->GetTransferRequest().WriteTo(bytes);
    const std::vector<std::uint8_t> request(bytes, bytes + sizeof(bytes));
    // The fields are checked at their byte offsets in the packet, lowest byte first, since this
    // layout is what the server reads. The account login is type 1 here.
    EXPECT_EQ(PlatformTest::GetU32(request, 0), 1u);
    EXPECT_EQ(request[72] | (request[73] << 8), 7);
    EXPECT_EQ(request[74] | (request[75] << 8), 0x0421);
    EXPECT_EQ(request[76], 0);
    // The field is 16 bytes long: 15 characters of the version and a closing zero. The length
    // given to std::string makes that zero part of the comparison; without it the literal would
    // end before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request[77]), 16), std::string("123456789012345\0", 16));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request[93]), 19), std::string("DEVICE-0123456789-\0", 19));
    // Bytes 4 to 71 are where the verify ticket goes: one byte of result, 64 of ticket and 3 of
    // tail. Without a verification they must stay zero.
    EXPECT_TRUE(std::all_of(request.begin() + 4, request.begin() + 72, [](std::uint8_t b) { return b == 0; }));

    const Qv2::ConnectParameters p = s.net->GetConnectParametersForTest();
    EXPECT_EQ(p.userName, "alice");
    EXPECT_EQ(p.server.ToString(), "127.0.0.1");
    EXPECT_EQ(p.initGameName, "Mahjong");
    EXPECT_EQ(p.gameId, 7);
    EXPECT_EQ(p.userClientType, 0x421u);
    EXPECT_EQ(p.reconnectInterval, 10u);
    // Zero retries go with the interval of 10 checked above.
    EXPECT_EQ(p.reconnectRetries, 0u);
    EXPECT_EQ(p.loginType, 1u);
}

TEST_F(NetCompTest, StartersOnlyActInTheirStates)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    // A valid code in the idle state does nothing; an empty one fails anywhere.
    ASSERT_TRUE(s.Lua("net:StartLoginByLc('04" + std::string(64, 'A') + "')"));
    // Frames must run before the state is read, because a login that had been started by mistake
    // might show only in a later frame.
    s.Frames(2);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
    ASSERT_TRUE(s.Lua("net:StartLoginByLc('')"));
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed guest bind failed"));
}

TEST_F(NetCompTest, ABadPortSettingIsTheCallersErrorOrAConnectFailure)
{
    // The largest port number is 65535. The setting is made before Start and is still used there,
    // although Start is given a port as well.
    s.settings["loginPort"] = "70000";
    s.Start(PlatformTest::UnusedLoopbackPort());
    // The pcall turns the error raised by the call into a value the script can log, which proves
    // that the caller gets it directly.
    ASSERT_TRUE(s.Lua("local ok = pcall(function() net:StartLoginByAccount('a', 'b', '0') end) "
                      "TestLog('account ' .. tostring(ok))"));
    EXPECT_TRUE(s.Logged("lua account false"));
    s.Frames(2);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);

    // From the guest state the failure stays inside the frame and is reported.
    ASSERT_TRUE(s.Lua("net:StartGuestLogin(false)"));
    // The login now starts from the device's answer inside a frame, where no script call is
    // waiting to receive an error. It has to reach the scripts through OnConnectFailed instead.
    s.device->guestCode = "04" + std::string(64, 'B');
    s.device->guestAnswered = true;
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed loginPort setting is not a port number"));
}

TEST_F(NetCompTest, ThirdRefusalFetchesAPictureAndAFailedCodeCountsAsRefusal)
{
    PlatformTest::AccountLoginOptions options;
    options.permission = 22;
    PlatformServers platform(options);
    s.Start(platform.account.Port());
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; }));
        ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
        // The wait to leave idle belongs to the loop: without it the idle check of the next pass
        // could succeed before this attempt had begun, and attempts would be lost from the count.
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() != Tovera::STATE_IDLE; }));
    }
    const std::string picture = "lua OnAccessDenied 22 true " + s.run.writable + "verifyCode.png";
    ASSERT_TRUE(s.FramesUntil(picture));
    // The first two refusals carry false; the third is reported with true and the path of the
    // picture.
    EXPECT_EQ(s.Count("lua OnAccessDenied 22 false"), 2u);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->pictures, 1);
    ASSERT_EQ(model->servers.size(), 2u);
    EXPECT_EQ(model->servers[1].address, "127.0.0.2");
    EXPECT_EQ(model->servers[1].port, 9100);
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_VERIFY_CODE_INPUT; }));

    // A code of letters is the caller's error and sends nothing.
    s.run.log->Clear();
    // Letters raise an error in the call itself. The session stays in the input state, so the user
    // can enter another code for the same picture.
    ASSERT_TRUE(s.Lua("local ok = pcall(function() net:StartLoginByAccount('alice', 'pw', 'abc') end) "
                      "TestLog('letters ' .. tostring(ok))"));
    EXPECT_TRUE(s.Logged("lua letters false"));
    s.Frames(2);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_VERIFY_CODE_INPUT);
    EXPECT_TRUE(model->requests.empty());

    // A failed code is refusal 29; past the third, a new picture comes at once.
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '1234')"));
    // Keeps the first model alive after the component has replaced it, so that its requests can
    // still be read and the change of model can be noticed.
    auto first = model;
    ASSERT_TRUE(s.FramesUntil([&] { return model != first; }));
    EXPECT_EQ(first->requests, std::vector<std::string>{"alice 1234"});
    ASSERT_TRUE(s.FramesUntil("lua OnAccessDenied 29 true " + s.run.writable + "verifyCode.png"));
    // The refusals before the failed code have already used up the reports without a picture, so
    // this one must not appear with false.
    EXPECT_FALSE(s.Logged("lua OnAccessDenied 29 false"));
}

TEST_F(NetCompTest, PassedVerificationCarriesItsTicketIntoEveryLaterLogin)
{
    // Must come before the login, since the factory copies the verdict into the model when it
    // makes it.
    verdict = Tovera::IVerifyCodeModel::STATE_VERIFY_PASSED;
    PlatformTest::AccountLoginOptions options;
    options.permission = 34; // straight to the verify code
    PlatformServers refusing(options);
    s.Start(refusing.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_VERIFY_CODE_INPUT; }));
    EXPECT_TRUE(s.Logged("lua OnAccessDenied 34 true " + s.run.writable + "verifyCode.png"));
    EXPECT_FALSE(s.Logged("lua OnAccessDenied 34 false"));
    // A negative number is still a number: "-5" is accepted and reaches the model as -5, unlike
    // the letters in the test above.
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '-5')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_ACCOUNT_LOGIN_L1; }));
    EXPECT_EQ(model->requests, std::vector<std::string>{"alice -5"});
    // The check key comes from the model's GetCheckKey and replaces the 0 that a decoded login
    // code starts with.
    EXPECT_EQ(s.net->GetConnectParametersForTest().checkKey, 0xC0DEu);

    // Refused again (reason 34 each time), then idle: the next login still sends the ticket.
    ASSERT_TRUE(refusing.account.WaitForConnections(2, 10000));
    std::uint8_t bytes[QvLegacy::LOGIN_TRANSFER_REQUEST::kSize];
    s.net->GetTransferRequest().WriteTo(bytes);
    EXPECT_EQ(bytes[4], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 5), 64), std::string(64, 'T'));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 69), 3), "xyz");
}

TEST_F(NetCompTest, CallbackTableNeedsAllEightFunctions)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    // The empty code is used as a probe, since it makes the component call OnConnectFailed. The
    // copied table still has that function, so silence shows that the table was refused as a
    // whole, not just its missing entry. The table in place before is not called either.
    ASSERT_TRUE(s.Lua("local t = {} for k, v in pairs(SessionCallbacks) do t[k] = v end "
                      "t.OnAppleLoginError = nil net:RegisterCallback(t) net:StartLoginByLc('')"));
    s.Frames(3);
    EXPECT_FALSE(s.Logged("lua OnConnectFailed guest bind failed")) << "an incomplete table is not kept";
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
    ASSERT_TRUE(s.Lua("net:RegisterCallback(SessionCallbacks) net:StartLoginByLc('')"));
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed guest bind failed"));
}

TEST_F(NetCompTest, ReadOutsWithoutASession)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    // The booleans pass through tostring because table.concat takes only strings and numbers. The
    // status is counted with pairs because # would not see its named fields.
    ASSERT_TRUE(s.Lua(R"(
        local status = net:GetUserStatus()
        local n = 0
        for _ in pairs(status) do n = n + 1 end
        TestLog(table.concat({net:GetMoney(nil), net:GetMoney(3), net:GetNetworkQuality(), net:GetDisconnectReason(),
            net:GetAccountId(), net:GetVIP(), tostring(net:IsAlias()), net:GetCheckKey(), '[' .. net:GetNickname() .. ']',
            n, #net:GetAllThemeInfo(), #net:GetFBFriendsForLua(), tostring(net:IsNetworkConnected())}, ' '))
        net:ReqLcCode(function() TestLog('never') end)
        net:FindThemes(function() TestLog('never') end)
    )"));
    // In the order of the script: money for nil and for type 3, network quality 2, disconnect
    // reason -1, account id, VIP, alias, check key, an empty nickname, then no status fields,
    // themes or friends, and a network that is connected. Without a session the getters give these
    // values instead of raising an error.
    EXPECT_TRUE(s.Logged("lua 0 0 2 -1 0 0 false 0 [] 0 0 0 true"));
    EXPECT_EQ(s.net->GetAccountIdForJava(), 0u);
    EXPECT_FALSE(s.net->GetSessionFactsForJava().hasSession);
}

TEST_F(NetCompTest, ReadOutsOfALoggedInSession)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    ASSERT_TRUE(s.Lua(R"(
        local st = net:GetUserStatus()
        TestLog(table.concat({net:GetMoney(nil), net:GetMoney(2), net:GetNickname(), net:GetVIP(),
            tostring(st.verified), st.bonusPoints, st.depositTimes, st.depositRepayPoints, tostring(st.monthlyFeed),
            st.monthlyFeedExpires, st.vipLevel, tostring(st.isMute), st.muteDeadline, net:GetDisconnectReason()}, '|'))
        local ok = pcall(function() net:GetMoney('x') end)
        TestLog('text type ' .. tostring(ok))
    )"));
    // The 500 is the money for nil and the 40 that for type 2. GetVIP gives 3 while vipLevel in
    // the status gives 5, so the two come from different values and one cannot stand in for the
    // other. The -1 at the end means that there has been no disconnect.
    EXPECT_TRUE(s.Logged("lua 500|40|Alice|3|true|7|2|9|false|2026-03-04 00:00:00|5|false|2026-05-06 00:00:00|-1"))
        << ::testing::PrintToString(s.LuaLines());
    // A type given as text is an error to the caller, whereas nil is allowed and gives an amount.
    EXPECT_TRUE(s.Logged("lua text type false"));
    const auto facts = s.net->GetSessionFactsForJava();
    EXPECT_TRUE(facts.hasSession);
    EXPECT_EQ(facts.accountId, 1001u);
    EXPECT_EQ(facts.nickname, "Alice");
}

TEST_F(NetCompTest, LoginCodeWaitersShareOneQuery)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    // The session asks for a code of its own after the login. Until that query is answered, the
    // waiters below would join it and the count of packets would be one too low.
    ASSERT_TRUE(s.FramesUntil([&] { return platform.base.CountReceived(0x28) == 1 && !s.JavaCalls().empty(); }));

    std::vector<std::string> order;
    s.net->QueryLcEncode([&](const std::string& lc) {
        order.push_back("first " + lc);
        // Added while the waiters run: called in this run with the same code.
        s.net->QueryLcEncode([&](const std::string& again) { order.push_back("added " + again); });
    });
    s.net->QueryLcEncode([&](const std::string& lc) { order.push_back("second " + lc); });
    ASSERT_TRUE(s.Lua("net:ReqLcCode(function(code) TestLog('lua ' .. code) end)"));
    // Three entries are expected from two calls made here, because the first waiter adds another
    // while it runs. The list of waiters must therefore stand being extended during the run.
    ASSERT_TRUE(s.FramesUntil([&] { return order.size() == 3; }));
    // The waiter added during the run is called after those that were already waiting, not
    // straight after the one that added it.
    EXPECT_EQ(order, (std::vector<std::string>{"first 0412345678", "second 0412345678", "added 0412345678"}));
    EXPECT_TRUE(s.Logged("lua lua 0412345678"));
    // One packet for the session's own query and one shared by the C++ waiters and the script.
    EXPECT_EQ(platform.base.CountReceived(0x28), 2u);

    // The run is over: a new query goes out, an empty function included.
    s.net->QueryLcEncode(nullptr);
    ASSERT_TRUE(platform.base.WaitForPacket(0x28, 10000) &&
                s.FramesUntil([&] { return platform.base.CountReceived(0x28) == 3; }));
}

TEST_F(NetCompTest, SessionRepliesDoNotWaitForTheComponentManager)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    ASSERT_TRUE(s.FramesUntil([&] { return platform.base.CountReceived(0x28) == 1 && !s.JavaCalls().empty(); }));
    std::shared_ptr<Tovera::CompMgr> comps = Tovera::Baal::GetInstance()->GetCompMgr();
    // Looked up before the scene change, so that the hook can read the queue without asking the
    // component manager, whose lock is then held.
    auto queue = std::dynamic_pointer_cast<Tovera::TaskQueue>(comps->GetComp(Tovera::COMP_ID_TASK_QUEUE));
    ASSERT_TRUE(queue);

    // The main thread holds the component manager's lock, as it does while it
    // stops the components or changes to scene 2 and waits for the session's
    // threads: the session's replies must still be handed over.
    bool handedOver = false;
    std::string code;
    // The hook runs inside the scene change, on the thread that holds the lock. It starts two
    // queries and then waits without running frames, so the replies must reach the queue through
    // the session's threads alone.
    s.device->whileSceneStarts = [&] {
        const std::size_t before = queue->GetTaskCount();
        s.net->QueryLcEncode([&](const std::string& lc) { code = lc; });
        ASSERT_TRUE(s.Lua("net:FindThemes(function(t) TestLog('themes ' .. #t) end)"));
        // The code query and the theme query give one task each, hence two more than before. A
        // session thread that needed the manager's lock would block, and the wait would run out.
        handedOver = TestSupport::Eventually([&] { return queue->GetTaskCount() >= before + 2; }, 10000);
    };
    // The new scene is 3 because scene 2 would end the login, and the session has to stay for its
    // replies to arrive.
    comps->NotifyOnChangeSceneStart(Tovera::COMP_ID_DEVICE_UTILITY, 1, 3);
    // The hook refers to local variables of this test, so it must not stay set.
    s.device->whileSceneStarts = nullptr;
    EXPECT_TRUE(handedOver) << "a session thread waited for the component manager";
    // The replies have only been queued so far; the frames run the tasks that call the script and
    // fill in the code.
    ASSERT_TRUE(s.FramesUntil("lua themes 1"));
    EXPECT_EQ(code, "0412345678");
}

TEST_F(NetCompTest, ASessionKeptByAServiceClientStillReportsToItsListener)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    // Another component keeps a service client, and through it the session.
    std::shared_ptr<Qv2::IServiceClientForUser> kept =
        s.net->GetUserClient()->CreateServiceClient(Qv2::SERVICE_TYPE_FINANCE);
    s.net->OnChangeSceneStart(1, 2);
    s.net->OnChangeSceneComplete(2);
    // The component has let go of its client at this point, and the kept service client is what
    // still holds the session.
    EXPECT_EQ(s.net->GetUserClient(), nullptr);
    // The session's disconnect report comes after the component let it go,
    // and reaches a listener that is still there (and abandoned).
    ASSERT_TRUE(platform.base.WaitForPacket(0x15, 10000));
    // Released only after the base server has read the 0x15 packet, so the session outlives the
    // component's hold until then. The frames that follow would run a report that had been queued.
    kept.reset();
    s.Frames(3);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
    const auto calls = s.JavaCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("OnDisconnected")), 0) << "an abandoned report acted";
}

TEST_F(NetCompTest, LuaErrorsInCallbacksAreTracedAndTheLoginGoesOn)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    // Replaces one function in the table that is already registered, so the error comes from a
    // callback in the middle of a normal login.
    ASSERT_TRUE(s.Lua("function SessionCallbacks:OnConnected() error('script broke') end"));
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    bool traced = false;
    for (const std::string& line : s.Trace()) {
        // The flag stays set once a line matches; the error is expected somewhere in the trace,
        // not in a certain line.
        traced = traced || line.find("script broke") != std::string::npos;
    }
    EXPECT_TRUE(traced);
    EXPECT_TRUE(s.Logged("lua module connected")) << "the actions after the failed call still ran";
}

TEST_F(NetCompTest, SceneTwoEndsTheLoginAndItsWaiters)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    bool called = false;
    // This waiter is still open when the scene changes, and the login's end must drop it without
    // calling it.
    s.net->QueryLcEncode([&](const std::string&) { called = true; });
    s.net->OnChangeSceneStart(1, 2);
    s.Frames(1);
    // Starting the change stops the session, but it returns to idle only after
    // OnChangeSceneComplete.
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_STOPPED);
    s.net->OnChangeSceneComplete(2);
    EXPECT_EQ(s.net->GetUserClient(), nullptr);
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; }));
    // Leaves time for a late reply, which would otherwise be missed by a check made straight away.
    s.Frames(20);
    EXPECT_FALSE(called);

    // A LINE result that arrives now finds no LINE login and starts nothing.
    s.net->OnLineLoginResult(true, "token", "");
    s.Frames(3);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);
}

TEST_F(NetCompTest, SavedPasswordIsProtectedAndOlderFormsMigrate)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    ASSERT_TRUE(s.Lua(std::string("net:SaveAccountAndPassward('alice', '") + kPassword + "')"));
    auto files = Files();
    EXPECT_EQ(files->LoadGameData("LOGIN_ACCOUNT"), "alice");
    const std::string stored = files->LoadGameData("LOGIN_PASSWORD");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(kPassword), std::string::npos);
    // The first eight Base64 characters stand for the first six bytes of the password. Looking for
    // this part finds plain Base64 even if something else follows it.
    EXPECT_EQ(stored.find(Nodrik::Base64Encode(kPassword, 12).substr(0, 8)), std::string::npos);
    EXPECT_EQ(files->LoadGameData("Base64Encode"), "");
    ASSERT_TRUE(s.Lua("local i = net:GetLastLoginInfo() TestLog('saved ' .. i.account .. ' ' .. #i.password)"));
    EXPECT_TRUE(s.Logged("lua saved alice 12"));

    // The older form: Base64 text marked as such, rewritten on first read.
    files->SaveGameData("LOGIN_PASSWORD", Nodrik::Base64Encode("old-secret", 10));
    // The mark tells the reader that the stored text is Base64 and not the protected form.
    files->SaveGameData("Base64Encode", "true");
    ASSERT_TRUE(s.Lua("local i = net:GetLastLoginInfo() TestLog('old ' .. (i.password == 'old-secret' and 'ok' or "
                      "'bad'))"));
    EXPECT_TRUE(s.Logged("lua old ok"));
    // The mark has to go together with the rewrite. If it stayed, the next read would take the
    // protected text for Base64.
    EXPECT_EQ(files->LoadGameData("Base64Encode"), "");
    std::string back;
    // Opening the stored text with the KeyStore proves that it was really rewritten and not merely
    // returned in the right form.
    ASSERT_TRUE(Engine::KeyStore::GetInstance().Unprotect(files->LoadGameData("LOGIN_PASSWORD"), back));
    EXPECT_EQ(back, "old-secret");

    // A stored form this installation cannot open gives an empty password.
    files->SaveGameData("LOGIN_PASSWORD", "AQIDBAUG");
    // The brackets make an empty password visible in the log, and the script must get it without
    // an error being raised.
    ASSERT_TRUE(s.Lua("TestLog('broken [' .. net:GetLastLoginInfo().password .. ']')"));
    EXPECT_TRUE(s.Logged("lua broken []"));
}

TEST_F(NetCompTest, AutoLoginPicksTheSavedRoad)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    auto files = Files();
    files->SaveGameData("LAST_LOGIN_TYPE", "ludrava");
    // The saved type alone makes this true, even though no account is stored yet; the automatic
    // login finds that out below.
    EXPECT_TRUE(s.net->IsDirectLogin());
    ASSERT_TRUE(s.Lua("net:StartAutoLogin(false)")); // nothing saved: the type is forgotten
    EXPECT_EQ(files->LoadGameData("LAST_LOGIN_TYPE"), "");
    EXPECT_FALSE(s.net->IsDirectLogin());
    s.Frames(2);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_IDLE);

    files->SaveGameData("LAST_LOGIN_TYPE", "guest");
    // The argument reaches the device: true gives "guest-request web", while false in the guest
    // test of NetCompLoginTest gives "guest-request".
    ASSERT_TRUE(s.Lua("net:StartAutoLogin(true)"));
    EXPECT_TRUE(s.Logged("guest-request web"));
    s.Frames(1);
    EXPECT_EQ(s.net->GetState(), Tovera::STATE_GUEST_LOGIN);
    EXPECT_FALSE(s.net->IsDirectLogin()) << "only in the idle state";

    files->SaveGameData("LAST_LOGIN_TYPE", "line");
    ASSERT_TRUE(s.Lua("net:ClearLastLoginType()"));
    EXPECT_EQ(files->LoadGameData("LAST_LOGIN_TYPE"), "");
}

TEST_F(NetCompTest, SavedLoginSurvivesARestart)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua(std::string("net:SaveAccountAndPassward('alice', '") + kPassword + "')"));
    // Written by hand because no login has run yet in this test, and the automatic login needs the
    // type as well as the account.
    Files()->SaveGameData("LAST_LOGIN_TYPE", "ludrava");

    // What was saved has to come back from storage, since the login after the restart is given
    // neither name nor password.
    s.Restart(platform.account.Port());
    ASSERT_TRUE(s.net->IsDirectLogin());
    ASSERT_TRUE(s.Lua("net:StartAutoLogin(false)"));
    ASSERT_TRUE(s.FramesUntil("lua OnConnected"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
    PlatformTest::Packet login;
    ASSERT_TRUE(platform.account.WaitForPacket(1, 10000, &login));
    PlatformTest::LoginRecord record;
    ASSERT_TRUE(PlatformTest::LoginRecord::Parse(login.payload, record));
    EXPECT_EQ(record.UserName(), "alice");
    // The server's record shows that the protected password was opened correctly, and the loop
    // below that it did not appear in the trace on the way.
    EXPECT_EQ(record.Password(), kPassword);
    for (const std::string& line : s.Trace()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(NetCompTest, SocialRoadsWithoutTheJavaSideReportTheirErrors)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    struct Case {
        const char* start;
        const char* reported;
        std::uint32_t loginType;
    };
    // The reported lines are compared exactly and differ by road: Facebook writes "call" in lower
    // case, and WeChat's line has no flag at the end.
    const Case cases[] = {
        {"net:StartLoginByFB()", "lua OnFacebookLoginError call Func Error false", 1},
        {"net:StartLineLogin()", "lua OnLineLoginError Call Func Error false", 4},
        {"net:StartWeChatLogin()", "lua OnWeChatLoginError Call Func Error", 5},
        {"net:StartAppleLogin()", "lua OnAppleLoginError Call Func Error false", 6},
    };
    for (const Case& c : cases) {
        // The error of the road before has to be finished first, since a login starts from the
        // idle state.
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; })) << c.start;
        ASSERT_TRUE(s.Lua(c.start));
        EXPECT_EQ(s.net->GetLoginType(), c.loginType) << c.start;
        ASSERT_TRUE(s.FramesUntil(c.reported)) << c.start;
    }

    // The backup login of the last road, with no account kept for it.
    Files()->SaveGameData("LAST_LOGIN_TYPE", "line");
    ASSERT_TRUE(s.Lua("net:StartBackupLogin()"));
    // The two spaces are meant: the error text between them is empty. The true at the end sets
    // this backup login apart from the direct ones in the table, which report false.
    ASSERT_TRUE(s.FramesUntil("lua OnLineLoginError  true"));
    EXPECT_EQ(s.net->GetLoginType(), 4u);
}

TEST_F(NetCompTest, LaunchUrlIsHandedOverOnceAndAFailingWaiterDoesNotBlockLaterQueries)
{
    PlatformServers platform;
    s.Start(platform.account.Port());
    // Set before the first login. The URL is handed to the scripts when a login succeeds, so it
    // has to wait here until then.
    Tovera::Baal::GetInstance()->SetSchemesData("orvantix://open?room=7");
    ASSERT_TRUE(s.Lua("function LaunchAppFromURL(url) TestLog('launch ' .. url) end"));
    for (int login = 0; login < 2; ++login) {
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; }));
        ASSERT_TRUE(s.Lua("net:StartLoginByAccount('alice', 'pw', '0')"));
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->IsConnected(); }));
        if (login == 0) {
            // Waits for the session's own code query to be answered, so that the failing waiter
            // below gets a query of its own.
            ASSERT_TRUE(s.FramesUntil([&] { return !s.JavaCalls().empty(); }));
            ASSERT_TRUE(s.Lua("net:ReqLcCode(function() error('waiter broke') end)"));
            bool failed = false;
            ASSERT_TRUE(s.FramesUntil([&] {
                for (const std::string& line : s.Trace()) {
                    failed = failed || line.find("waiter broke") != std::string::npos;
                }
                return failed;
            }));
            // If the error had left the earlier query marked as still running, this waiter would
            // join it and would not be called.
            ASSERT_TRUE(s.Lua("net:ReqLcCode(function(c) TestLog('after ' .. c) end)"));
            ASSERT_TRUE(s.FramesUntil("lua after 0412345678"));
            // The session's own query, the one whose waiter failed and the one after it.
            EXPECT_EQ(platform.base.CountReceived(0x28), 3u);
            // Scene 2 ends the first login, so that the second pass can start from idle and show
            // that the URL is not handed over again.
            s.net->OnChangeSceneStart(1, 2);
            s.net->OnChangeSceneComplete(2);
        }
    }
    EXPECT_EQ(s.Count("lua launch orvantix://open?room=7"), 1u);
    EXPECT_EQ(Tovera::Baal::GetInstance()->GetSchemesData(), "");
}

TEST_F(NetCompTest, FacebookFriendsInvitesAndWallPostsReachTheirTables)
{
    s.Start(PlatformTest::UnusedLoopbackPort());
    ASSERT_TRUE(s.Lua(R"(
        Friends = {}
        function Friends:OnFBGetFriendsResult(n) TestLog('friends ' .. n) end
        function Friends:OnFBInviteFriendsResult(n) TestLog('invited ' .. n) end
        net:FBFriendsCallback(Friends)
        net:StartLoginByFB()
    )"));
    ASSERT_TRUE(s.FramesUntil("lua OnFacebookLoginError call Func Error false"));

    // Results may come on any thread; the list and Lua are touched on the main thread.
    std::thread java([] {
        // Three names but two pictures: the list stops at the shorter one, so Cy is left out and
        // the script hears 2.
        Tovera::FacebookCross::DeliverFriendsResult({"Ann", "Bo", "Cy"}, {"pa", "pb"});
        Tovera::FacebookCross::DeliverInviteResult(3);
    });
    java.join();
    // The invite result was delivered after the friends, so once it has been heard the friends
    // line can be checked without another wait.
    ASSERT_TRUE(s.FramesUntil("lua invited 3"));
    EXPECT_TRUE(s.Logged("lua friends 2"));
    ASSERT_TRUE(s.Lua("local f = net:GetFBFriendsForLua() TestLog('list ' .. #f .. ' ' .. f[2].name .. ' ' .. "
                      "f[2].picUrl)"));
    EXPECT_TRUE(s.Logged("lua list 2 Bo pb"));

    // A post without a result function answers to the last table that had one.
    ASSERT_TRUE(s.Lua(R"(
        Wall = {}
        function Wall:OnFBPostWallResult(ok) TestLog('posted ' .. tostring(ok)) end
        net:PostToFBWallWithCb(Wall, '1', '2', '3', '4', '5')
        net:PostToFBWallWithCb({}, '1', '2', '3', '4', '5')
        net:SendFBInviteFriends({})
    )"));
    // Both posts have been made by now. The second table has no result function, so it must not
    // take the place of Wall.
    std::thread post([] { Tovera::FacebookCross::DeliverPostResult(true); });
    post.join();
    ASSERT_TRUE(s.FramesUntil("lua posted true"));
    // An entry that is a table and not text is the caller's error, while the empty list above was
    // accepted.
    ASSERT_TRUE(s.Lua("local ok = pcall(function() net:SendFBInviteFriends({'a', {}}) end) TestLog('bad ' .. "
                      "tostring(ok))"));
    EXPECT_TRUE(s.Logged("lua bad false"));

    // After another road the friends list is not handed out.
    ASSERT_TRUE(s.Lua("net:StartLineLogin()"));
    // The list still holds the friends from the Facebook login, but the getter gives an empty one
    // once the login type is another.
    ASSERT_TRUE(s.Lua("TestLog('after line ' .. #net:GetFBFriendsForLua())"));
    EXPECT_TRUE(s.Logged("lua after line 0"));
}
