#include "UserClient/Transport/BaseTransceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "Nodrik/Exception.h"
#include "PlatformServer/TestServer.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/UserClientImpl.h"
#include "support/ConfigOverride.h"
#include "support/StepUntil.h"

using namespace Qv2;
using PlatformTest::LoginRecord;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;

namespace {

using Bytes = std::vector<uint8_t>;

// The base connection's owner is the user client; this one only records what arrives.
class RecordingOwner : public UserClient {
public:
    RecordingOwner() : UserClient(nullptr, true) {}

    void OnCommand(uint8_t type, const void* data, uint16_t length) override
    {
        if (throws) {
            throw std::runtime_error("owner failed");
        }
        const uint8_t* p = static_cast<const uint8_t*>(data);
        commands.push_back({type, Bytes(p, p + length)});
    }

    bool throws = false;
    std::vector<std::pair<uint8_t, Bytes>> commands;
};

ConnectParameters ParametersFor(uint16_t port)
{
    ConnectParameters p;
    p.userName = "carol";
    p.password = "base-secret";
    p.server = Nodrik::IpAddress("127.0.0.1");
    p.port = port;
    p.checkKey = 0x55AA;
    p.loginType = 5;
    return p;
}

void GrantAndServe(Peer& peer)
{
    LoginRecord login;
    if (peer.ReadLogin(login) && peer.Grant(login, login.CheckKey())) {
        peer.ServeKeepAlive(20000);
    }
}

bool IsReady(const BaseTransceiver& b)
{
    return b.GetState() == BaseTransceiver::S_READY;
}

} // namespace

TEST(BaseTransceiverTest, EnvelopesLeaveAsGoldenBytes)
{
    Server server(GrantAndServe);
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    base.Connect(ParametersFor(server.Port()));
    ASSERT_TRUE(StepUntil(base, [&] { return IsReady(base); }));

    const uint8_t inner[] = {0xAB, 0xCD};
    const Command command = Command::FromBytes(0x20, inner, 2);
    struct Case {
        uint8_t envelope;
        std::function<void()> send;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {0x88, [&] { base.SendCommandToGame(3, command); }, {3, 0, 0, 0, 0x20, 2, 0, 0xAB, 0xCD}},
        {0x89, [&] { base.SendPassCommandToGame(0x01020304, command); }, {4, 3, 2, 1, 0x20, 2, 0, 0xAB, 0xCD}},
        {0xA8,
         [&] { base.SendCommandToService(static_cast<ServiceType>(5), command); },
         {5, 0, 0, 0, 0x20, 2, 0, 0xAB, 0xCD}},
        {0xA9,
         [&] { base.SendPassCommandToService(static_cast<ServiceType>(21), command); },
         {21, 0, 0, 0, 0x20, 2, 0, 0xAB, 0xCD}},
    };
    for (const Case& c : cases) {
        c.send();
        Packet packet;
        ASSERT_TRUE(StepUntil(base, [&] { return server.WaitForPacket(c.envelope, 0, &packet); })) << int(c.envelope);
        EXPECT_EQ(packet.payload, c.expected) << int(c.envelope);
    }
}

TEST(BaseTransceiverTest, SendingBeforeReadyOnlyWarns)
{
    TestSupport::TraceCapture trace;
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    const uint8_t inner[] = {1};
    base.SendCommandToGame(3, Command::FromBytes(0x20, inner, 1));
    EXPECT_TRUE(trace.ContainsFragment("WARNING: SendCommandToGame - Not connected"));
    EXPECT_TRUE(trace.ContainsFragment("  state: 0, gameIndex: 3, cmdType: 32"));
    base.SendPassCommandToService(static_cast<ServiceType>(5), Command::FromBytes(0x21, inner, 1));
    EXPECT_TRUE(trace.ContainsFragment("  state: 0, serviceType: 5, cmdType: 33"));
    QvLegacy::DiagnosticInfo info;
    info.gameIndex = 2;
    base.SendDiagnosticCommandToGame(info);
    EXPECT_TRUE(trace.ContainsFragment("  state: 0, gameIndex: 2"));
}

TEST(BaseTransceiverTest, ZeroCommandsPerStepCannotBeConstructed)
{
    ConfigOverride config;
    config.SetUint("BaseTransceiver", "NumReceivePackets", 0);
    TestSupport::TraceCapture trace;
    RecordingOwner owner;
    try {
        BaseTransceiver base(&owner);
        FAIL() << "constructed";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetText(), "Invalid argument");
        EXPECT_EQ(e.GetFile(), "Ludrava2/UserClient/BaseTransceiver");
        EXPECT_EQ(e.GetFunction(), "BaseTransceiver");
    }
    EXPECT_TRUE(trace.ContainsFragment("FAIL: BaseTransceiver - Config value NumReceivePackets can't be 0"));
}

TEST(BaseTransceiverTest, ConnectOnlyFromInitialOrDisconnected)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    base.Connect(ParametersFor(server.Port()));
    ASSERT_EQ(base.GetState(), BaseTransceiver::S_CONNECTING);
    try {
        base.Connect(ParametersFor(server.Port()));
        FAIL() << "connected twice";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetText(), "Check failed \"( S_INITIAL == m_state ) || ( S_DISCONNECTED == m_state )\"");
        EXPECT_EQ(e.GetFile(), "Ludrava2/UserClient/BaseTransceiver");
    }
}

