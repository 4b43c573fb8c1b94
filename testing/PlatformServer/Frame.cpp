/*
 * Turns packets into bytes and a byte stream back into packets, with little-endian helpers for
 * payloads. FrameDecoder buffers whatever Feed gets, in pieces of any size, and Next takes one
 * complete packet at a time from the front.
 */
#include "PlatformServer/Frame.h"

#include <stdexcept>

namespace PlatformTest {

std::vector<uint8_t> ScramblePayload(uint8_t type, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out(payload.size());
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // The cast wraps modulo 256. For type 0x11, byte 0x05 becomes 0x10 - 0x05 = 0x0B, and a
        // second pass gives 0x05 again.
        out[i] = static_cast<uint8_t>(type - 1 - payload[i]);
    }
    return out;
}

std::vector<uint8_t> EncodeHeader(uint8_t type, uint16_t length)
{
    return {type, static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
}

std::vector<uint8_t> EncodePacket(uint8_t type, const std::vector<uint8_t>& payload, bool scramble)
{
    std::vector<uint8_t> out = EncodeHeader(type, static_cast<uint16_t>(payload.size()));
    // Only the payload is scrambled; the header stays plain so the receiver can read the type and
    // length first.
    const std::vector<uint8_t> body = scramble ? ScramblePayload(type, payload) : payload;
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void FrameDecoder::Feed(const uint8_t* data, std::size_t size)
{
    // Space is reclaimed only when everything has been read. With a partial packet waiting, new
    // bytes go behind it and m_read keeps its place.
    if (m_read > 0 && m_read == m_bytes.size()) {
        m_bytes.clear();
        m_read = 0;
    }
    m_bytes.insert(m_bytes.end(), data, data + size);
}

bool FrameDecoder::Next(Packet& out)
{
    if (PendingBytes() < kHeaderSize) {
        return false;
    }
    const uint8_t* p = m_bytes.data() + m_read;
    const std::size_t length = static_cast<std::size_t>(p[1]) | (static_cast<std::size_t>(p[2]) << 8);
    // An incomplete packet stays buffered and out is left alone, so the caller can feed more and
    // try again.
    if (PendingBytes() < kHeaderSize + length) {
        return false;
    }
    out.type = p[0];
    out.payload.assign(p + kHeaderSize, p + kHeaderSize + length);
    // Unscrambling happens here rather than in Feed, so SetScramble also affects packets already
    // buffered but not yet taken.
    if (m_scramble) {
        out.payload = ScramblePayload(out.type, out.payload);
    }
    m_read += kHeaderSize + length;
    return true;
}

void PutU8(std::vector<uint8_t>& out, uint8_t v)
{
    out.push_back(v);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    PutU16(out, static_cast<uint16_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

uint16_t GetU16(const std::vector<uint8_t>& in, std::size_t offset)
{
    if (offset + 2 > in.size()) {
        throw std::out_of_range("GetU16");
    }
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

uint32_t GetU32(const std::vector<uint8_t>& in, std::size_t offset)
{
    if (offset + 4 > in.size()) {
        throw std::out_of_range("GetU32");
    }
    uint32_t v = 0;
    // Starts from the highest byte: 02 01 00 00 reads as 0x0102 = 258.
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | in[offset + i];
    }
    return v;
}

} // namespace PlatformTest
