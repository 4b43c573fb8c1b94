#pragma once
// The finance service (5) behind a scripted base server: store commands whose contents are
// JSON items [u16 length][UTF-8 JSON], in service envelopes.
//
//   PlatformTest::SendServiceState(peer, 5, 1);          // the service is available
//   PlatformTest::ServiceCommand ask;
//   if (!PlatformTest::ReadServiceCommand(peer, 5, ask)) return;   // e.g. 0x61 with the key
//   PlatformTest::SendFromService(peer, 5, 0x62, PlatformTest::JsonItem(R"({"productId":"p1","result":0})"));

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformServer/SessionServer.h"

namespace PlatformTest {

struct ServiceCommand {
    uint8_t type = 0;
    Bytes content;
    std::string json; // the content's JSON item, when it holds one whole
};

// The next pass command the client sends to that service (U2B 0xA9); false on time-out.
bool ReadServiceCommand(Peer& peer, uint32_t service, ServiceCommand& out, int timeoutMs = 10000);

Bytes JsonItem(const std::string& json);

// One part of a list: [u32 sequence id][u8 last][u16 count][items][title, last part only].
Bytes ListPart(uint32_t sequenceId, bool last, const std::vector<std::string>& jsonItems,
               const std::string& titleJson = std::string());

// A service command as the base server relays it (B2U 0xA0).
void SendFromService(Peer& peer, uint32_t service, uint8_t type, const Bytes& content);

// B2U 0x15: the state of a service for this user (1 available).
void SendServiceState(Peer& peer, uint8_t service, uint8_t state);

} // namespace PlatformTest
