#include "Engine/CompiledChunk.h"

#include <cstdint>

namespace Engine {
namespace {

constexpr std::string_view kMark = "\x1bLJ";
constexpr unsigned char kDumpVersion = 2; // LuaJIT 2.1
enum DumpFlag : std::uint32_t { BIG_ENDIAN_DUMP = 1, STRIPPED = 2, USES_FFI = 4, TWO_SLOT_FRAMES = 8 };
constexpr std::uint32_t kKnownFlags = BIG_ENDIAN_DUMP | STRIPPED | USES_FFI | TWO_SLOT_FRAMES;
constexpr std::size_t kMaxNameLength = 4096;

// An unsigned LEB128 number of at most 32 bits; no value when it runs past
// the end or over 32 bits.
std::optional<std::uint32_t> ReadNumber(std::string_view data, std::size_t& at)
{
    std::uint64_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= data.size()) return std::nullopt;
        const auto byte = static_cast<unsigned char>(data[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            if (value > 0xffffffffu) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
    }
    return std::nullopt;
}

} // namespace

bool IsCompiledChunk(std::string_view chunk)
{
    return !chunk.empty() && chunk[0] == kMark[0];
}

std::optional<std::string> CheckCompiledChunk(std::string_view chunk)
{
    if (chunk.size() < kMark.size() + 2 || chunk.substr(0, kMark.size()) != kMark)
        return std::string("compiled chunk without the LuaJIT mark");
    if (static_cast<unsigned char>(chunk[kMark.size()]) != kDumpVersion)
        return std::string("compiled chunk of another LuaJIT version");
    std::size_t at = kMark.size() + 1;
    const std::optional<std::uint32_t> flags = ReadNumber(chunk, at);
    if (!flags || (*flags & ~kKnownFlags) != 0) return std::string("compiled chunk with unknown flags");
    if (*flags & BIG_ENDIAN_DUMP) return std::string("compiled chunk of a big-endian machine");
    if ((*flags & STRIPPED) == 0) {
        const std::optional<std::uint32_t> nameLength = ReadNumber(chunk, at);
        if (!nameLength || *nameLength > kMaxNameLength || *nameLength > chunk.size() - at)
            return std::string("compiled chunk with a damaged name");
    }
    return std::nullopt;
}

} // namespace Engine