TEST(BaseTransceiverTest, LoginBlockCarriesNoLoginTypeAndCutsLongNames)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    TestSupport::TraceCapture trace;
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    ConnectParameters p = ParametersFor(server.Port());
    p.userName = "abcdefghijklmnopq";
    base.Connect(p);
    Packet login;
    ASSERT_TRUE(StepUntil(base, [&] { return server.WaitForPacket(1, 0, &login); }));
    LoginRecord record;
    ASSERT_TRUE(LoginRecord::Parse(login.payload, record));
    EXPECT_EQ(record.UserName(), "abcdefghijklmnop");
    EXPECT_EQ(record.Password(), "base-secret");
    EXPECT_EQ(record.CheckKey(), 0x55AAu);
    EXPECT_EQ(record.LoginType(), 0);
    EXPECT_EQ(record.Flag(), 3) << "protocol version: the library's build number";
    EXPECT_TRUE(trace.ContainsFragment("WARNING: Connect - String length overrun the buffer size"));
    EXPECT_FALSE(trace.ContainsFragment("base-secret"));
}

TEST(BaseTransceiverTest, DenyReasonsAreMappedForTheBaseServer)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {2, 2}, {3, 3}, {5, 5}, {9, 9}, {20, 20}, {21, 255}, {22, 255}, {24, 255}, {33, 255}, {4, 255}, {247, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BaseTransceiver::MapDenyReason(static_cast<QvLegacy::PERMISSION_TYPE>(c.first)), c.second)
            << int(c.first);
    }

    Server server([](Peer& peer) {
        LoginRecord login;
        if (peer.ReadLogin(login)) {
            peer.Send(1, login.WithPermission(22).Bytes());
            peer.WaitForClientClose(10000);
        }
    });
    TestSupport::TraceCapture trace;
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    base.Connect(ParametersFor(server.Port()));
    ASSERT_TRUE(StepUntil(base, [&] { return base.GetState() == BaseTransceiver::S_ACCESS_DENIED; }));
    EXPECT_EQ(base.GetDenyReason(), 255u);
    EXPECT_TRUE(trace.ContainsFragment("Access denied by Base, permissionType: 22"));
    StepUntil(base, [&] { return base.GetTransmitStatus() == QvLegacy::Transmitter::TS_IDLE; });
    EXPECT_EQ(base.GetState(), BaseTransceiver::S_ACCESS_DENIED) << "a denial is kept through the close";
}

TEST(BaseTransceiverTest, CommandsReachTheOwnerAndAFailingOwnerClosesTheConnection)
{
    for (const bool throws : {false, true}) {
        Server server([](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login) && peer.Grant(login, 1)) {
                peer.Send(0x17, {1, 2, 3});
                peer.Send(0x18, {4});
                peer.ServeKeepAlive(20000);
            }
        });
        TestSupport::TraceCapture trace;
        RecordingOwner owner;
        owner.throws = throws;
        BaseTransceiver base(&owner);
        base.Connect(ParametersFor(server.Port()));
        if (!throws) {
            ASSERT_TRUE(StepUntil(base, [&] { return owner.commands.size() == 2; }));
            EXPECT_EQ(owner.commands[0], std::make_pair(uint8_t(0x17), Bytes{1, 2, 3}));
            EXPECT_EQ(owner.commands[1], std::make_pair(uint8_t(0x18), Bytes{4}));
            EXPECT_TRUE(base.IsUserInformationReceived());
            EXPECT_TRUE(IsReady(base));
        } else {
            ASSERT_TRUE(StepUntil(base, [&] { return base.GetState() == BaseTransceiver::S_DISCONNECTED; }));
            EXPECT_TRUE(trace.ContainsFragment("WARNING: OnCommand - Callbacks process command failed"));
            EXPECT_TRUE(trace.ContainsFragment("  commandType: 23, length: 3"));
            EXPECT_TRUE(trace.ContainsFragment("Invalid command"));
            EXPECT_FALSE(base.IsUserInformationReceived());
        }
    }
}

TEST(BaseTransceiverTest, FlowControlCanBeSwitchedOffByConfiguration)
{
    for (const bool disabled : {false, true}) {
        ConfigOverride config;
        config.SetBool("BaseTransceiver", "DisabledFlowControl", disabled);
        Server server(GrantAndServe);
        RecordingOwner owner;
        BaseTransceiver base(&owner);
        base.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(base, [&] { return IsReady(base); }));
        EXPECT_EQ(base.GetConnector().IsFlowControlOn(), !disabled);
        EXPECT_EQ(base.GetConnector().GetFlowLimit(), disabled ? 1024000 : 0x7800);
    }
}

TEST(BaseTransceiverTest, ReconnectableAfterTheServerClosed)
{
    Server server(GrantAndServe);
    RecordingOwner owner;
    BaseTransceiver base(&owner);
    base.Connect(ParametersFor(server.Port()));
    ASSERT_TRUE(StepUntil(base, [&] { return IsReady(base); }));
    base.Disconnect();
    ASSERT_TRUE(StepUntil(base, [&] { return base.GetState() == BaseTransceiver::S_DISCONNECTED; }));
    base.Connect(ParametersFor(server.Port()));
    ASSERT_TRUE(StepUntil(base, [&] { return IsReady(base); }));
    EXPECT_EQ(server.Connections(), 2);
}
