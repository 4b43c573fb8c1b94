#include "PlatformServer/FinanceService.h"

#include <algorithm>

namespace PlatformTest {

bool ReadServiceCommand(Peer& peer, uint32_t service, ServiceCommand& out, int timeoutMs)
{
    Packet packet;
    while (peer.ReadType(0xA9, packet, timeoutMs)) {
        const Bytes& p = packet.payload;
        if (p.size() < 7) continue;
        const uint32_t index = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
        if (index != service) continue;
        out.type = p[4];
        const size_t length = p[5] | (p[6] << 8);
        out.content.assign(p.begin() + 7, p.begin() + 7 + std::min(length, p.size() - 7));
        out.json.clear();
        if (out.content.size() >= 2) {
            const size_t textLength = out.content[0] | (out.content[1] << 8);
            if (textLength + 2 == out.content.size()) out.json.assign(out.content.begin() + 2, out.content.end());
        }
        return true;
    }
    return false;
}

Bytes JsonItem(const std::string& json)
{
    Bytes b;
    PutString(b, json);
    return b;
}

Bytes ListPart(uint32_t sequenceId, bool last, const std::vector<std::string>& jsonItems, const std::string& titleJson)
{
    Bytes b;
    PutU32(b, sequenceId);
    PutU8(b, last ? 1 : 0);
    PutU16(b, static_cast<uint16_t>(jsonItems.size()));
    for (const std::string& item : jsonItems) PutString(b, item);
    if (last) PutString(b, titleJson);
    return b;
}

void SendFromService(Peer& peer, uint32_t service, uint8_t type, const Bytes& content)
{
    peer.Send(0xA0, Envelope(service, type, content));
}

void SendServiceState(Peer& peer, uint8_t service, uint8_t state)
{
    peer.Send(0x15, Bytes{service, state});
}

} // namespace PlatformTest
