// fuzz-link: Ludrava2 PlatformTestServer
// The login connection against a loopback server that answers with the
// fuzzer's bytes: the permission, the transfer replies and anything else.
#include "LoopbackPeer.h"
#include "Nodrik/Exception.h"
#include "UserClient/Transport/LoginTransceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The server's callback holds this copy by reference. Declared before the server, it is
    // destroyed after it.
    const std::vector<std::uint8_t> input(data, data + size);
    PlatformTest::Server server([&](PlatformTest::Peer& peer) { ServeFuzzInput(peer, input, 0xC0FFEE01); });
    Qv2::ConnectParameters parameters;
    parameters.userName = "fuzz";
    parameters.password = "fuzz-password";
    parameters.server = Nodrik::IpAddress("127.0.0.1");
    // The port is asked of the server, so the server has to be constructed before the parameters
    // are filled in.
    parameters.port = server.Port();
    parameters.gameId = 12;
    Qv2::LoginTransceiver login;
    try {
        login.Connect(parameters);
    } catch (const Nodrik::Exception&) {
        return 0;
    }
    bool requested = false;
    // The first callback turns true once the state is neither connecting nor ready, which covers
    // failure as well as success. The second asks for the transfer.
    StepUntilSettled(
        login, server,
        [&] {
            const auto state = login.GetConnectState();
            return state != Qv2::LoginTransceiver::CS_CONNECTING && state != Qv2::LoginTransceiver::CS_READY;
        },
        [&] {
            // Without the flag, the request would be sent again whenever this callback still finds
            // the state ready.
            if (!requested && login.GetConnectState() == Qv2::LoginTransceiver::CS_READY) {
                requested = true;
                login.RequestTransfer("Mahjong");
            }
        });
    login.Disconnect();
    server.Stop();
    return 0;
}
