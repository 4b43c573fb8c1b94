// fuzz-link: Nodrik
// Base64 text from outside: decoding never fails unsafely, and what is encoded
// decodes back to the same bytes.
#include <exception>

#include "FuzzInput.h"
#include "Nodrik/Base64.h"
#include "Nodrik/SharedBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        Nodrik::Base64Decode(text);
    } catch (const std::exception&) {
    }
    try {
        Nodrik::SharedBuffer buffer;
        Nodrik::Base64Decode(text, buffer);
    } catch (const std::exception&) {
    }
    const std::string encoded = Nodrik::Base64Encode(data, static_cast<Nodrik::Uint32>(size));
    FUZZ_CHECK(Nodrik::Base64Decode(encoded) == text);
    return 0;
}
