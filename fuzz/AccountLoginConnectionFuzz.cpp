// fuzz-link: Ludrava2 PlatformTestServer
// The account-login connection against a loopback server that answers with
// the fuzzer's bytes: login results, new check keys, target servers and
// transfer replies.
#include "LoopbackPeer.h"
#include "Nodrik/Exception.h"
#include "UserClient/Transport/QvLoginTransceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    PlatformTest::Server server([&](PlatformTest::Peer& peer) { ServeFuzzInput(peer, input, 0x1234); });
    Qv2::ConnectParameters parameters;
    parameters.userName = "fuzz";
    parameters.password = "fuzz-password";
    parameters.server = Nodrik::IpAddress("127.0.0.1");
    parameters.port = server.Port();
    Qv2::QvLoginTransceiver login(0);
    try {
        login.Connect(parameters);
    } catch (const Nodrik::Exception&) {
        return 0;
    }
    StepUntilSettled(login, server, [&] {
        const auto state = login.GetConnectState();
        return state != Qv2::QvLoginTransceiver::CS_CONNECTING && state != Qv2::QvLoginTransceiver::CS_READY;
    });
    login.Disconnect();
    server.Stop();
    return 0;
}
