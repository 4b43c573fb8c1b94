#include "UserClient/Transport/Transmitter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "PlatformServer/TestServer.h"
#include "TestSupport/TraceCapture.h"
#include "support/ConfigOverride.h"
#include "support/StepUntil.h"
#include "support/TestConnection.h"

using namespace QvLegacy;
using PlatformTest::LoginRecord;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;

namespace {

using Bytes = std::vector<uint8_t>;

bool IsState(const Transmitter& t, Transmitter::TRANSMIT_STATUS s)
{
    return t.GetTransmitStatus() == s;
}

// Grants the login and then echoes keep-alives until the client leaves.
void GrantAndServe(Peer& peer)
{
    LoginRecord login;
    if (peer.ReadLogin(login) && peer.Grant(login, 0x01020304)) {
        peer.ServeKeepAlive(20000);
    }
}

Bytes Filled(std::size_t n, uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(seed + i);
    }
    return b;
}

class TransmitterTest : public ::testing::Test {
protected:
    bool ReachConnected(TestConnection& c, uint16_t port, int socketBuffers = 2)
    {
        return c.Open(port, 3, 5000, socketBuffers) == WYN_STATUS_DONE &&
               StepUntil(c, [&] { return IsState(c, Transmitter::TS_CONNECTED); });
    }

    bool ReachIdle(TestConnection& c)
    {
        return StepUntil(c, [&] { return IsState(c, Transmitter::TS_IDLE); });
    }

    TestSupport::TraceCapture trace;
    ConfigOverride config;
};

} // namespace

// --- login block and keep-alive bytes ------------------------------------------------------

TEST_F(TransmitterTest, LoginBlockLeavesAsGoldenBytes)
{
    struct Case {
        const char* name;
        std::string userName;
        std::string password;
        uint32_t checkKey;
        uint8_t loginType;
        int16_t protocolVersion;
        Bytes expected;
    };
    auto block = [](std::initializer_list<std::pair<std::size_t, Bytes>> fields) {
        Bytes b(48, 0);
        b[0] = 0x10;
        for (const auto& f : fields) {
            std::copy(f.second.begin(), f.second.end(), b.begin() + static_cast<std::ptrdiff_t>(f.first));
        }
        return b;
    };
    const std::vector<Case> cases = {
        {"account", "alice", "pw", 0xA1B2C3D4, 1, 3,
         block({{0x02, {'a', 'l', 'i', 'c', 'e'}},
                {0x13, {'p', 'w'}},
                {0x28, {0xD4, 0xC3, 0xB2, 0xA1}},
                {0x2C, {1}},
                {0x2D, {3}}})},
        {"no protocol version", "bob", "", 0, 99, 0, block({{0x02, {'b', 'o', 'b'}}, {0x2C, {99}}})},
        {"longest texts", "abcdefghijklmnop", "0123456789abcd", 7, 2, 0x103,
         block({{0x02, Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'})},
                {0x13, Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd'})},
                {0x28, {7}},
                {0x2C, {2}},
                {0x2D, {3}}})},
    };
    for (const Case& c : cases) {
        Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
        TestConnection connection;
        connection.userName = c.userName;
        connection.password = c.password;
        connection.checkKey = c.checkKey;
        connection.loginType = c.loginType;
        ASSERT_EQ(connection.Open(server.Port(), c.protocolVersion), WYN_STATUS_DONE) << c.name;
        ASSERT_TRUE(StepUntil(connection, [&] { return server.CountReceived(1) == 1; })) << c.name;
        EXPECT_EQ(server.Received()[0].payload, c.expected) << c.name;
        EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_WAIT_PERMISSION);
        EXPECT_EQ(connection.GetLoginBlock().GetFlag(), 1) << "the kept block is marked for the ready command";
    }
}

TEST(TransmitterKeepAliveTest, PayloadIsTheLowWordOfNow)
{
    const std::pair<uint64_t, Bytes> cases[] = {
        {0x100000005ull, {5, 0, 0, 0}},
        {0, {0, 0, 0, 0}},
        {0x12345678ull, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        uint8_t payload[4];
        Transmitter::MakeKeepAlivePayload(c.first, payload);
        EXPECT_EQ(Bytes(payload, payload + 4), c.second) << c.first;
    }
}

TEST(TransmitterKeepAliveTest, NetworkQualityFollowsTheEchoDrift)
{
    KeepAliveAccounting accounting;
    accounting.Start(1000);
    for (int64_t at : {5080, 10080, 15080}) {
        accounting.OnEcho(1000 + at);
    }
    EXPECT_EQ(accounting.GetDrift(), 80);
    EXPECT_EQ(accounting.GetNetworkQuality(), 1u);
    EXPECT_EQ(accounting.GetLastEchoInterval(), 5000);

    accounting.Start(1000);
    accounting.OnEcho(1000 + 4995);
    EXPECT_EQ(accounting.GetDrift(), -5);
    EXPECT_EQ(accounting.GetNetworkQuality(), 4u) << "an early echo compares as a huge unsigned drift";

    const std::pair<int64_t, uint32_t> thresholds[] = {
        {0, 0}, {69, 0}, {70, 1}, {119, 1}, {120, 2}, {349, 2}, {350, 3}, {699, 3}, {700, 4}, {100000, 4},
    };
    for (const auto& t : thresholds) {
        EXPECT_EQ(KeepAliveAccounting::NetworkQuality(t.first), t.second) << t.first;
    }
}

// --- the road to connected -----------------------------------------------------------------

TEST_F(TransmitterTest, PermissionLeadsToReadyCommandAndConnected)
{
    LoginRecord ready;
    std::atomic<bool> readyParsed{false};
    Server server([&](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login) && peer.Grant(login, 0x0A0B0C0D, &ready)) {
            readyParsed = true;
            peer.ServeKeepAlive(20000);
        }
    });
    TestConnection connection;
    ASSERT_TRUE(ReachConnected(connection, server.Port()));
    EXPECT_EQ(connection.hooks, (std::vector<std::string>{"OnConnect", "OnReady"}));
    EXPECT_EQ(connection.GetCheckKey(), 0x0A0B0C0Du);

    Packet packet;
    ASSERT_TRUE(server.WaitForPacket(4, 10000, &packet));
    LoginRecord sent;
    ASSERT_TRUE(LoginRecord::Parse(packet.payload, sent));
    EXPECT_EQ(sent.Flag(), 1);
    EXPECT_EQ(sent.CheckKey(), 0x0A0B0C0Du) << "the ready command repeats the received block";
    EXPECT_EQ(sent.UserName(), "alice");
}

