#pragma once
// Where a server tells the client to go next. Only a dotted IPv4 text with a non-zero
// port is taken: host names would be resolved on the caller's thread, and "any" or a
// port of 0 can only be a broken or hostile peer.

#include <cstdint>
#include <string>

#include "Nodrik/IpAddress.h"

namespace QvLegacy {

bool ParsePeerAddress(const std::string& text, uint16_t port, Nodrik::IpAddress& out);

} // namespace QvLegacy
