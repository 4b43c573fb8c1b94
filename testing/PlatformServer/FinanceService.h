#pragma once
// The finance service (5) behind a scripted base server: store commands whose contents are
// JSON items [u16 length][UTF-8 JSON], in service envelopes.
//
//   PlatformTest::SendServiceState(peer, 5, 1);          // the service is available
//   PlatformTest::ServiceCommand ask;
//   if (!PlatformTest::ReadServiceCommand(peer, 5, ask)) return;   // e.g. 0x61 with the key
//   PlatformTest::SendFromService(peer, 5, 0x62, PlatformTest::JsonItem(R"({"productId":"p1","result":0})"));

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformServer/SessionServer.h"

namespace PlatformTest {

struct ServiceCommand {
    bool pass = false; // U2B 0xA9; a plain command (0xA8) otherwise
    uint8_t type = 0;
    Bytes content;
    std::string json; // the content's JSON item, when it holds one whole
};

// The service command in a client packet (U2B 0xA8 or 0xA9) for that service; false for any other.
bool ParseServiceCommand(const Packet& packet, uint32_t service, ServiceCommand& out);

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

// The prize side of the finance service, in its binary commands: answers the prize-kind
// query (11) with one kind, the list request (12) with the prizes in parts, and each claim
// (13) as its script says, recording what the client sent. Plugs into a lobby:
//
//   PlatformTest::PrizeService prizes({{1, "00060005", 250, false, u"gold"}});
//   lobby.availableServices = {5};
//   lobby.otherPackets = [&prizes](Peer& peer, const Packet& packet) { prizes.Handle(peer, packet); };
struct PrizeSpec {
    uint32_t id = 0;
    std::string code;
    uint32_t amount = 0;
    bool skip = false;
    std::u16string name = u"prize";
};

// How one claim is answered; claims past the script are confirmed.
enum class ClaimAnswer {
    Confirm, // a result naming the claimed ids
    Unknown, // a result naming ids nobody claimed
    Silent,  // no result at all
};

class PrizeService {
public:
    static constexpr uint32_t kService = 5;

    explicit PrizeService(std::vector<PrizeSpec> prizes, std::vector<ClaimAnswer> answers = {}, uint8_t kind = 1,
                          size_t itemsPerPart = 5);

    // Server thread: answers a packet of the client meant for the service; false for others.
    bool Handle(Peer& peer, const Packet& packet);

    // Any thread: the commands received so far, in order.
    std::vector<ServiceCommand> Received() const;
    // Waits until that many commands of the type were received.
    bool WaitFor(uint8_t type, size_t count, int timeoutMs) const;

    // The seven ids of a claim (13) and the eight values of a report (16).
    static std::vector<uint32_t> Values(const ServiceCommand& command);

private:
    Bytes PrizeItem(const PrizeSpec& prize) const;

    std::vector<PrizeSpec> m_prizes;
    std::vector<ClaimAnswer> m_answers;
    uint8_t m_kind;
    size_t m_itemsPerPart;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ServiceCommand> m_received;
    size_t m_claims = 0;
    uint32_t m_sequence = 1;
};

} // namespace PlatformTest