TEST_F(TransmitterTest, DenialsCloseTheConnection)
{
    struct Case {
        const char* name;
        uint8_t replyType;
        uint8_t permission;
        PERMISSION_TYPE expected;
    };
    const Case cases[] = {
        {"version", 1, 9, PERMISSION_TYPE_VERSION_FAILED},
        {"duplicate", 1, 3, PERMISSION_TYPE_DUPLICATE},
        {"check key zero", 1, 22, PERMISSION_TYPE_CHECK_KEY_IS_ZERO},
        {"another packet type first", 3, 1, PERMISSION_TYPE_UNKNOWN_USER},
    };
    for (const Case& c : cases) {
        Server server([&](Peer& peer) {
            LoginRecord login;
            if (!peer.ReadLogin(login)) {
                return;
            }
            if (c.replyType == 1) {
                peer.Send(1, login.WithPermission(c.permission).Bytes());
            } else {
                peer.Send(c.replyType, {1, 2, 3});
            }
            peer.WaitForClientClose(10000);
        });
        TestConnection connection;
        ASSERT_EQ(connection.Open(server.Port()), WYN_STATUS_DONE);
        ASSERT_TRUE(StepUntil(connection, [&] { return connection.Saw("OnAccessDenied"); })) << c.name;
        EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_CLOSING) << c.name;
        ASSERT_TRUE(ReachIdle(connection)) << c.name;
        EXPECT_EQ(connection.denials, (std::vector<PERMISSION_TYPE>{c.expected})) << c.name;
        EXPECT_FALSE(connection.Saw("OnConnect"));
        EXPECT_TRUE(connection.Saw("OnDisconnect"));
        EXPECT_TRUE(server.WaitForFinishedScripts(1, 10000)) << "the server saw the client close";
    }
}

// --- time-outs and keep-alive --------------------------------------------------------------

