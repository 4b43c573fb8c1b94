// A platform session end to end against the test server: the login hop, the transfer,
// registration, base commands, a game each way, logout, remote close and the faults.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Nodrik/Exception.h"
#include "Nodrik/ThreadPool.h"
#include "PlatformServer/SessionServer.h"
#include "Qv2/UserClient.h"
#include "TestSupport/Eventually.h"
#include "TestSupport/StepUntil.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/UserClientImpl.h"
#include "support/SessionFixture.h"

using namespace Qv2;
using PlatformTest::Bytes;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;
using TestSupport::Eventually;

TEST(UserClientTest, SessionLogsInListsThemesPlaysOneGameAndLogsOut)
{
    std::atomic<bool> joinOk{false}, leaveOk{false}, gameCommandOk{false};
    Session s(BaseServer([&](Peer& peer) {
        Packet p;
        // Theme list in three parts; an older sequence's part arriving meanwhile is dropped.
        if (!peer.ReadType(0x11, p)) return;
        peer.Send(0x11, PlatformTest::ThemeListPart(7, false, {{"Mahjong", 3}}));
        peer.Send(0x11, PlatformTest::ThemeListPart(6, true, {{"Old", 1}}));
        peer.Send(0x11, PlatformTest::ThemeListPart(7, false, {{"Poker", 4}}));
        peer.Send(0x11, PlatformTest::ThemeListPart(7, true, {{"Go", 5}}));
        // Join by theme name: [string name][u8 country][u8 phase][u32 number].
        if (!peer.ReadType(0x12, p)) return;
        Bytes join;
        PlatformTest::PutString(join, "Mahjong");
        PlatformTest::PutU8(join, 1);
        PlatformTest::PutU8(join, 2);
        PlatformTest::PutU32(join, 345);
        joinOk = p.payload == join;
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 2, 123456, "Mahjong", "Mahjong!"));
        // One game command each way.
        if (!peer.ReadType(0x88, p)) return;
        gameCommandOk = p.payload == PlatformTest::Envelope(2, 0x20, Payload({5, 0, 0, 0}));
        peer.Send(0x80, PlatformTest::Envelope(2, 0x31, Payload({9, 8})));
        // Leave: [u32 game index][u8 reason 62], answered by the permit.
        if (!peer.ReadType(0x13, p)) return;
        leaveOk = p.payload == Payload({2, 0, 0, 0, 62});
        peer.Send(0x13, PlatformTest::PermitLeavePayload(false, 2, "Mahjong"));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    EXPECT_EQ(s.app.ThreadOf("OnConnected"), kSocketThread);
    EXPECT_TRUE(s.session->IsConnected());

    Packet registration;
    ASSERT_TRUE(s.baseServer.WaitForPacket(0x16, 1000, &registration));
    Bytes expected;
    PlatformTest::PutString(expected, "Mahjong");
    PlatformTest::PutU16(expected, 12);
    PlatformTest::PutU16(expected, 0x0421);
    PlatformTest::PutU8(expected, 1);
    EXPECT_EQ(registration.payload, expected);

    EXPECT_EQ(s.session->GetUserName(), "alice");
    EXPECT_EQ(s.session->GetNickname(), L"Alice");
    EXPECT_EQ(s.session->GetAccountId(), 1001u);
    EXPECT_EQ(s.session->GetMoney(CURRENCY_TYPE_MONEY), 500);
    EXPECT_EQ(s.session->GetDiamond(), 40);
    EXPECT_TRUE(s.session->IsCurrency("DIA"));
    EXPECT_EQ(s.session->GetVIP(), 3u);
    EXPECT_EQ(s.session->GetCurrencyMode(), 1u);
    EXPECT_EQ(s.session->GetUserStatus().vipLevel, 5u);
    EXPECT_EQ(s.session->GetConnectParameters().password, "");
    EXPECT_EQ(s.session->GetConnectParameters().userName, "alice");

    s.session->FindThemes("Mahjong");
    ASSERT_TRUE(s.app.WaitFor("OnFoundThemes"));
    EXPECT_EQ(s.app.ThreadOf("OnFoundThemes"), kSocketThread);
    const auto themes = s.app.Themes();
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes[0].themeName, "Mahjong");
    EXPECT_EQ(themes[1].themeName, "Poker");
    EXPECT_EQ(themes[2].themeName, "Go");
    EXPECT_EQ(themes[2].numPlayers, 5u);
    EXPECT_EQ(themes[2].themeTitle, L"Go title");

    GameRecorder gameApp;
    auto game = s.session->CreateGameClient(&gameApp);
    game->Join("Mahjong", ReleaseVersion{1, 2, 345});
    ASSERT_TRUE(gameApp.WaitFor("OnJoined"));
    EXPECT_EQ(gameApp.ThreadOf("OnJoined"), kWorkerThread);
    EXPECT_TRUE(joinOk);
    EXPECT_TRUE(game->IsJoined());
    EXPECT_EQ(game->GetGameIndex(), 2u);
    EXPECT_EQ(game->GetGameId(), 12);
    EXPECT_EQ(game->GetThemeTitle(), L"Mahjong!");
    EXPECT_EQ(game->GetParent(), s.session);

    Bytes tooLarge(IGameClient::kMaxCommandContent + 1, 0);
    EXPECT_THROW(game->SendCommand(Command::FromBytes(0x20, tooLarge.data(), uint32_t(tooLarge.size()))),
                 Nodrik::Exception);
    game->SendCommand(Command(0x20, uint32_t(5)));
    ASSERT_TRUE(gameApp.WaitFor("OnCommand"));
    EXPECT_EQ(gameApp.ThreadOf("OnCommand"), kWorkerThread);
    EXPECT_TRUE(gameCommandOk);
    const auto received = gameApp.Commands();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].GetType(), 0x31);
    EXPECT_EQ(received[0].GetContentLength(), 2u);

    game->Leave();
    ASSERT_TRUE(gameApp.WaitFor("OnLeft"));
    EXPECT_EQ(gameApp.ThreadOf("OnLeft"), kWorkerThread);
    EXPECT_TRUE(leaveOk);
    EXPECT_EQ(game->GetLeaveReason(), 0u);
    game->Leave();
    EXPECT_TRUE(s.trace.Contains("WARNING: Leave - State is not JOINED, call Leave() twice."));

    s.session->Disconnect();
    ASSERT_TRUE(s.app.WaitFor("OnDisconnected"));
    EXPECT_EQ(s.app.ThreadOf("OnDisconnected"), kWorkerThread);
    EXPECT_TRUE(s.baseServer.WaitForPacket(0x15, 5000));
    EXPECT_EQ(s.session->GetDisconnectReason(), 24u);
    EXPECT_TRUE(Eventually([&] { return s.session->CanDelete(); }));
    s.session->Disconnect();
    EXPECT_TRUE(s.trace.Contains("INFO: Disconnect - Already disconnected"));
    EXPECT_EQ(s.app.Count("OnAccessDenied"), 0u);
    EXPECT_FALSE(s.trace.ContainsFragment(kPassword));
}

