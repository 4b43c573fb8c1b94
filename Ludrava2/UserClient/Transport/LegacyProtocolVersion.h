#pragma once
// The protocol version byte a login block carries: the build part of the library's own
// version.

#include <cstdint>

namespace QvLegacy {

int16_t LegacyProtocolVersion();

} // namespace QvLegacy
