// A row of the picture database as a damaged file gives it back: two texts,
// the first split from the second at the first NUL.
// fuzz-link: Tovera
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Tovera/components/AvatarLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    std::string id = input.substr(0, split);
    std::string time = split == std::string::npos ? std::string() : input.substr(split + 1);
    char* values[2] = {&id[0], &time[0]};
    std::map<int, std::int64_t> times;
    if (Tovera::HandleRecord(&times, 2, values, nullptr) != 0) __builtin_trap(); // rows always go on
    if (times.size() > 1) __builtin_trap();
    return 0;
}