TEST_F(TransmitterTest, SilenceAfterTheLoginTimesOut)
{
    config.SetUint("Transmitter", "LoginTimeout", 200);
    Server server([](Peer& peer) { peer.WaitForClientClose(20000); });
    TestConnection connection;
    ASSERT_EQ(connection.Open(server.Port()), WYN_STATUS_DONE);
    ASSERT_TRUE(StepUntil(connection, [&] { return connection.Saw("OnTimeout"); }));
    EXPECT_EQ(connection.GetStateBeforeTimeout(), Transmitter::TS_WAIT_PERMISSION);
    EXPECT_TRUE(trace.ContainsFragment("Connection timeout"));
    EXPECT_TRUE(trace.ContainsFragment("  userName: alice"));
    ASSERT_TRUE(ReachIdle(connection));
    EXPECT_TRUE(connection.Saw("OnDisconnect"));
}

TEST_F(TransmitterTest, SilenceWhileConnectedTimesOutAndEchoesKeepItAlive)
{
    config.SetUint("Transmitter", "CommandTimeout", 400);
    config.SetUint("Transmitter", "KeepAliveInterval", 50);
    // An echoing server keeps the connection up well past the command time-out.
    {
        Server server(GrantAndServe);
        TestConnection connection;
        ASSERT_TRUE(ReachConnected(connection, server.Port()));
        StepFor(connection, 1200);
        EXPECT_TRUE(IsState(connection, Transmitter::TS_CONNECTED));
        EXPECT_FALSE(connection.Saw("OnTimeout"));
        EXPECT_GT(connection.GetKeepAliveAccounting().GetEchoCount(), 3);
        Packet keepAlive;
        ASSERT_TRUE(server.WaitForPacket(2, 1000, &keepAlive));
        EXPECT_EQ(keepAlive.payload.size(), 4u);
        EXPECT_TRUE(connection.commands.empty()) << "echoes are not commands";
    }
    // A server that goes silent after a command lets it time out.
    {
        Server server([](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 1)) {
                peer.Send(0x30, {1});
                peer.WaitForClientClose(20000);
            }
        });
        TestConnection connection;
        ASSERT_TRUE(ReachConnected(connection, server.Port()));
        ASSERT_TRUE(StepUntil(connection, [&] { return connection.Saw("OnTimeout"); }));
        EXPECT_EQ(connection.GetStateBeforeTimeout(), Transmitter::TS_CONNECTED);
        ASSERT_TRUE(ReachIdle(connection));
    }
}

TEST_F(TransmitterTest, DisabledKeepAliveSendsNone)
{
    config.SetUint("Transmitter", "KeepAliveInterval", 20);
    Server server(GrantAndServe);
    TestConnection connection;
    connection.SetKeepAliveDisabled(true);
    ASSERT_TRUE(ReachConnected(connection, server.Port()));
    StepFor(connection, 300);
    EXPECT_EQ(server.CountReceived(2), 0u);
}

// --- commands while connected ---------------------------------------------------------------

TEST_F(TransmitterTest, CommandsPerStepBoundsWhatOneStepHandles)
{
    for (const uint32_t perStep : {1u, 3u}) {
        std::atomic<bool> sent{false};
        Server server([&](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 1)) {
                for (uint8_t i = 0; i < 5; ++i) {
                    peer.Send(0x30, {i});
                }
                sent = true;
                peer.ServeKeepAlive(20000);
            }
        });
        TestConnection connection;
        connection.SetCommandsPerStep(perStep);
        ASSERT_TRUE(ReachConnected(connection, server.Port()));
        ASSERT_TRUE(StepUntil(connection, [&] { return sent.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // all five are in the socket
        std::size_t before = connection.commands.size();
        while (before < 5) {
            connection.MainProcess();
            const std::size_t now = connection.commands.size();
            EXPECT_LE(now - before, perStep);
            ASSERT_GT(now, before) << "each step hands out commands while some wait";
            before = now;
        }
        for (uint8_t i = 0; i < 5; ++i) {
            EXPECT_EQ(connection.commands[i].payload, Bytes{i});
        }
    }
}

TEST_F(TransmitterTest, LogoutFromTheServerClosesAndKeepsItsBlock)
{
    Server server([](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login) && peer.Grant(login, 5)) {
            peer.Send(4, login.WithCheckKey(0x77).Bytes());
            peer.WaitForClientClose(10000);
        }
    });
    TestConnection connection;
    ASSERT_TRUE(ReachConnected(connection, server.Port()));
    ASSERT_TRUE(ReachIdle(connection));
    EXPECT_TRUE(trace.ContainsFragment("Receive LOGOUT command from server"));
    EXPECT_EQ(connection.GetLoginBlock().GetCheckKey(), 0x77u);
    EXPECT_TRUE(connection.Saw("OnDisconnect"));
    EXPECT_TRUE(server.WaitForFinishedScripts(1, 10000));
}