TEST(UserClientTest, RemoteCloseEndsTheSessionAndTheJoinedGame)
{
    struct Case {
        bool reset;
        UserDisconnectReason reason;
    };
    for (const Case c : {Case{false, 5}, Case{true, 6}}) {
        SCOPED_TRACE(c.reset ? "reset" : "close");
        Session s(BaseServer([&](Peer& peer) {
            Packet p;
            if (!peer.ReadType(0x12, p)) return;
            peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 0, 50001, "Mahjong", "M"));
            if (!peer.ReadType(0x88, p)) return;
            c.reset ? peer.Reset() : peer.Close();
        }));
        s.Connect();
        ASSERT_TRUE(s.app.WaitFor("OnConnected"));
        GameRecorder gameApp;
        auto game = s.session->CreateGameClient(&gameApp);
        game->Join("Mahjong", ReleaseVersion{});
        ASSERT_TRUE(gameApp.WaitFor("OnJoined"));
        game->SendCommand(Command(0x20, uint8_t(1)));

        ASSERT_TRUE(gameApp.WaitFor("OnLeft"));
        EXPECT_EQ(gameApp.ThreadOf("OnLeft"), kSocketThread);
        EXPECT_EQ(game->GetLeaveReason(), 3u);
        ASSERT_TRUE(s.app.WaitFor("OnDisconnected"));
        EXPECT_EQ(s.app.ThreadOf("OnDisconnected"), kWorkerThread);
        EXPECT_EQ(s.session->GetDisconnectReason(), c.reason);
        EXPECT_TRUE(Eventually([&] { return s.session->IsDisconnected(); }));
    }
}

