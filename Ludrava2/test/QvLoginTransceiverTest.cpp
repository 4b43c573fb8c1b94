#include "UserClient/Transport/QvLoginTransceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>

#include "Nodrik/Exception.h"
#include "PlatformServer/TestServer.h"
#include "TestSupport/TraceCapture.h"
#include "support/ConfigOverride.h"
#include "support/StepUntil.h"

using namespace Qv2;
using PlatformTest::LoginRecord;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kPassword = "acct-secret";
const char* const kLoginCode = "LC-7f3a9c0d5e";

ConnectParameters ParametersFor(uint16_t port)
{
    ConnectParameters p;
    p.userName = "erin";
    p.password = kPassword;
    p.server = Nodrik::IpAddress("127.0.0.1");
    p.port = port;
    p.gameId = 7;
    p.loginType = 1;
    return p;
}

Bytes NewCheckKey(uint32_t key)
{
    Bytes b(0x2C, 0);
    for (int i = 0; i < 4; ++i) {
        b[0x28 + i] = static_cast<uint8_t>((key >> (8 * i)) & 0xFF);
    }
    return b;
}

Bytes TargetBase(const std::string& tag, const std::string& ip, uint16_t port)
{
    Bytes b(0x32, 0);
    std::memcpy(b.data(), tag.data(), std::min<std::size_t>(tag.size(), 32));
    std::memcpy(b.data() + 32, ip.data(), std::min<std::size_t>(ip.size(), 16));
    b[0x30] = static_cast<uint8_t>(port & 0xFF);
    b[0x31] = static_cast<uint8_t>(port >> 8);
    return b;
}

Bytes LoginResult(uint8_t code, const std::string& text)
{
    // [u8 code][3 zero bytes][text][0]; sized up front (GCC 12 misreads an insert here).
    Bytes b(4 + text.size() + 1, 0);
    b[0] = code;
    std::copy(text.begin(), text.end(), b.begin() + 4);
    return b;
}

// Grants the login, then sends the scripted commands and echoes keep-alives.
std::function<void(Peer&)> Granting(std::function<void(Peer&, const LoginRecord&)> then, uint32_t key = 0x1234)
{
    return [then, key](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login) && peer.Grant(login, key)) {
            then(peer, login);
            peer.ServeKeepAlive(20000);
        }
    };
}

bool IsReady(const QvLoginTransceiver& t)
{
    return t.GetConnectState() == QvLoginTransceiver::CS_READY;
}

class QvLoginTransceiverTest : public ::testing::Test {
protected:
    void ExpectNoSecretTraced(const std::vector<std::string>& secrets)
    {
        for (const std::string& line : trace.Texts()) {
            for (const std::string& secret : secrets) {
                EXPECT_EQ(line.find(secret), std::string::npos) << "secret in trace: " << line;
            }
        }
    }

    TestSupport::TraceCapture trace;
};

} // namespace

TEST_F(QvLoginTransceiverTest, AccountLoginReceivesKeyTargetAndLoginCode)
{
    QvLegacy::LOGIN_TRANSFER_REQUEST request;
    request.loginType = 1;
    request.gameId = 7;
    request.userClientType = 0x421;
    request.SetApplicationVersion("2.5.1");
    request.SetDeviceId("device-1");
    uint8_t expectedRequest[QvLegacy::LOGIN_TRANSFER_REQUEST::kSize];
    request.WriteTo(expectedRequest);

    Packet keyReply;
    Packet transferRequest;
    std::atomic<bool> done{false};
    Server server(Granting([&](Peer& peer, const LoginRecord&) {
        peer.Send(0x0B, NewCheckKey(0xDEADBEEF));
        if (!peer.ReadType(0x0C, keyReply)) {
            return;
        }
        peer.Send(0x0F, TargetBase("Ludrava2", "10.9.8.7", 7000));
        peer.Send(0x10, {});
        if (!peer.ReadType(0x1F, transferRequest)) {
            return;
        }
        peer.Send(0x1F, LoginResult(1, kLoginCode));
        done = true;
    }));

    QvLoginTransceiver login(0);
    login.SetRequestTransfer(request);
    login.Connect(ParametersFor(server.Port()));
    ASSERT_EQ(login.GetConnectState(), QvLoginTransceiver::CS_CONNECTING);
    ASSERT_TRUE(StepUntil(login, [&] { return done && !login.GetLoginCode().empty(); }));

    EXPECT_TRUE(IsReady(login));
    EXPECT_TRUE(login.IsGranted());
    EXPECT_TRUE(login.IsTargetReceived());
    EXPECT_EQ(keyReply.payload, (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(transferRequest.payload, Bytes(expectedRequest, expectedRequest + sizeof(expectedRequest)));
    EXPECT_EQ(login.GetLoginCode(), kLoginCode);

    const ConnectParameters& kept = login.GetConnectParameters();
    EXPECT_EQ(kept.checkKey, 0xDEADBEEFu);
    EXPECT_EQ(login.GetCheckKey(), 0xDEADBEEFu) << "a granted login adopts the new check key";
    EXPECT_EQ(kept.server.ToString(), "10.9.8.7");
    EXPECT_EQ(kept.port, 7000);
    EXPECT_EQ(kept.userName, "erin") << "an account login keeps its own name";
    EXPECT_EQ(kept.password, kPassword);

    login.Disconnect();
    ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectState() == QvLoginTransceiver::CS_DISCONNECTED; }));
    ExpectNoSecretTraced({kPassword, kLoginCode});
}