TEST_F(TransmitterTest, RefusedOrFailingCommandsCloseAsInvalid)
{
    struct Case {
        const char* name;
        bool accept;
        bool throws;
    };
    for (const Case& c : {Case{"refused", false, false}, Case{"handler throws", true, true}}) {
        Server server([](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 5)) {
                peer.Send(0x33, {1, 2});
                peer.WaitForClientClose(10000);
            }
        });
        TestConnection connection;
        connection.acceptCommands = c.accept;
        connection.throwOnCommand = c.throws;
        ASSERT_TRUE(ReachConnected(connection, server.Port())) << c.name;
        ASSERT_TRUE(ReachIdle(connection)) << c.name;
        EXPECT_TRUE(server.WaitForFinishedScripts(1, 10000)) << c.name;
        if (!c.throws) {
            EXPECT_TRUE(trace.ContainsFragment("Invalid command")) << c.name;
            EXPECT_TRUE(trace.ContainsFragment("  command: 51, length: 2")) << c.name;
        } else {
            EXPECT_TRUE(trace.ContainsFragment("Command process failed")) << c.name;
        }
        trace.Clear();
    }
}

// --- faults from the peer ------------------------------------------------------------------

TEST_F(TransmitterTest, PeerFaultsAtEachStepEndIdleWithoutHanging)
{
    struct Case {
        const char* name;
        std::function<void(Peer&)> script;
        // -1 where the outcome depends on how the close and the client's own sends race
        int expectConnected;   // the connection got to connected first
        int expectNetworkFail; // reported as a network failure
        bool expectInvalid;    // reported as an invalid command
    };
    auto afterGrant = [](std::function<void(Peer&)> then) {
        return [then](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 9)) {
                then(peer);
            }
        };
    };
    const std::vector<Case> cases = {
        {"close before the login is read", [](Peer& peer) { peer.Close(); }, 0, -1, false},
        {"close after the login",
         [](Peer& peer) {
             Packet p;
             peer.Read(p);
             peer.Close();
         },
         0, 0, false},
        {"close after the permission",
         [](Peer& peer) {
             LoginRecord login;
             peer.ReadLogin(login);
             peer.Send(1, login.WithPermission(1).Bytes());
             peer.Close();
         },
         -1, -1, false},
        {"close when connected", afterGrant([](Peer& peer) { peer.Close(); }), 1, 0, false},
        {"reset when connected", afterGrant([](Peer& peer) { peer.Reset(); }), 1, 1, false},
        {"short permission reply",
         [](Peer& peer) {
             LoginRecord login;
             peer.ReadLogin(login);
             peer.Send(1, Bytes(10, 1));
             peer.WaitForClientClose(10000);
         },
         0, 0, true},
        {"oversized header when connected", afterGrant([](Peer& peer) {
             Bytes bad = PlatformTest::EncodeHeader(0x40, 0xA01);
             bad.resize(bad.size() + 0xC00, 0x11);
             peer.SendRaw(bad);
             peer.WaitForClientClose(10000);
         }),
         1, 0, true},
        {"short logout", afterGrant([](Peer& peer) {
             peer.Send(4, Bytes(3, 0));
             peer.WaitForClientClose(10000);
         }),
         1, 0, true},
        {"close in the middle of a payload when connected", afterGrant([](Peer& peer) {
             peer.SendRaw(Bytes{0x17, 0x03, 0x00, 0x01, 0x02});
             peer.ShutdownWrite(); // still reading, so the client's sends do not fail
             peer.WaitForClientClose(10000);
         }),
         1, 0, false},
        {"close in the middle of a header when connected", afterGrant([](Peer& peer) {
             peer.SendRaw(Bytes{0x17, 0x03});
             peer.ShutdownWrite();
             peer.WaitForClientClose(10000);
         }),
         1, 0, false},
        {"garbage before the permission",
         [](Peer& peer) {
             Packet p;
             peer.Read(p);
             peer.SendRaw(Bytes{0x01, 0xFF, 0xFF, 0x00, 0x01});
             peer.WaitForClientClose(10000);
         },
         0, 0, true},
    };
    for (const Case& c : cases) {
        Server server(c.script);
        TestConnection connection;
        ASSERT_EQ(connection.Open(server.Port()), WYN_STATUS_DONE) << c.name;
        bool wasConnected = false;
        ASSERT_TRUE(StepUntil(connection, [&] {
            wasConnected = wasConnected || IsState(connection, Transmitter::TS_CONNECTED);
            return connection.Saw("OnDisconnect") && IsState(connection, Transmitter::TS_IDLE);
        })) << c.name;
        if (c.expectConnected >= 0) {
            EXPECT_EQ(wasConnected || connection.Saw("OnReady"), c.expectConnected == 1) << c.name;
        }
        if (c.expectNetworkFail >= 0) {
            EXPECT_EQ(connection.Saw("OnNetworkFail"), c.expectNetworkFail == 1) << c.name;
        }
        EXPECT_EQ(trace.ContainsFragment("Invalid command"), c.expectInvalid) << c.name;
        EXPECT_TRUE(connection.commands.empty()) << c.name;
        trace.Clear();
    }
}