TEST(UserClientTest, EveryFailedLoginReportsToTheApp)
{
    struct Case {
        const char* name;
        PlatformTest::LoginHopOptions hop;
        bool baseClosesAtRegistration;
        bool refuseLogin;
        const char* expected;
        AccessDenyReason reason;
    };
    PlatformTest::LoginHopOptions silent;
    silent.answerTransfer = false;
    PlatformTest::LoginHopOptions rejected;
    rejected.transferResult = 2;
    const Case cases[] = {
        {"base closes while registering", {}, true, false, "OnAccessDenied", 28},
        {"transfer rejected beyond the retries", rejected, false, false, "OnAccessDenied", 27},
        {"transfer never granted", silent, false, false, "OnAccessDenied", 27},
        {"login refused", {}, false, true, "OnAccessDenied", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool closes = c.baseClosesAtRegistration;
        Server base([closes](Peer& peer) {
            PlatformTest::LoginRecord login;
            if (!peer.ReadLogin(login) || !peer.Grant(login, 3)) return;
            Packet p;
            if (!peer.ReadType(0x16, p)) return;
            if (!closes) PlatformTest::ServeUntilLogout(peer, 20000);
        });
        const bool refuse = c.refuseLogin;
        auto hop = PlatformTest::LoginHop(base.Port(), c.hop);
        Server login([refuse, hop](Peer& peer) {
            if (!refuse) return hop(peer);
            PlatformTest::LoginRecord record;
            if (peer.ReadLogin(record)) peer.Send(1, record.WithPermission(5).Bytes());
            peer.ServeKeepAlive(5000);
        });
        SessionRecorder app;
        auto session = IUserClient::Create(&app, false);
        session->Connect(ParametersFor(login.Port()));
        ASSERT_TRUE(app.WaitFor(c.expected));
        EXPECT_EQ(app.ThreadOf(c.expected), kWorkerThread);
        EXPECT_EQ(session->GetAccessDenyReason(), c.reason);
        EXPECT_TRUE(Eventually([&] { return session->IsDisconnected() && session->CanDelete(); }));
        EXPECT_EQ(app.Count("OnConnected"), 0u);
    }
}

TEST(UserClientTest, AGivenUpConnectAndADisconnectWhileRetryingEndWithOnDisconnected)
{
    TestSupport::TraceCapture trace;
    const uint16_t nobody = PlatformTest::UnusedLoopbackPort();
    {
        SessionRecorder app;
        auto session = IUserClient::Create(&app, false);
        session->Connect(ParametersFor(nobody));
        ASSERT_TRUE(app.WaitFor("OnDisconnected"));
        EXPECT_EQ(app.ThreadOf("OnConnectFailed"), kSocketThread);
        EXPECT_EQ(app.Count("OnConnectFailed"), 1u);
        EXPECT_TRUE(Eventually([&] { return session->CanDelete(); }));
    }
    {
        SessionRecorder app;
        app.connectFailed = [](bool& retry, unsigned int& delayMs) {
            retry = true;
            delayMs = 60000; // far beyond the test: only the disconnect can end the wait
        };
        auto session = IUserClient::Create(&app, false);
        session->Connect(ParametersFor(nobody));
        ASSERT_TRUE(app.WaitFor("OnConnectFailed"));
        session->Disconnect();
        EXPECT_TRUE(trace.Contains("WARNING: Disconnect - Still connecting"));
        ASSERT_TRUE(app.WaitFor("OnDisconnected"));
        EXPECT_EQ(session->GetDisconnectReason(), 24u);
    }
    {
        // Released while it waits to retry: the release asks for the disconnect itself.
        SessionRecorder app;
        app.connectFailed = [](bool& retry, unsigned int& delayMs) {
            retry = true;
            delayMs = 60000;
        };
        auto session = IUserClient::Create(&app, false);
        session->Connect(ParametersFor(nobody));
        ASSERT_TRUE(app.WaitFor("OnConnectFailed"));
        trace.Clear();
        session.reset();
        EXPECT_FALSE(trace.ContainsFragment("Disconnect timeout"));
        EXPECT_FALSE(trace.ContainsFragment("Join socket thread timeout"));
        EXPECT_EQ(app.Count("OnDisconnected"), 1u); // handed over before the worker stopped
    }
}

TEST(UserClientTest, MisusedConnectThrowsAndAnEarlyDisconnectOnlyTraces)
{
    TestSupport::TraceCapture trace;
    SessionRecorder app;
    auto session = IUserClient::Create(&app, false);
    session->Disconnect();
    EXPECT_TRUE(trace.Contains("WARNING: Disconnect - Not connected yet"));

    ConnectParameters nameless = ParametersFor(PlatformTest::UnusedLoopbackPort());
    nameless.userName.clear();
    try {
        session->Connect(nameless);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetText(), "Invalid argument");
    }
    EXPECT_TRUE(session->IsUnconnected());

    app.connectFailed = [](bool& retry, unsigned int& delayMs) {
        retry = true;
        delayMs = 60000;
    };
    session->Connect(ParametersFor(PlatformTest::UnusedLoopbackPort()));
    ASSERT_TRUE(app.WaitFor("OnConnectFailed"));
    try {
        session->Connect(ParametersFor(1));
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetText(), "Invalid operation");
    }
    EXPECT_TRUE(trace.Contains("FAIL: Connect - Can't call Connected() again"));
}

