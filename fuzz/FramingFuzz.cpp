// fuzz-link: Ludrava2
// The packet framing over received bytes and the payload scramble: the scan
// stops at the first packet that runs past the end, every whole packet
// unscrambles in place, and scrambling it again gives the bytes back.
#include <vector>

#include "FuzzInput.h"
#include "UserClient/Transport/CommonFunction.h"
#include "UserClient/Transport/PacketLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> bytes(data, data + size);
    char* begin = bytes.data();
    char* end = begin + bytes.size();
    char* incomplete = QvLegacy::CommonFunction::CheckBufferIsComplete(begin, end, false);
    FUZZ_CHECK(!incomplete || (incomplete >= begin && incomplete < end));
    char* wholeEnd = incomplete ? incomplete : end;
    const std::vector<char> original = bytes;
    for (char* p = begin; p < wholeEnd; p += QvLegacy::kPacketHeaderSize + QvLegacy::ReadPayloadLength(p)) {
        QvLegacy::CommonFunction::Unscramble(p);
        QvLegacy::CommonFunction::Scramble(p);
    }
    FUZZ_CHECK(bytes == original);
    return 0;
}