TEST_F(QvLoginTransceiverTest, TargetForAnotherProductOrAnUnusableAddressIsIgnored)
{
    const Bytes targets[] = {
        TargetBase("OtherProduct", "10.9.8.7", 7000),
        TargetBase("Ludrava2X", "10.9.8.7", 7000),
        TargetBase("Ludrava2", "base.example", 7000),
        TargetBase("Ludrava2", "10.9.8.7", 0),
    };
    for (const Bytes& target : targets) {
        Server server(Granting([&](Peer& peer, const LoginRecord&) {
            peer.Send(0x0F, target);
            peer.Send(0x0B, NewCheckKey(1));
        }));
        QvLoginTransceiver login(0);
        login.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.IsGranted(); }));
        EXPECT_FALSE(login.IsTargetReceived());
        EXPECT_EQ(login.GetConnectParameters().port, server.Port()) << "the kept endpoint is unchanged";
    }
}

TEST_F(QvLoginTransceiverTest, LoginResultCodes)
{
    struct Case {
        const char* name;
        uint8_t code;
        std::string text;
        QvLoginTransceiver::ConnectState state;
        uint32_t denyReason;
        bool needsVerification;
        std::string serverMessage;
    };
    const Case cases[] = {
        {"needs verification", 9, "", QvLoginTransceiver::CS_READY, 9, true, ""},
        {"server message", 0x23, "Maintenance until 10:00", QvLoginTransceiver::CS_ACCESS_DENIED, 30, false,
         "Maintenance until 10:00"},
        {"refused", 5, "", QvLoginTransceiver::CS_ACCESS_DENIED, 5, false, ""},
    };
    for (const Case& c : cases) {
        Server server(Granting([&](Peer& peer, const LoginRecord&) { peer.Send(0x1F, LoginResult(c.code, c.text)); }));
        QvLoginTransceiver login(0);
        login.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.GetDenyReason() != 0; })) << c.name;
        EXPECT_EQ(login.GetConnectState(), c.state) << c.name;
        EXPECT_EQ(login.GetDenyReason(), c.denyReason) << c.name;
        EXPECT_EQ(login.IsNeedsVerification(), c.needsVerification) << c.name;
        EXPECT_EQ(login.GetServerMessage(), c.serverMessage) << c.name;
        EXPECT_FALSE(login.IsGranted()) << c.name;
    }
}

