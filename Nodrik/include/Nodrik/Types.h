#pragma once

#include <cstdint>

namespace Nodrik {

// Fixed-width names used in record layouts and byte-exact messages
// ("sizeof( Uint8 )" appears in the reader's and writer's check texts).
typedef std::uint8_t Uint8;
typedef std::uint16_t Uint16;
typedef std::uint32_t Uint32;
typedef std::uint64_t Uint64;
typedef std::int8_t Sint8;
typedef std::int16_t Sint16;
typedef std::int32_t Sint32;
typedef std::int64_t Sint64;

} // namespace Nodrik
