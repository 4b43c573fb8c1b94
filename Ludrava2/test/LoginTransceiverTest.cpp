#include "UserClient/Transport/LoginTransceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Nodrik/Exception.h"
#include "PlatformServer/TestServer.h"
#include "TestSupport/TraceCapture.h"
#include "support/StepUntil.h"

using namespace Qv2;
using PlatformTest::LoginRecord;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGrantedKey = 0xC0FFEE01;

ConnectParameters ParametersFor(uint16_t port)
{
    ConnectParameters p;
    p.userName = "dave";
    p.password = "login-secret";
    p.server = Nodrik::IpAddress("127.0.0.1");
    p.port = port;
    p.gameId = 12;
    p.userClientType = 0x421;
    p.registrationFlag = 1;
    p.loginType = 1;
    return p;
}

Bytes PermitContent(uint8_t result, const std::string& ip, uint16_t port)
{
    Bytes b{result};
    PlatformTest::PutString(b, ip);
    PlatformTest::PutU16(b, port);
    return b;
}

// Grants, waits for the transfer request, then runs the rest of the script.
std::function<void(Peer&)> AfterTransferRequest(std::function<void(Peer&, const Packet&)> then)
{
    return [then](Peer& peer) {
        LoginRecord login;
        if (!peer.ReadLogin(login) || !peer.Grant(login, kGrantedKey)) {
            return;
        }
        Packet request;
        if (peer.ReadType(0x11, request)) {
            then(peer, request);
        }
        peer.ServeKeepAlive(20000);
    };
}

class LoginTransceiverTest : public ::testing::Test {
protected:
    bool ReachTransferRequested(LoginTransceiver& login, uint16_t port, const std::string& gameName = "Mahjong")
    {
        login.Connect(ParametersFor(port));
        if (!StepUntil(login, [&] { return login.GetConnectState() == LoginTransceiver::CS_READY; })) {
            return false;
        }
        login.RequestTransfer(gameName);
        return login.GetTransferState() == LoginTransceiver::TRANSFER_REQUESTED;
    }

    TestSupport::TraceCapture trace;
};

} // namespace

TEST_F(LoginTransceiverTest, PermittedTransferNamesTheBaseServer)
{
    Packet request;
    std::atomic<bool> haveRequest{false};
    Server server(AfterTransferRequest([&](Peer& peer, const Packet& r) {
        request = r;
        haveRequest = true;
        peer.Send(0x11, PermitContent(0, "10.1.2.3", 4321));
        peer.Send(0x14, {});
    }));
    LoginTransceiver login;
    ASSERT_TRUE(ReachTransferRequested(login, server.Port()));
    ASSERT_TRUE(StepUntil(login, [&] { return login.GetTransferState() == LoginTransceiver::TRANSFER_COMPLETE; }));
    ASSERT_TRUE(haveRequest.load());
    EXPECT_EQ(request.payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 'M', 'a', 'h', 'j', 'o', 'n', 'g'}));

    const ConnectParameters& granted = login.GetGrantedParameters();
    EXPECT_EQ(granted.server.ToString(), "10.1.2.3");
    EXPECT_EQ(granted.port, 4321);
    EXPECT_EQ(granted.checkKey, kGrantedKey) << "the check key of the permission reply";
    EXPECT_EQ(granted.userName, "dave");
    EXPECT_EQ(granted.password, "login-secret");
    EXPECT_EQ(granted.gameId, 12);
    EXPECT_EQ(granted.userClientType, 0x421u);
    EXPECT_EQ(granted.registrationFlag, 1);
    EXPECT_FALSE(trace.ContainsFragment("login-secret"));
}

TEST_F(LoginTransceiverTest, TransferRepliesOutOfOrderOrRejectedAreReported)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, Bytes>> replies;
        LoginTransceiver::TransferState expected;
        const char* traced;
    };
    const std::vector<Case> cases = {
        {"busy",
         {{0x11, PermitContent(1, "10.1.2.3", 80)}},
         LoginTransceiver::TRANSFER_REJECTED,
         "  userName: dave, result: TRANSFER_RESULT_DENIED_BUSY"},
        {"cancel while requested",
         {{0x13, {}}},
         LoginTransceiver::TRANSFER_REQUESTED,
         "WARNING: OnCommand - Unexpected command L2U_CANCEL_TRANSFER"},
        {"complete while requested",
         {{0x14, {}}},
         LoginTransceiver::TRANSFER_REQUESTED,
         "Unexpected command L2U_COMPLETE_TRANSFER"},
        {"cancel after permit",
         {{0x11, PermitContent(0, "10.1.2.3", 80)}, {0x13, {}}},
         LoginTransceiver::TRANSFER_CANCELED,
         nullptr},
        {"second permit",
         {{0x11, PermitContent(0, "10.1.2.3", 80)}, {0x11, PermitContent(0, "10.9.9.9", 81)}},
         LoginTransceiver::TRANSFER_PERMITTED,
         "Unexpected command L2U_PERMIT_TRANSFER"},
        {"unknown command", {{0x55, {1}}}, LoginTransceiver::TRANSFER_REQUESTED, "  commandType: 85"},
    };
    for (const Case& c : cases) {
        Server server(AfterTransferRequest([&](Peer& peer, const Packet&) {
            for (const auto& r : c.replies) {
                peer.Send(r.first, r.second);
            }
            peer.Send(0x70, {}); // marks the end of the replies
        }));
        LoginTransceiver login;
        ASSERT_TRUE(ReachTransferRequested(login, server.Port())) << c.name;
        ASSERT_TRUE(StepUntil(login, [&] { return trace.ContainsFragment("  commandType: 112"); })) << c.name;
        EXPECT_EQ(login.GetTransferState(), c.expected) << c.name;
        if (c.traced != nullptr) {
            EXPECT_TRUE(trace.ContainsFragment(c.traced)) << c.name;
        }
        EXPECT_EQ(login.GetConnectState(), LoginTransceiver::CS_READY) << c.name;
        trace.Clear();
    }
}

