/*
 * Reads and writes service commands inside their envelopes, and plays a scripted prize service on
 * top of them. ParseServiceCommand unwraps a client packet and SendFromService wraps an answer in
 * the same layout. PrizeService::Handle joins the two: it records the command under a mutex, wakes
 * waiting threads, then sends its answer. Received and WaitFor share that record, so a test thread
 * can follow what the client sent.
 */
#include "PlatformServer/FinanceService.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace PlatformTest {

// Leaves out untouched when it returns false. The seven bytes checked for are the envelope header:
// u32 service, u8 type, u16 length.
bool ParseServiceCommand(const Packet& packet, uint32_t service, ServiceCommand& out)
{
    const Bytes& p = packet.payload;
    if ((packet.type != 0xA8 && packet.type != 0xA9) || p.size() < 7) return false;
    const uint32_t index = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    if (index != service) return false;
    out.pass = packet.type == 0xA9;
    out.type = p[4];
    const size_t length = p[5] | (p[6] << 8);
    // A length beyond the packet's end is cut to what is there, and bytes past the stated length
    // are ignored.
    out.content.assign(p.begin() + 7, p.begin() + 7 + std::min(length, p.size() - 7));
    out.json.clear();
    if (out.content.size() >= 2) {
        const size_t textLength = out.content[0] | (out.content[1] << 8);
        // Only an exact fit counts as JSON: a prefix of 5 needs a content of 7 bytes. Otherwise
        // json stays empty, and the raw bytes are still in content.
        if (textLength + 2 == out.content.size()) out.json.assign(out.content.begin() + 2, out.content.end());
    }
    return true;
}

bool ReadServiceCommand(Peer& peer, uint32_t service, ServiceCommand& out, int timeoutMs)
{
    Packet packet;
    // Passes for other services are read and dropped. Each read gets the full timeoutMs, so such
    // packets can lengthen the total wait.
    while (peer.ReadType(0xA9, packet, timeoutMs)) {
        if (ParseServiceCommand(packet, service, out)) return true;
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
    // The title follows the items in the last part alone, so a reader has to look at the last flag
    // before expecting it.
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

// At least one item goes into each part; with zero, the sending loop in Handle would never
// advance.
PrizeService::PrizeService(std::vector<PrizeSpec> prizes, std::vector<ClaimAnswer> answers, uint8_t kind,
                           size_t itemsPerPart)
    : m_prizes(std::move(prizes)), m_answers(std::move(answers)), m_kind(kind),
      m_itemsPerPart(std::max<size_t>(itemsPerPart, 1))
{
}

Bytes PrizeService::PrizeItem(const PrizeSpec& prize) const
{
    Bytes b;
    PutU32(b, prize.id);
    PutString(b, prize.code);
    PutU32(b, prize.amount);
    PutU8(b, prize.skip ? 1 : 0);
    // The name's length counts UTF-16 units, not bytes: u"gold" is written as 4 followed by 8
    // bytes.
    PutU16(b, static_cast<uint16_t>(prize.name.size()));
    for (char16_t unit : prize.name) PutU16(b, static_cast<uint16_t>(unit));
    for (int i = 0; i < 3; ++i) PutDate(b, 2026, 12, 29);
    PutU8(b, 0); // extra
    return b;
}

bool PrizeService::Handle(Peer& peer, const Packet& packet)
{
    ServiceCommand command;
    if (!ParseServiceCommand(packet, kService, command)) return false;
    bool answerClaim = false;
    bool confirm = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received.push_back(command);
        if (command.type == 13) {
            const ClaimAnswer answer = m_claims < m_answers.size() ? m_answers[m_claims] : ClaimAnswer::Confirm;
            ++m_claims;
            answerClaim = answer != ClaimAnswer::Silent;
            confirm = answer == ClaimAnswer::Confirm;
        }
    }
    // Waiters wake before the answer is sent, so a successful WaitFor proves receipt of the
    // command, not delivery of the reply.
    m_changed.notify_all();
    if (command.type == 11) {
        SendFromService(peer, kService, 11, Bytes{m_kind});
    } else if (command.type == 12) {
        // [u32 sequence id][u8 last][u16 count][items], in parts.
        const uint32_t sequence = m_sequence++;
        size_t sent = 0;
        // Twelve prizes at five per part go out as 5, 5 and 2, all with one sequence id. An empty
        // list still sends one part, with count 0 and the last flag set.
        do {
            const size_t count = std::min(m_itemsPerPart, m_prizes.size() - sent);
            Bytes part;
            PutU32(part, sequence);
            PutU8(part, sent + count == m_prizes.size() ? 1 : 0);
            PutU16(part, static_cast<uint16_t>(count));
            for (size_t i = sent; i < sent + count; ++i) PutBytes(part, PrizeItem(m_prizes[i]));
            SendFromService(peer, kService, 12, part);
            sent += count;
        } while (sent < m_prizes.size());
    } else if (command.type == 13 && answerClaim) {
        // Seven records of [u8][u32 prize id].
        Bytes result;
        for (uint32_t id : Values(command)) {
            PutU8(result, 1);
            // Zero ids stay zero in either case. For an unknown answer, id 1 becomes 1000001.
            PutU32(result, id == 0 || confirm ? id : id + 1000000);
        }
        SendFromService(peer, kService, 14, result);
    }
    return true;
}

std::vector<ServiceCommand> PrizeService::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

// Counts from the start of the record, so commands that arrived before the call count too. Returns
// false if the time runs out first.
bool PrizeService::WaitFor(uint8_t type, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<size_t>(std::count_if(m_received.begin(), m_received.end(),
                                                 [type](const ServiceCommand& c) { return c.type == type; })) >= count;
    });
}

std::vector<uint32_t> PrizeService::Values(const ServiceCommand& command)
{
    std::vector<uint32_t> values;
    // A tail shorter than four bytes is dropped, which also keeps GetU32 from throwing.
    for (size_t offset = 0; offset + 4 <= command.content.size(); offset += 4) {
        values.push_back(GetU32(command.content, offset));
    }
    return values;
}

} // namespace PlatformTest