// --- closing -------------------------------------------------------------------------------

TEST_F(TransmitterTest, CloseFlushesQueuedCommandsBeforeShuttingDown)
{
    constexpr int kCommands = 120;
    std::atomic<int> received{0};
    PlatformTest::ServerOptions options;
    options.receiveBufferBytes = 4096; // small, so most of the queue waits on the client
    Server server(
        [&](Peer& peer) {
            LoginRecord login;
            if (!peer.ReadLogin(login) || !peer.Grant(login, 1)) {
                return;
            }
            peer.Pause(300); // a slow reader: the client must keep flushing while closing
            Packet packet;
            while (peer.ReadCommand(packet, 10000)) {
                if (packet.type == 0x35) {
                    ++received;
                }
            }
        },
        options);
    TestConnection connection;
    ASSERT_TRUE(ReachConnected(connection, server.Port(), 30));
    const Bytes payload = Filled(2000, 1);
    for (int i = 0; i < kCommands; ++i) {
        ASSERT_EQ(connection.SendData(0x35, payload.data(), static_cast<uint16_t>(payload.size())), WYN_STATUS_DONE);
    }
    connection.Disconnect();
    EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_CLOSING);
    ASSERT_TRUE(ReachIdle(connection));
    ASSERT_TRUE(server.WaitForFinishedScripts(1, 20000));
    EXPECT_EQ(received.load(), kCommands);
    EXPECT_TRUE(connection.Saw("OnOverFlow")) << "more than the per-second limit was queued";
}

TEST_F(TransmitterTest, ClosingIsBoundedWhenThePeerNeverReadsOrCloses)
{
    config.SetUint("Transmitter", "CloseTimeout", 300);
    std::atomic<bool> release{false};
    PlatformTest::ServerOptions options;
    options.receiveBufferBytes = 4096;
    Server server(
        [&](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 1)) {
                while (!release && !peer.Stopping()) {
                    peer.Pause(20); // neither reads nor closes
                }
            }
        },
        options);
    TestConnection connection;
    ASSERT_TRUE(ReachConnected(connection, server.Port()));
    const Bytes payload = Filled(2000, 1);
    for (int i = 0; i < 300; ++i) {
        connection.SendData(0x36, payload.data(), static_cast<uint16_t>(payload.size()));
    }
    connection.Disconnect();
    ASSERT_TRUE(ReachIdle(connection));
    EXPECT_TRUE(trace.ContainsFragment("Close timeout"));
    EXPECT_TRUE(connection.Saw("OnDisconnect"));
    release = true;
}

