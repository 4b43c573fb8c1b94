// Reads arbitrary bytes as a dictionary file (XML property list).
#include <cstddef>
#include <cstdint>

#include "Engine/DictionaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Engine::ValueMap map = Engine::ReadDictionaryData(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : map) {
        (void)entry.second.AsString();
    }
    return 0;
}