TEST(UserClientTest, ReleasedInsideItsOwnCallbackTheSessionIsDeletedOnAOneShotThread)
{
    struct Sentinel {
        std::atomic<bool>* deleted = nullptr;
        std::string* thread = nullptr;
        ~Sentinel()
        {
            *thread = CurrentThreadName();
            *deleted = true;
        }
    };
    std::atomic<bool> deleted{false};
    std::string deletedOn;
    {
        Session s(BaseServer([](Peer& peer) { PlatformTest::ServeUntilLogout(peer, 20000); }));
        auto sentinel = std::make_shared<Sentinel>();
        sentinel->deleted = &deleted;
        sentinel->thread = &deletedOn;
        s.Impl().SetPassCommandHandlers(40, [sentinel](const Command&) {});
        sentinel.reset();
        s.Connect();
        ASSERT_TRUE(s.app.WaitFor("OnConnected"));
        std::shared_ptr<IUserClient> held = s.session;
        s.session.reset();
        s.app.disconnected = [&held] { held.reset(); }; // the last reference, on the worker
        held->Disconnect();
        ASSERT_TRUE(Eventually([&] { return deleted.load(); }));
    }
    EXPECT_EQ(deletedOn, "UserClient[alice]::WaitToStop");
}

TEST(UserClientTest, WithoutThreadsTheOwnerStepsTheSessionAndCallbacksRunOnThePool)
{
    Nodrik::ThreadPool::Startup(2);
    {
        Server base(BaseServer([](Peer& peer) { PlatformTest::ServeUntilLogout(peer, 20000); }));
        Server login(PlatformTest::LoginHop(base.Port()));
        SessionRecorder app;
        auto session = IUserClient::Create(&app, true);
        auto* impl = dynamic_cast<UserClient*>(session.get());
        session->Connect(ParametersFor(login.Port()));
        ASSERT_TRUE(TestSupport::StepUntil([&] { impl->Execute(); }, [&] { return session->IsConnected(); }));
        EXPECT_EQ(app.ThreadOf("OnConnected"), "test");
        session->Disconnect();
        ASSERT_TRUE(TestSupport::StepUntil([&] { impl->Execute(); }, [&] { return session->IsDisconnected(); }));
        ASSERT_TRUE(app.WaitFor("OnDisconnected"));
        EXPECT_EQ(app.ThreadOf("OnDisconnected").rfind("Pooled ", 0), 0u) << app.ThreadOf("OnDisconnected");
        EXPECT_TRUE(Eventually([&] { return session->CanDelete(); }));
    }
    Nodrik::ThreadPool::Shutdown();
}