TEST_F(QvLoginTransceiverTest, ShortOrUnboundedRepliesAreReadSafely)
{
    // A result text without its zero stops at the packet's end; short contents close.
    {
        Server server(Granting([](Peer& peer, const LoginRecord&) {
            Bytes unterminated{1, 0, 0, 0, 'a', 'b', 'c'};
            peer.Send(0x1F, unterminated);
        }));
        QvLoginTransceiver login(0);
        login.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.IsGranted(); }));
        EXPECT_EQ(login.GetLoginCode(), "abc");
    }
    for (const std::pair<uint8_t, Bytes>& shortReply :
         {std::make_pair(uint8_t(0x0B), Bytes(0x2B, 0)), std::make_pair(uint8_t(0x0F), Bytes(0x31, 0)),
          std::make_pair(uint8_t(0x1F), Bytes{1, 0, 0})}) {
        Server server(
            Granting([&](Peer& peer, const LoginRecord&) { peer.Send(shortReply.first, shortReply.second); }));
        QvLoginTransceiver login(0);
        login.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectState() == QvLoginTransceiver::CS_DISCONNECTED; }))
            << int(shortReply.first);
        EXPECT_TRUE(trace.ContainsFragment("Invalid command"));
        EXPECT_FALSE(login.IsGranted());
        trace.Clear();
    }
}

TEST_F(QvLoginTransceiverTest, TransferRequestedTakesCredentialsFromTheBlockForCodeLogins)
{
    struct Case {
        const char* name;
        uint32_t resume;
        bool loginCode;
        bool expectRequest;
        std::string expectedName;
    };
    const Case cases[] = {
        {"account login", 0, false, true, "erin"},
        {"login code", 0, true, true, "realname"},
        {"resume", 1, false, false, "erin"},
    };
    for (const Case& c : cases) {
        std::atomic<bool> sent{false};
        Server server([&](Peer& peer) {
            LoginRecord login;
            if (!peer.ReadLogin(login)) {
                return;
            }
            // The login server names the real account in its permission reply.
            LoginRecord named = login.WithUserName("realname").WithPassword("server-pw");
            if (peer.Grant(named, 5)) {
                peer.Send(0x10, {});
                peer.Send(0x1E, {});
                sent = true;
                peer.ServeKeepAlive(20000);
            }
        });
        QvLoginTransceiver login(c.resume);
        ConnectParameters p = ParametersFor(server.Port());
        if (c.loginCode) {
            p.userName = std::string("\x01\x02\x00\x03tokenbytes", 14);
            p.password.clear();
            p.loginType = 99;
            login.FacebookConnect(p);
        } else {
            login.Connect(p);
        }
        ASSERT_TRUE(StepUntil(login, [&] {
            return sent && trace.CountFragment("Resume play not supported") >= (c.resume ? 2u : 1u);
        })) << c.name;
        StepFor(login, 50);
        EXPECT_EQ(server.CountReceived(0x1F), c.expectRequest ? 1u : 0u) << c.name;
        EXPECT_EQ(login.GetConnectParameters().userName, c.expectedName) << c.name;
        if (c.loginCode) {
            EXPECT_EQ(login.GetConnectParameters().password, "server-pw");
        }
        trace.Clear();
    }
}

TEST_F(QvLoginTransceiverTest, LoginCodeFillsTheCredentialAreaAndIsNeverTraced)
{
    ConfigOverride config;
    config.SetUint("Transmitter", "LoginTimeout", 150);
    std::string token(33, '\0');
    for (std::size_t i = 0; i < 32; ++i) {
        token[i] = static_cast<char>('A' + (i * 5) % 26);
    }
    token[10] = '\0';
    Server server([](Peer& peer) {
        Packet ignored;
        peer.Read(ignored);
        peer.WaitForClientClose(10000); // silent: the login times out
    });
    QvLoginTransceiver login(0);
    ConnectParameters p = ParametersFor(server.Port());
    p.userName = token;
    p.password = kPassword;
    p.checkKey = 0x99;
    p.loginType = 3;
    login.FacebookConnect(p);
    ASSERT_TRUE(StepUntil(login, [&] { return trace.ContainsFragment("Connection timeout"); }));
    Packet loginPacket;
    ASSERT_TRUE(server.WaitForPacket(1, 10000, &loginPacket));
    ASSERT_EQ(loginPacket.payload.size(), 48u);
    EXPECT_EQ(Bytes(loginPacket.payload.begin() + 2, loginPacket.payload.begin() + 35),
              Bytes(token.begin(), token.end()));
    EXPECT_EQ(PlatformTest::GetU32(loginPacket.payload, 0x28), 0u) << "a code login sends no check key";
    EXPECT_EQ(loginPacket.payload[0x2C], 3);
    EXPECT_TRUE(trace.ContainsFragment("  userName: (login code)"));
    ExpectNoSecretTraced({token.substr(0, 10), token.substr(11, 8), kPassword});
}

