#pragma once
// A session wired to a login hop and a scripted base server of the test server.
//
//   Session s(BaseServer([](Peer& peer) { PlatformTest::ServeUntilLogout(peer, 20000); }));
//   s.Connect();
//   ASSERT_TRUE(s.app.WaitFor("OnConnected"));

#include <functional>
#include <memory>
#include <string>

#include "PlatformServer/SessionServer.h"
#include "Qv2/UserClient.h"
#include "TestSupport/TraceCapture.h"
#include "UserClient/UserClientImpl.h"
#include "support/SessionRecorder.h"

namespace {

using namespace Qv2;
using PlatformTest::Bytes;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;

[[maybe_unused]] const char* const kPassword = "pw-Hidden-77"; // fits the login block whole
[[maybe_unused]] const std::string kSocketThread = "UserClient[alice].SocketThread";
[[maybe_unused]] const std::string kWorkerThread = "UserClient[alice].WorkerThread";

[[maybe_unused]] ConnectParameters ParametersFor(uint16_t loginPort)
{
    ConnectParameters p;
    p.userName = "alice";
    p.password = kPassword;
    p.server = Nodrik::IpAddress("127.0.0.1");
    p.port = loginPort;
    p.initGameName = "Mahjong";
    p.gameId = 12;
    p.userClientType = 0x10421;
    p.registrationFlag = 1;
    p.reconnectInterval = 50;
    p.reconnectRetries = 0;
    return p;
}

[[maybe_unused]] Bytes Payload(std::initializer_list<uint8_t> bytes)
{
    return Bytes(bytes);
}

// A base server that registers the client and then runs the test's part.
[[maybe_unused]] Server::Script BaseServer(std::function<void(Peer&)> then, PlatformTest::UserInfoSpec info = {})
{
    return [then, info](Peer& peer) {
        if (PlatformTest::AcceptRegistration(peer, info)) then(peer);
    };
}

struct Session {
    explicit Session(Server::Script base, PlatformTest::LoginHopOptions hop = {})
        : baseServer(std::move(base)), loginServer(PlatformTest::LoginHop(baseServer.Port(), hop))
    {
        session = IUserClient::Create(&app, false);
    }

    void Connect(std::function<void(ConnectParameters&)> adjust = nullptr)
    {
        ConnectParameters p = ParametersFor(loginServer.Port());
        if (adjust) adjust(p);
        session->Connect(p);
    }

    UserClient& Impl() { return *std::dynamic_pointer_cast<UserClient>(session); }

    TestSupport::TraceCapture trace;
    SessionRecorder app;
    Server baseServer;
    Server loginServer;
    std::shared_ptr<IUserClient> session;
};

} // namespace