TEST(UserClientTest, ReleasingAConnectedSessionLogsOutAndStopsBeforeTheReleaseReturns)
{
    Session s(BaseServer([](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x12, p)) return;
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 4, 50001, "Mahjong", "M"));
        // Game commands keep the worker busy while the app lets go.
        for (int i = 0; i < 50; ++i) peer.Send(0x80, PlatformTest::Envelope(4, 0x31, Payload({1})));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));
    GameRecorder gameApp;
    auto game = s.session->CreateGameClient(&gameApp);
    game->Join("Mahjong", ReleaseVersion{});
    ASSERT_TRUE(gameApp.WaitFor("OnCommand"));
    s.session.reset();
    // Stopped here, on this thread: nothing of the session runs after this line.
    EXPECT_EQ(s.app.Count("OnDisconnected"), 1u);
    EXPECT_TRUE(s.trace.Contains("WARNING: WaitToStop - Destroy user client before disconnect it"));
    EXPECT_TRUE(s.baseServer.WaitForPacket(0x15, 5000));
    const std::size_t commands = gameApp.Count("OnCommand");
    EXPECT_EQ(gameApp.Count("OnLeft"), 0u);
    EXPECT_THROW(game->GetParent(), std::bad_weak_ptr);
    EXPECT_EQ(gameApp.Count("OnCommand"), commands);
}

TEST(UserClientTest, ALoginCodeNeverAppearsInTracesOrThreadNames)
{
    TestSupport::TraceCapture trace;
    const std::string code = "LOGINCODE-7f3a9c";
    SessionRecorder app;
    auto session = IUserClient::Create(&app, false);
    ConnectParameters p = ParametersFor(PlatformTest::UnusedLoopbackPort());
    p.userName = code;
    p.loginType = 99;
    session->Connect(p);
    ASSERT_TRUE(app.WaitFor("OnDisconnected"));
    EXPECT_EQ(app.ThreadOf("OnConnectFailed"), "UserClient[(login code)].SocketThread");
    EXPECT_EQ(app.ThreadOf("OnDisconnected"), "UserClient[(login code)].WorkerThread");
    EXPECT_FALSE(trace.ContainsFragment(code));
    EXPECT_FALSE(trace.ContainsFragment(kPassword));
    EXPECT_EQ(session->GetConnectParameters().password, "");
}

TEST(UserClientTest, DisconnectLeavesJoinedGamesOnTheCallingThreadWithoutHoldingTheSessionLock)
{
    Session s(BaseServer([](Peer& peer) {
        Packet p;
        if (!peer.ReadType(0x12, p)) return;
        peer.Send(0x12, PlatformTest::PermitJoinPayload(0, 1, 50001, "Mahjong", "M"));
        PlatformTest::ServeUntilLogout(peer, 20000);
    }));
    s.Connect();
    ASSERT_TRUE(s.app.WaitFor("OnConnected"));

    // OnLeft asks the session for its lock from another thread: that only finishes when
    // the callback runs without the lock held.
    struct LeftProbe : GameRecorder {
        IUserClient* session = nullptr;
        std::atomic<bool> otherThreadGotThrough{false};
        void OnLeft() override
        {
            std::thread other([this] {
                session->Disconnect();
                otherThreadGotThrough = true;
            });
            other.join();
            GameRecorder::OnLeft();
        }
    } gameApp;
    gameApp.session = s.session.get();
    auto game = s.session->CreateGameClient(&gameApp);
    game->Join("Mahjong", ReleaseVersion{});
    ASSERT_TRUE(gameApp.WaitFor("OnJoined"));

    s.session->Disconnect();
    ASSERT_EQ(gameApp.Count("OnLeft"), 1u);
    EXPECT_EQ(gameApp.ThreadOf("OnLeft"), "test");
    EXPECT_TRUE(gameApp.otherThreadGotThrough);
    EXPECT_EQ(game->GetLeaveReason(), 7u);
    ASSERT_TRUE(s.app.WaitFor("OnDisconnected"));
    EXPECT_EQ(s.app.Count("OnDisconnected"), 1u);
}
