// fuzz-link: Ludrava2 PlatformTestServer
// The base connection against a loopback server that answers with the
// fuzzer's bytes: the permission, the user information, routed game and
// service envelopes and every other base command.
#include <cstdio>
#include <cstdlib>

#include "LoopbackPeer.h"
#include "Nodrik/Exception.h"
#include "UserClient/Transport/BaseTransceiver.h"
#include "UserClient/UserClientImpl.h"

namespace {

// The connection's owner is the user client; this one only reads what arrives.
class Owner : public Qv2::UserClient {
public:
    Owner() : Qv2::UserClient(nullptr, true) {}

    void OnCommand(std::uint8_t, const void* data, std::uint16_t length) override
    {
        // Touch every byte handed up, so a length beyond the data shows.
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::uint16_t i = 0; i < length; ++i) sum += bytes[i];
    }
    unsigned sum = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    PlatformTest::Server server([&](PlatformTest::Peer& peer) { ServeFuzzInput(peer, input, 0x55AA); });
    Qv2::ConnectParameters parameters;
    parameters.userName = "fuzz";
    parameters.password = "fuzz-password";
    parameters.server = Nodrik::IpAddress("127.0.0.1");
    parameters.port = server.Port();
    parameters.checkKey = 0x55AA;
    parameters.loginType = 5;
    Owner owner;
    Qv2::BaseTransceiver base(&owner);
    try {
        base.Connect(parameters);
    } catch (const Nodrik::Exception&) {
        return 0;
    }
    StepUntilSettled(base, server, [&] {
        const auto state = base.GetState();
        return state != Qv2::BaseTransceiver::S_CONNECTING && state != Qv2::BaseTransceiver::S_READY;
    });
    if (std::getenv("FUZZ_DEBUG")) std::fprintf(stderr, "state %u\n", unsigned(base.GetState()));
    base.Disconnect();
    server.Stop();
    return 0;
}
