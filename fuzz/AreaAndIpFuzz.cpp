// The area-and-IP reply: Big5 text from the server.
// fuzz-link: Tovera
#include <cstddef>
#include <cstdint>
#include <string>

#include "Nodrik/Unicode.h"
#include "Tovera/components/DeviceUtility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    Tovera::DeviceUtility::IpOfAreaReply(Nodrik::ConvertString_BIG5_TO_UTF8(body));
    return 0;
}
