// fuzz-link: Ludrava2 PlatformTestServer
// The verify-code connection's reply decoder: the replies of a verify server
// (picture, result record, refusal, anything else) first handed to the
// decoder directly, then sent by a loopback server to a connection that asks
// for the check of a code once the picture is in.
#include <cstring>

#include "FuzzInput.h"
#include "LoopbackPeer.h"
#include "UserClient/Transport/VerifyTransceiver.h"

namespace {

// Input: [u8 flags][u8 type][u16 length][payload]..., as the loopback peer
// reads it; the first packet also goes to the decoder on its own.
void DecodeAlone(const std::vector<std::uint8_t>& input)
{
    if (input.size() < 4) return;
    const std::uint8_t type = input[1];
    std::size_t length = input[2] | (input[3] << 8);
    if (length > input.size() - 4) length = input.size() - 4;
    Qv2::VerifyTransceiver verify;
    const bool accepted = verify.OnCommand(type, input.data() + 4, static_cast<std::uint16_t>(length));
    const bool whole =
        (type == Qv2::VerifyTransceiver::V2U_PICTURE && length >= Qv2::VerifyTransceiver::kPictureSize) ||
        (type == Qv2::VerifyTransceiver::V2U_RESULT && length >= Qv2::VerifyResultRecord::kSize);
    FUZZ_CHECK(accepted ==
               (whole || (type != Qv2::VerifyTransceiver::V2U_PICTURE && type != Qv2::VerifyTransceiver::V2U_RESULT)));
    if (accepted && type == Qv2::VerifyTransceiver::V2U_RESULT) {
        const Qv2::VerifyResultRecord record = Qv2::VerifyResultRecord::Read(verify.GetResultRecord());
        FUZZ_CHECK(record.result == input[4]);
        FUZZ_CHECK(std::memcmp(record.ticket.data(), input.data() + 4 + 8, record.ticket.size()) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> input(data, data + size);
    DecodeAlone(input);

    PlatformTest::Server server([&](PlatformTest::Peer& peer) { ServeFuzzInput(peer, input, 0); });
    Qv2::VerifyTransceiver verify;
    if (!verify.DoProceedConnect("127.0.0.1", server.Port())) return 0;
    bool asked = false;
    StepUntilSettled(
        verify, server,
        [&] {
            const std::int32_t result = verify.GetResultState();
            return result == Qv2::VerifyTransceiver::RESULT_CLOSED || result == Qv2::VerifyTransceiver::RESULT_REFUSED;
        },
        [&] {
            if (!asked && verify.GetResultState() == Qv2::VerifyTransceiver::RESULT_PICTURE) {
                asked = verify.RequestToVerifyPic("fuzz-account", 1234);
            }
        });
    server.Stop();
    return 0;
}
