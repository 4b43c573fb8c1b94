// Decodes a list of service events ([u16 count][events]) the way a pass command carries
// them, writes each decoded event back and checks the bytes agree, then reads the JSON
// form back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "Nodrik/Exception.h"
#include "Qv2/ServiceEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF) return 0;
    Nodrik::MemoryReader reader(data, static_cast<uint32_t>(size));
    try {
        const uint16_t count = reader.ReadUint16();
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t* start = reader.GetCurrent();
            std::shared_ptr<Qv2::ServiceEvent> event;
            Qv2::ServiceEvent::Deserialize(reader, event);
            if (!event) break;
            const uint32_t used = static_cast<uint32_t>(reader.GetCurrent() - start);
            std::vector<uint8_t> again(used);
            Nodrik::MemoryWriter writer(again.data(), used);
            Qv2::ServiceEvent::Serialize(writer, event);
            if (writer.GetWrittenSize() != used || std::memcmp(again.data(), start, used) != 0) std::abort();
            auto copy = std::make_shared<Qv2::ServiceEvent>();
            if (!copy->TryParseJson(event->ToJson())) std::abort();
        }
    } catch (const std::exception&) {
    }
    return 0;
}