TEST_F(QvLoginTransceiverTest, RetriesAreCountedAndExhaustedOnTheLastAttempt)
{
    // The first two connections are dropped at once; the third is granted.
    Server server([](Peer& peer) {
        LoginRecord login;
        if (!peer.ReadLogin(login)) {
            return;
        }
        if (peer.Index() < 2) {
            peer.Close();
            return;
        }
        if (peer.Grant(login, 1)) {
            peer.ServeKeepAlive(20000);
        }
    });
    QvLoginTransceiver login(0);
    ConnectParameters p = ParametersFor(server.Port());
    p.reconnectRetries = 2;
    p.reconnectInterval = 20;
    login.Connect(p);
    EXPECT_TRUE(login.IsReconnectableFlag());
    ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectAttempts() == 3; }));
    EXPECT_FALSE(login.IsReconnectableFlag()) << "the attempt numbered retries + 1 is the last";
    ASSERT_TRUE(StepUntil(login, [&] { return IsReady(login); })) << "the last attempt may still succeed";
    EXPECT_EQ(server.Connections(), 3);

    // Against nothing at all the connection ends in the exhausted state.
    QvLoginTransceiver nowhere(0);
    ConnectParameters q = ParametersFor(PlatformTest::UnusedLoopbackPort());
    q.reconnectRetries = 2;
    q.reconnectInterval = 10;
    nowhere.Connect(q);
    ASSERT_TRUE(StepUntil(nowhere, [&] { return nowhere.GetTransmitStatus() == QvLegacy::Transmitter::TS_IDLE; }));
    EXPECT_EQ(nowhere.GetConnectAttempts(), 3u);
    EXPECT_EQ(nowhere.GetConnectState(), QvLoginTransceiver::CS_RETRIES_EXHAUSTED);
}

TEST_F(QvLoginTransceiverTest, DenialKeepsThePermissionAsReason)
{
    Server server([](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login)) {
            peer.Send(1, login.WithPermission(22).Bytes());
            peer.WaitForClientClose(10000);
        }
    });
    QvLoginTransceiver login(0);
    login.Connect(ParametersFor(server.Port()));
    ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectState() == QvLoginTransceiver::CS_ACCESS_DENIED; }));
    EXPECT_EQ(login.GetDenyReason(), 22u);
    EXPECT_TRUE(trace.ContainsFragment("INFO: OnAccessDenied"));
    EXPECT_TRUE(trace.ContainsFragment("  remote IP: 127.0.0.1"));
}

TEST_F(QvLoginTransceiverTest, ConnectOnlyFromInitialOrDisconnected)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    QvLoginTransceiver login(0);
    login.Connect(ParametersFor(server.Port()));
    for (int road = 0; road < 3; ++road) {
        try {
            if (road == 0) {
                login.Connect(ParametersFor(server.Port()));
            } else if (road == 1) {
                login.FacebookConnect(ParametersFor(server.Port()));
            } else {
                login.ProceedConnectWithCheckKey(ParametersFor(server.Port()));
            }
            FAIL() << "connected while connecting, road " << road;
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(e.GetText(),
                      "Check failed \"( CS_INITIAL == m_connectState ) || ( CS_DISCONNECTED == m_connectState )\"");
            EXPECT_EQ(e.GetFile(), "Ludrava2/UserClient/QvLoginTransceiver");
        }
    }
}

TEST_F(QvLoginTransceiverTest, CheckKeyLoginSendsNoPassword)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    QvLoginTransceiver login(0);
    ConnectParameters p = ParametersFor(server.Port());
    p.checkKey = 0xABCD;
    p.loginType = 2;
    login.ProceedConnectWithCheckKey(p);
    Packet loginPacket;
    ASSERT_TRUE(StepUntil(login, [&] { return server.WaitForPacket(1, 0, &loginPacket); }));
    LoginRecord record;
    ASSERT_TRUE(LoginRecord::Parse(loginPacket.payload, record));
    EXPECT_EQ(record.UserName(), "erin");
    EXPECT_EQ(record.Password(), "");
    EXPECT_EQ(record.CheckKey(), 0xABCDu);
    EXPECT_EQ(record.LoginType(), 2);
}