TEST_F(TransmitterTest, DisconnectWhenIdleOnlyWarns)
{
    TestConnection connection;
    connection.Disconnect();
    EXPECT_TRUE(trace.ContainsFragment("Not connecting or connected"));
    EXPECT_TRUE(trace.ContainsFragment("  State: 0"));
    EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_IDLE);
}

// --- connecting and reconnecting -----------------------------------------------------------

TEST_F(TransmitterTest, FailedConnectReportsAndWaitsToReconnectWhenAllowed)
{
    for (const bool reconnectable : {false, true}) {
        TestConnection connection;
        connection.reconnectable = reconnectable;
        EXPECT_EQ(connection.Open(PlatformTest::UnusedLoopbackPort(), 3, 2000), WYN_STATUS_NOTHING_DONE);
        EXPECT_TRUE(trace.ContainsFragment("Connect to remote server failed"));
        EXPECT_EQ(connection.GetTransmitStatus(),
                  reconnectable ? Transmitter::TS_WAIT_RECONNECT : Transmitter::TS_IDLE);
        trace.Clear();
    }
}

TEST_F(TransmitterTest, ConnectTimeOutIsAFailureNotAStartedConnection)
{
    PlatformTest::StalledListener stalled;
    if (!stalled.IsStalled()) {
        GTEST_SKIP() << "this system completes every connect";
    }
    TestConnection connection;
    EXPECT_EQ(connection.Open(stalled.Port(), 3, 200), WYN_STATUS_NOTHING_DONE);
    EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_IDLE);
}

TEST_F(TransmitterTest, ReconnectDoesNotWaitInsideAStep)
{
    PlatformTest::StalledListener stalled;
    if (!stalled.IsStalled()) {
        GTEST_SKIP() << "this system completes every connect";
    }
    TestConnection connection;
    connection.reconnectable = true;
    ASSERT_EQ(connection.Open(stalled.Port(), 3, 300), WYN_STATUS_NOTHING_DONE);
    ASSERT_EQ(connection.GetTransmitStatus(), Transmitter::TS_WAIT_RECONNECT);
    connection.MainProcess();
    // Had the step waited for the connect, the attempt would be over (timed out) by now.
    EXPECT_TRUE(connection.GetConnector().IsConnectPending());
    EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_WAIT_RECONNECT);
    ASSERT_TRUE(StepUntil(connection, [&] { return trace.CountFragment("connect() failed") >= 2; }))
        << "the pending attempt ends at the connect time-out";
    EXPECT_EQ(connection.GetTransmitStatus(), Transmitter::TS_WAIT_RECONNECT);
    connection.reconnectable = false;
    ASSERT_TRUE(ReachIdle(connection));
}

TEST_F(TransmitterTest, ConnectWhileConnectingIsRefused)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    TestConnection connection;
    ASSERT_EQ(connection.Open(server.Port()), WYN_STATUS_DONE);
    EXPECT_EQ(connection.Open(server.Port()), WYN_STATUS_NOTHING_DONE);
    EXPECT_TRUE(trace.ContainsFragment("Already connecting or connected"));
    ASSERT_TRUE(server.WaitForConnections(1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(TransmitterTest, ReconnectsAfterTheServerDroppedAReadyConnection)
{
    Server server([](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login) && peer.Grant(login, 1)) {
            if (peer.Index() == 0) {
                peer.Close();
            } else {
                peer.ServeKeepAlive(20000);
            }
        }
    });
    TestConnection connection;
    connection.reconnectable = true;
    connection.SetReconnectInterval(50);
    ASSERT_TRUE(ReachConnected(connection, server.Port()));
    ASSERT_TRUE(StepUntil(connection, [&] { return connection.Saw("OnDisconnect"); }));
    ASSERT_TRUE(StepUntil(
        connection, [&] { return connection.Saw("OnReconnect") && IsState(connection, Transmitter::TS_CONNECTED); }));
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(connection.CountOf("OnReady"), 2u);
}

TEST_F(TransmitterTest, SendOutsideConnectedIsRefused)
{
    TestConnection connection;
    const uint8_t b = 1;
    EXPECT_EQ(connection.SendData(0x30, &b, 1), WYN_STATUS_NOTHING_DONE);
    EXPECT_EQ(connection.SendDataWithPrefix(0x30, &b, 1, &b, 1), WYN_STATUS_NOTHING_DONE);
}