TEST_F(LoginTransceiverTest, OnlyDottedIpv4TargetsWithAPortAreTaken)
{
    const std::pair<std::string, uint16_t> refused[] = {
        {"base.example.com", 80}, {"10.0.0.1", 0},   {"any", 80},       {"localhost", 80},
        {"10.0.0", 80},           {" 10.0.0.1", 80}, {"10.0.0.-1", 80}, {"", 80},
    };
    for (const auto& target : refused) {
        Server server(AfterTransferRequest(
            [&](Peer& peer, const Packet&) { peer.Send(0x11, PermitContent(0, target.first, target.second)); }));
        LoginTransceiver login;
        ASSERT_TRUE(ReachTransferRequested(login, server.Port())) << target.first;
        ASSERT_TRUE(StepUntil(login, [&] { return login.GetTransferState() != LoginTransceiver::TRANSFER_REQUESTED; }))
            << target.first;
        EXPECT_EQ(login.GetTransferState(), LoginTransceiver::TRANSFER_REJECTED) << target.first;
        EXPECT_TRUE(trace.ContainsFragment("Invalid transfer address")) << target.first;
        EXPECT_EQ(login.GetGrantedParameters().port, 0) << target.first;
        trace.Clear();
    }
}

TEST_F(LoginTransceiverTest, ShortTransferReplyClosesInsteadOfThrowing)
{
    for (const Bytes& content : {Bytes{0}, Bytes{0, 9, 0, '1', '.'}, Bytes{0, 0, 0, 80}}) {
        Server server(AfterTransferRequest([&](Peer& peer, const Packet&) { peer.Send(0x11, content); }));
        LoginTransceiver login;
        ASSERT_TRUE(ReachTransferRequested(login, server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectState() == LoginTransceiver::CS_DISCONNECTED; }))
            << content.size();
        EXPECT_TRUE(trace.ContainsFragment("Invalid command"));
        EXPECT_EQ(login.GetTransferState(), LoginTransceiver::TRANSFER_REQUESTED);
        trace.Clear();
    }
}

TEST_F(LoginTransceiverTest, DenyReasonsAreMappedForTheLoginServer)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {2, 2}, {3, 3}, {5, 5}, {9, 9}, {20, 20}, {21, 255}, {22, 22}, {24, 24}, {33, 33}, {4, 255}, {26, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoginTransceiver::MapDenyReason(static_cast<QvLegacy::PERMISSION_TYPE>(c.first)), c.second)
            << int(c.first);
    }

    struct Traced {
        uint8_t permission;
        const char* line;
    };
    for (const Traced& t : {Traced{22, "  userName: dave, permissionType: 22"}, Traced{24, "Rejected by L1"},
                            Traced{33, "  relogin too fast"}, Traced{9, "  current protocol version: 3"},
                            Traced{21, " user ip is not allowed "}}) {
        Server server([&](Peer& peer) {
            LoginRecord login;
            if (peer.ReadLogin(login)) {
                peer.Send(1, login.WithPermission(t.permission).Bytes());
                peer.WaitForClientClose(10000);
            }
        });
        LoginTransceiver login;
        login.Connect(ParametersFor(server.Port()));
        ASSERT_TRUE(StepUntil(login, [&] { return login.GetConnectState() == LoginTransceiver::CS_ACCESS_DENIED; }));
        EXPECT_EQ(login.GetDenyReason(),
                  LoginTransceiver::MapDenyReason(static_cast<QvLegacy::PERMISSION_TYPE>(t.permission)));
        EXPECT_TRUE(trace.ContainsFragment(t.line)) << t.line;
        EXPECT_TRUE(trace.ContainsFragment("  remote IP: 127.0.0.1"));
        trace.Clear();
    }
}

TEST_F(LoginTransceiverTest, ConnectOnlyFromInitialOrDisconnected)
{
    LoginTransceiver login;
    login.Connect(ParametersFor(PlatformTest::UnusedLoopbackPort()));
    EXPECT_EQ(login.GetConnectState(), LoginTransceiver::CS_CONNECT_FAILED);
    try {
        login.Connect(ParametersFor(PlatformTest::UnusedLoopbackPort()));
        FAIL() << "connected from the failed state";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ(e.GetText(),
                  "Check failed \"( CS_INITIAL == m_connectState ) || ( CS_DISCONNECTED == m_connectState )\"");
        EXPECT_EQ(e.GetFile(), "Ludrava2/UserClient/LoginTransceiver");
    }
}
