#pragma once
// The test server's own reading of the legacy packet layout, written from the byte
// layout alone so that it checks the client's framing instead of sharing its code.
//
//   PlatformTest::FrameDecoder decoder(true);          // peer scrambles payloads
//   decoder.Feed(bytes, n);
//   PlatformTest::Packet packet;
//   while (decoder.Next(packet)) { ... }
//
// Layout: [u8 type][u16 little-endian payload length][payload]; with scrambling on,
// each payload byte b travels as (type - 1 - b) mod 256.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PlatformTest {

constexpr std::size_t kHeaderSize = 3;
constexpr std::size_t kMaxPayload = 0xA00;

struct Packet {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

// The scramble is its own inverse.
std::vector<uint8_t> ScramblePayload(uint8_t type, const std::vector<uint8_t>& payload);

// Header and (optionally scrambled) payload; the length field is written as given by the
// payload size, cut to 16 bits, so tests can build oversized headers with EncodeHeader.
std::vector<uint8_t> EncodePacket(uint8_t type, const std::vector<uint8_t>& payload, bool scramble);
std::vector<uint8_t> EncodeHeader(uint8_t type, uint16_t length);

class FrameDecoder {
public:
    explicit FrameDecoder(bool scramble) : m_scramble(scramble) {}

    void SetScramble(bool scramble) { m_scramble = scramble; }
    void Feed(const uint8_t* data, std::size_t size);
    // Takes the next complete packet; false while none is complete.
    bool Next(Packet& out);
    std::size_t PendingBytes() const { return m_bytes.size() - m_read; }

private:
    bool m_scramble;
    std::vector<uint8_t> m_bytes;
    std::size_t m_read = 0;
};

// Little-endian helpers for scripting payloads.
void PutU8(std::vector<uint8_t>& out, uint8_t v);
void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutString(std::vector<uint8_t>& out, const std::string& text); // [u16 length][bytes]
uint16_t GetU16(const std::vector<uint8_t>& in, std::size_t offset);
uint32_t GetU32(const std::vector<uint8_t>& in, std::size_t offset);

} // namespace PlatformTest
