// fuzz-link: Tovera
// Header bytes of a login exchange's reply: whatever they hold, the cookies
// sent back are " name=value;" pieces with no byte that could end or add a
// header line.
#include <cstdint>
#include <string>

#include "FuzzInput.h"

#include "Tovera/components/LoginCookies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const bool anyCase = in.TakeBool();
    const std::string header = in.TakeRest();
    const std::string cookies =
        Tovera::CollectLoginCookies(header, anyCase ? Tovera::CookieMarkerCase::ANY : Tovera::CookieMarkerCase::EXACT);
    for (char c : cookies) {
        const unsigned char byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte >= 0x20 && byte < 0x7F);
    }
    FUZZ_CHECK(cookies.empty() || (cookies.front() == ' ' && cookies.back() == ';'));
    FUZZ_CHECK(cookies.size() <= header.size() + 2);
    return 0;
}
