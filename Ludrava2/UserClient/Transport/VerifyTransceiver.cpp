/*
 * Drives one picture verification against a verify-code server and condenses its progress into
 * m_resultState, which the caller polls between steps. Connecting and sending go through the
 * Transmitter base class, whose steps bring the replies to OnCommand. There a reply is copied
 * whole before the state changes, so a picture or verified state implies that its bytes are
 * present. The result record is kept raw and decoded separately by VerifyResultRecord::Read.
 */
#include "UserClient/Transport/VerifyTransceiver.h"

#include <algorithm>
#include <cstring>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "UserClient/Transport/ConnectionSteps.h"

namespace Qv2 {

namespace {

// How a verify-code server is reached: scrambled, protocol version 1, a
// non-blocking socket with 30 buffers, a 3 s connect.
constexpr int16_t kVerifyProtocolVersion = 1;
constexpr int kVerifySocketBuffers = 30;
constexpr int kVerifyConnectTimeoutMs = 3000;

constexpr std::size_t kResultGap = 3;

// Copies a whole reply of that size; a shorter one copies nothing.
template <std::size_t Size>
bool CopyReply(const void* data, uint16_t length, std::uint8_t (&out)[Size])
{
    std::uint8_t reply[Size];
    if (!ConnectionSteps::TryDecode(data, length, [&](Nodrik::MemoryReader& reader) { reader.Read(reply, Size); })) {
        return false;
    }
    std::memcpy(out, reply, Size);
    return true;
}

} // namespace

// Reads 1 + 3 + 4 + 64 + 3 = 75 of the 76 bytes and leaves the last one unread. The gap puts
// checkKey at offset 4 and the ticket at offset 8, so the order of the reads is the layout.
VerifyResultRecord VerifyResultRecord::Read(const std::uint8_t (&bytes)[kSize])
{
    VerifyResultRecord record;
    Nodrik::MemoryReader reader(bytes, kSize);
    record.result = reader.ReadUint8();
    ConnectionSteps::SkipBytes(reader, kResultGap);
    record.checkKey = reader.ReadUint32();
    reader.Read(record.ticket.data(), kTicketSize);
    reader.Read(record.tail.data(), kTailSize);
    return record;
}

VerifyTransceiver::VerifyTransceiver() = default;

VerifyTransceiver::~VerifyTransceiver() = default;

bool VerifyTransceiver::DoProceedConnect(const std::string& address, std::uint16_t port)
{
    m_resultState = RESULT_CONNECTING;
    SetRemoteAddress(address, port);
    m_resultState = ConnectionSteps::StateAfterConnect<std::int32_t>(
        Connect(true, kVerifyProtocolVersion, true, kVerifySocketBuffers, kVerifyConnectTimeoutMs), m_resultState,
        RESULT_CONNECT_FAILED);
    return m_resultState != RESULT_CONNECT_FAILED;
}

std::array<std::uint8_t, VerifyTransceiver::kRequestSize>
VerifyTransceiver::MakeVerifyRequest(const std::string& account, std::int32_t code)
{
    std::array<std::uint8_t, kRequestSize> payload{};
    Nodrik::MemoryWriter writer(payload.data(), kRequestSize);
    std::uint8_t field[kAccountField] = {};
    // Stops one byte short of the field: a 25-character account gives 19 bytes and byte 19 stays
    // zero. The code then starts at offset 20.
    std::memcpy(field, account.data(), std::min(account.size(), kAccountField - 1));
    writer.Write(field, kAccountField);
    writer.WriteUint32(static_cast<std::uint32_t>(code));
    return payload;
}

bool VerifyTransceiver::RequestToVerifyPic(const std::string& account, std::int32_t code)
{
    const std::array<std::uint8_t, kRequestSize> payload = MakeVerifyRequest(account, code);
    return SendData(U2V_VERIFY_PICTURE, payload.data(), kRequestSize) != QvLegacy::WYN_STATUS_NOTHING_DONE;
}

bool VerifyTransceiver::OnCommand(std::uint8_t type, const void* data, std::uint16_t length)
{
    switch (type) {
    case V2U_PICTURE:
        if (!CopyReply(data, length, m_picture)) {
            // False makes the transmitter close the connection; picture and state are still the
            // old ones at this point.
            return false;
        }
        m_resultState = RESULT_PICTURE;
        return true;
    case V2U_RESULT:
        if (!CopyReply(data, length, m_resultRecord)) {
            return false;
        }
        m_resultState = RESULT_VERIFIED;
        // OnDisconnect changes only the state, so the record copied above can still be read after
        // the close.
        Disconnect();
        return true;
    case V2U_REFUSAL:
        m_resultState = RESULT_REFUSED;
        return true;
    default:
        // An unknown command is ignored; false would close the connection.
        return true;
    }
}

} // namespace Qv2
