#include "UserClient/Transport/PeerAddress.h"

namespace QvLegacy {

bool ParsePeerAddress(const std::string& text, uint16_t port, Nodrik::IpAddress& out)
{
    if (port == 0 || text.empty()) {
        return false;
    }
    // Digits and dots only: TryParse alone would take spaces and signs inside the numbers.
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    Nodrik::IpAddress parsed;
    if (!parsed.TryParse(text)) {
        return false;
    }
    out = parsed;
    return true;
}

} // namespace QvLegacy
