#pragma once
// The legacy packet framing, written once: [u8 type][u16 payload length][payload].
// Every header read or written anywhere in the transport goes through these helpers.

#include <cstddef>
#include <cstdint>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"

namespace QvLegacy {

constexpr std::size_t kPacketHeaderSize = 3;
constexpr std::size_t kMaxPayloadLength = 0xA00;
constexpr std::size_t kMaxPacketSize = kPacketHeaderSize + kMaxPayloadLength;
// What ReceiveCMD's output must hold: the largest packet and a terminating zero.
constexpr std::size_t kReceiveBufferSize = kMaxPayloadLength + 4;

// The packet must hold at least a whole header.
inline uint16_t ReadPayloadLength(const void* packet)
{
    Nodrik::MemoryReader reader(static_cast<const uint8_t*>(packet) + 1, sizeof(uint16_t));
    return reader.ReadUint16();
}

// The packet must have room for a whole header.
inline void WritePacketHeader(void* packet, uint8_t type, uint16_t length)
{
    Nodrik::MemoryWriter writer(packet, kPacketHeaderSize);
    writer.WriteUint8(type);
    writer.WriteUint16(length);
}

} // namespace QvLegacy
