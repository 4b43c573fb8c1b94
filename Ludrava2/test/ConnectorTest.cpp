/*
 * Drives a Connector against a scripted server on the loopback address, after testing the
 * scrambling, the completeness scan and the buffer pool on their own. Sending takes two steps:
 * SendData queues a packet in elements of the pool, FlushData writes the queue to the socket.
 * Receiving does too: ReceivePacket takes in whatever bytes have arrived, ReceiveCMD hands out one
 * whole packet. Neither waits for the network, so the helpers here poll. A connection must be
 * started first and is then driven by one thread until Disconnect. Server scripts run beside the
 * test, and one that waits for the client's close keeps the connection open meanwhile.
 */
#include "UserClient/Transport/Connector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "PlatformServer/TestServer.h"
#include "TestSupport/TraceCapture.h"

using namespace QvLegacy;
using PlatformTest::Packet;
using PlatformTest::Peer;
using PlatformTest::Server;
using PlatformTest::ServerOptions;

namespace {

using Bytes = std::vector<uint8_t>;

// Header and plain payload; nothing is scrambled here.
Bytes MakePacket(uint8_t type, const Bytes& payload)
{
    Bytes packet = PlatformTest::EncodeHeader(type, static_cast<uint16_t>(payload.size()));
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Byte i is seed + 7 * i, cut to eight bits: a seed of 0x3C gives 3C 43 4A. As 7 is odd, 256 bytes
// in a row all differ, so lost or shifted bytes are noticed.
Bytes Filled(std::size_t n, uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

// The buffer argument decides the size of the pool: 1 gives 10 elements, 2 gives 20.
WynStatus StartTo(Connector& c, uint16_t port, bool scramble = true, int buffers = 2, int timeoutMs = 5000)
{
    return c.Start("127.0.0.1", port, buffers, scramble, true, timeoutMs, false);
}

// Polls until one packet is handed out; the result is the last ReceiveCMD status.
WynStatus ReceiveOne(Connector& c, std::vector<char>& out, int limitMs = 10000)
{
    // ReceiveCMD gets a bare pointer and no size, so the vector must have the full receive size
    // before each call.
    out.assign(kReceiveBufferSize, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    WynStatus status = WYN_STATUS_NOTHING_DONE;
    while (std::chrono::steady_clock::now() < deadline) {
        // The status of this call is not looked at: a close or a bad packet shows up in
        // ReceiveCMD, after the good packets before it.
        c.ReceivePacket();
        status = c.ReceiveCMD(out.data());
        // Errors end the wait as well as packets do, so callers compare the status with the one
        // they expect.
        if (status != WYN_STATUS_NOTHING_DONE) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

WynStatus FlushAll(Connector& c, bool force, int limitMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    WynStatus status = c.FlushData(force);
    // Only TRY_LATER is repeated. A flow limit comes back at once, so an unforced call can return
    // with data still queued.
    while (status == WYN_STATUS_TRY_LATER && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = c.FlushData(force);
    }
    return status;
}

Bytes PayloadOf(const std::vector<char>& packet)
{
    // The length comes from the packet's own header, so the zero byte behind the payload is left
    // out.
    const uint16_t n = ReadPayloadLength(packet.data());
    return Bytes(packet.begin() + kPacketHeaderSize, packet.begin() + kPacketHeaderSize + n);
}

} // namespace

// --- scramble and completeness scan -------------------------------------------------------

TEST(CommonFunctionTest, ScrambleMapsEachPayloadByteAndIsItsOwnInverse)
{
    struct Case {
        uint8_t type;
        uint8_t in;
        uint8_t out;
    };
    // Each byte b becomes type - 1 - b, modulo 256: for type 0xA8 and 0x41 that is 0xA7 - 0x41 =
    // 0x66. Type 0x01 with byte 0x01 and type 0x00 with byte 0x00 wrap below zero to 0xFF.
    const Case cases[] = {
        {0x01, 0x00, 0x00}, {0x01, 0x01, 0xFF}, {0x00, 0x00, 0xFF},
        {0x11, 0x00, 0x10}, {0x11, 0x10, 0x00}, {0xA8, 0x41, 0x66},
    };
    for (const Case& c : cases) {
        char packet[4] = {static_cast<char>(c.type), 1, 0, static_cast<char>(c.in)};
        CommonFunction::Scramble(packet);
        EXPECT_EQ(static_cast<uint8_t>(packet[3]), c.out) << "type " << int(c.type) << " byte " << int(c.in);
        EXPECT_EQ(static_cast<uint8_t>(packet[0]), c.type) << "the header stays plain";
        // Applying the formula twice gives (type - 1) - (type - 1 - b) = b, so the way back is the
        // same step.
        CommonFunction::Unscramble(packet);
        EXPECT_EQ(static_cast<uint8_t>(packet[3]), c.in);
    }
    // Both length bytes are 0, so the 42 lies beyond the packet.
    char empty[4] = {5, 0, 0, 42};
    CommonFunction::Scramble(empty);
    EXPECT_EQ(empty[3], 42) << "a zero length touches nothing behind the header";
}

// The plain form the scramble must keep to: payload byte b -> (type - 1 - b) mod 256.
void ScrambleByteAtATime(uint8_t type, uint8_t* payload, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        payload[i] = static_cast<uint8_t>(type - 1 - payload[i]);
    }
}

TEST(CommonFunctionTest, ScrambleMatchesTheByteAtATimeFormAtEveryLengthAndOffset)
{
    constexpr std::size_t kGuard = 32; // bytes on either side that must stay untouched
    // Sixteen starts in a row cover every alignment to 16 bytes, whatever address the vector has.
    constexpr std::size_t kOffsets = 16;
    // Room for the largest case: the last start is 32 + 15 = 47, and 2560 payload bytes end at
    // 2607, which leaves 33 of the 2640 bytes as guard.
    const Bytes source = Filled(kMaxPayloadLength + kOffsets + 2 * kGuard, 0x3C);
    for (uint8_t type : {uint8_t(0x00), uint8_t(0x88)}) {
        Bytes inPlace(source.size());
        Bytes copied(source.size());
        Bytes expected(source.size());
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            for (std::size_t length = 0; length <= kMaxPayloadLength; ++length) {
                const std::size_t begin = kGuard + offset;
                inPlace = source;
                expected = source;
                ScrambleByteAtATime(type, expected.data() + begin, length);
                // Source and destination are the same here; the call further down uses two
                // separate buffers. Both uses must give the same bytes.
                CommonFunction::ScrambleBytes(type, inPlace.data() + begin, inPlace.data() + begin, length);
                // A fresh filling for each round, so a write just before or behind the range shows
                // as a byte other than 0xEE.
                std::fill(copied.begin(), copied.end(), 0xEE);
                CommonFunction::ScrambleBytes(type, copied.data() + begin, source.data() + begin, length);
                // One result for each round and not one check for each byte, since the loops make
                // 2 x 16 x 2561 = 81952 rounds. The in-place buffer is compared as a whole, guards
                // included.
                const bool same =
                    std::equal(expected.begin(), expected.end(), inPlace.begin()) &&
                    std::equal(expected.begin() + begin, expected.begin() + begin + length, copied.begin() + begin) &&
                    copied[begin - 1] == 0xEE && copied[begin + length] == 0xEE;
                if (!same) {
                    FAIL() << "type " << int(type) << ", offset " << offset << ", length " << length;
                }
            }
        }
    }
    // Through the packet form, whose length comes from the header.
    Bytes packet = MakePacket(0x11, Filled(kMaxPayloadLength, 9));
    Bytes expected = packet;
    ScrambleByteAtATime(0x11, expected.data() + kPacketHeaderSize, kMaxPayloadLength);
    CommonFunction::Scramble(packet.data());
    EXPECT_EQ(packet, expected);
}

TEST(CommonFunctionTest, CheckBufferIsCompleteFindsTheFirstCutPacket)
{
    const Bytes first = MakePacket(1, {1, 2});
    const Bytes second = MakePacket(2, {3, 4, 5});
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    std::vector<char> buffer(both.begin(), both.end());
    char* begin = buffer.data();
    // The first packet has 3 header and 2 payload bytes, so the second starts at 5; both together
    // take 11.
    const std::ptrdiff_t secondStart = static_cast<std::ptrdiff_t>(first.size());

    struct Case {
        const char* name;
        std::ptrdiff_t end;
        bool skip;
        std::ptrdiff_t expected; // -1: null
    };
    // The result is the start of the first packet that is cut off, or null when the end falls on a
    // packet boundary. With an end at 5 + 4 = 9 the second packet has its header and one of three
    // payload bytes, so its start is returned. Skipping gives null even for a cut packet.
    const Case cases[] = {
        {"empty", 0, false, -1},
        {"fewer than a header", 2, false, 0},
        {"one whole packet", secondStart, false, -1},
        {"inside the second header", secondStart + 1, false, secondStart},
        {"inside the second payload", secondStart + 4, false, secondStart},
        {"two whole packets", static_cast<std::ptrdiff_t>(buffer.size()), false, -1},
        {"skip", 2, true, -1},
    };
    for (const Case& c : cases) {
        char* result = CommonFunction::CheckBufferIsComplete(begin, begin + c.end, c.skip);
        if (c.expected < 0) {
            EXPECT_EQ(result, nullptr) << c.name;
        } else {
            EXPECT_EQ(result, begin + c.expected) << c.name;
        }
    }
}

TEST(CommonFunctionTest, GraceTimerToleratesUntilItsPeriodPassed)
{
    CommonFunction f;
    f.SetGraceMs(50);
    SocketArrayElem elem;
    EXPECT_EQ(f.ExceptionTimer(&elem), WYN_STATUS_TOLERATED_ERROR);
    // The first error notes its time in the element itself, so the grace period belongs to one
    // socket.
    EXPECT_NE(elem.graceStartMs, 0u);
    EXPECT_EQ(f.ExceptionTimer(&elem), WYN_STATUS_TOLERATED_ERROR);
    // Well beyond the 50 ms, so a coarse clock cannot spoil the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(f.ExceptionTimer(&elem), WYN_STATUS_NETWORK_FAILURE);
}

TEST(BufferAllocatorTest, HandsOutEveryElementOnceAndRecyclesReleasedOnes)
{
    BufferAllocator pool(3);
    BufferElem* a = pool.Allocate();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->index, 0u);
    EXPECT_EQ(a->read, a->data);
    EXPECT_EQ(a->write, a->data);
    BufferElem* b = pool.Allocate();
    BufferElem* c = pool.Allocate();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // The write position is not moved, so the element looks unused; the byte must be gone after
    // the release even so.
    b->write[0] = 'x';
    EXPECT_TRUE(pool.Release(b));
    // Freeing twice would let two later Allocate calls return the same element.
    EXPECT_FALSE(pool.Release(b)) << "a second release must not free the element twice";
    EXPECT_FALSE(pool.Release(nullptr));
    BufferElem* again = pool.Allocate();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->data[0], 0) << "released elements are zeroed";
    EXPECT_EQ(pool.Allocate(), nullptr);
}

TEST(BufferAllocatorTest, ReleaseClearsWhatWasUsedSoARecycledElementHoldsOnlyZeros)
{
    // Amounts on both sides of 64, none at all and a completely full element, so that a clearing
    // step which works in blocks must get its edges right.
    for (uint32_t used : {0u, 1u, 63u, 64u, 65u, 0xA00u, BufferElem::kDataSize}) {
        BufferAllocator pool(1);
        BufferElem* e = pool.Allocate();
        ASSERT_NE(e, nullptr);
        std::memset(e->data, 0x5A, used);
        e->write += used;
        // Half of the data counts as read already; that part must be cleared like the rest.
        e->read += used / 2;
        ASSERT_TRUE(pool.Release(e));
        BufferElem* again = pool.Allocate();
        ASSERT_EQ(again, e);
        EXPECT_EQ(again->Room(), BufferElem::kDataSize);
        EXPECT_EQ(std::count(again->data, again->data + again->capacity, 0), static_cast<long>(again->capacity))
            << used << " bytes used";
    }
    // The second argument sets how many bytes each element holds, in place of the usual size.
    BufferAllocator large(2, 0x8000);
    BufferElem* e = large.Allocate();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->capacity, 0x8000u);
    EXPECT_EQ(e->Room(), 0x8000u);
    EXPECT_EQ(std::count(e->data, e->data + e->capacity, 0), 0x8000);
}

TEST(ConnectorTest, NumericHostTexts)
{
    // The text is judged by its characters and not as an address: digits and dots pass even when
    // incomplete, and so does the empty text, while letters and colons do not.
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"127.0.0.1", true}, {"10.0.0", true}, {"localhost", false}, {"1.2.3.a", false}, {"::1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Connector::IsNumericIP(c.first), c.second) << c.first;
    }
}

// --- framing on the wire ---------------------------------------------------------------------

TEST(ConnectorTest, PacketsLeaveFramedAndScrambledByteForByte)
{
    struct Case {
        const char* name;
        bool scramble;
        uint8_t type;
        Bytes payload;
        Bytes wirePayload; // as the peer sees it without unscrambling
    };
    // For type 0x11 the byte 0x41 travels as 0x10 - 0x41 = 0xCF, modulo 256. Without scrambling
    // the payload leaves as it was given.
    const std::vector<Case> cases = {
        {"scrambled 0x11", true, 0x11, {0x00, 0x10, 0x41}, {0x10, 0x00, 0xCF}},
        {"scrambled type 1", true, 0x01, {0x00, 0x01}, {0x00, 0xFF}},
        {"plain", false, 0x20, {0xAB, 0xCD}, {0xAB, 0xCD}},
    };
    for (const Case& c : cases) {
        ServerOptions raw;
        raw.scramble = false; // the server keeps the bytes exactly as they travelled
        Server server([](Peer& peer) { peer.WaitForClientClose(10000); }, raw);
        Connector connector;
        ASSERT_EQ(StartTo(connector, server.Port(), c.scramble), WYN_STATUS_DONE) << c.name;
        ASSERT_EQ(connector.SendData(c.type, c.payload.data(), static_cast<uint16_t>(c.payload.size())),
                  WYN_STATUS_DONE);
        ASSERT_EQ(FlushAll(connector, false), WYN_STATUS_DONE);
        Packet packet;
        ASSERT_TRUE(server.WaitForPacket(c.type, 10000, &packet)) << c.name;
        EXPECT_EQ(packet.payload, c.wirePayload) << c.name;
        connector.Disconnect();
    }
}

TEST(ConnectorTest, PrefixedPacketCarriesPrefixLengthAndData)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    const char prefix[] = {'A', 'B'};
    const char data[] = {'x', 'y', 'z'};
    ASSERT_EQ(connector.SendDataWithPrefix(0x20, prefix, 2, data, 3), WYN_STATUS_DONE);
    ASSERT_EQ(FlushAll(connector, false), WYN_STATUS_DONE);
    Packet packet;
    ASSERT_TRUE(server.WaitForPacket(0x20, 10000, &packet));
    // Between prefix and data stands the length of the data alone, 3, in two bytes with the low
    // one first.
    EXPECT_EQ(packet.payload, (Bytes{'A', 'B', 0x03, 0x00, 'x', 'y', 'z'}));
}

TEST(ConnectorTest, PayloadLimitIsTheLargestPayloadInBothForms)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    // One byte more than the limit of 2560, so the same buffer serves the refused and the accepted
    // call.
    const Bytes big = Filled(kMaxPayloadLength + 1, 3);

    TestSupport::TraceCapture trace;
    EXPECT_EQ(connector.SendData(0x30, big.data(), static_cast<uint16_t>(kMaxPayloadLength + 1)),
              WYN_STATUS_NOTHING_DONE);
    EXPECT_TRUE(trace.ContainsFragment("Command length overflow"));
    EXPECT_TRUE(trace.ContainsFragment("  cmdType: 48, length: 2561"));
    trace.Clear();
    // 2559 + 1 would just reach the limit; the two length bytes between prefix and data count too
    // and make it 2562.
    EXPECT_EQ(connector.SendDataWithPrefix(0x31, big.data(), 0x9FF, big.data(), 1), WYN_STATUS_NOTHING_DONE);
    EXPECT_TRUE(trace.ContainsFragment("  cmdType: 49, prefixLength: 2559, bufferLength: 1"));
    EXPECT_EQ(connector.SendData(0, nullptr, 0), WYN_STATUS_NOTHING_DONE) << "an empty type-0 packet is refused";

    // Exactly the limit goes through, on the same connection that refused the calls before.
    EXPECT_EQ(connector.SendData(0x30, big.data(), static_cast<uint16_t>(kMaxPayloadLength)), WYN_STATUS_DONE);
    ASSERT_EQ(FlushAll(connector, false), WYN_STATUS_DONE);
    Packet packet;
    ASSERT_TRUE(server.WaitForPacket(0x30, 10000, &packet));
    EXPECT_EQ(packet.payload, Bytes(big.begin(), big.begin() + kMaxPayloadLength));
}

TEST(ConnectorTest, RunningOutOfSendElementsRefusesWithoutDroppingQueuedPackets)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port(), true, 1), WYN_STATUS_DONE); // a pool of 10
    ASSERT_EQ(connector.GetBufferCount(), 10u);
    const Bytes payload = Filled(kMaxPayloadLength, 1);
    // Each of these full packets takes up an element, so ten of them use up the pool.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(connector.SendData(0x40, payload.data(), static_cast<uint16_t>(payload.size())), WYN_STATUS_DONE);
    }
    TestSupport::TraceCapture trace;
    EXPECT_EQ(connector.SendData(0x40, payload.data(), static_cast<uint16_t>(payload.size())), WYN_STATUS_NOTHING_DONE);
    EXPECT_TRUE(trace.ContainsFragment("No empty send buffer"));
    EXPECT_TRUE(trace.ContainsFragment("Out of socket buffers"));
    // Forced, so that flow control cannot hold back part of the ten packets.
    ASSERT_EQ(FlushAll(connector, true), WYN_STATUS_DONE);
    // The server reads at its own pace, so it gets up to two seconds to see them all.
    for (int i = 0; i < 200 && server.CountReceived(0x40) < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(server.CountReceived(0x40), 10u);
    // Elements go back to the pool once their bytes are written.
    EXPECT_EQ(connector.GetFreeBufferCount(), 10u);
}

// --- receiving -------------------------------------------------------------------------------

TEST(ConnectorTest, PacketsAreHandedOutWholeHoweverTheBytesArrive)
{
    const Bytes one = PlatformTest::EncodePacket(0x21, {1, 2, 3}, true);
    const Bytes two = PlatformTest::EncodePacket(0x22, {4, 5}, true);
    Server server([&](Peer& peer) {
        Bytes both = one;
        both.insert(both.end(), two.begin(), two.end());
        peer.SendRaw(both); // two packets in one write
        Packet ack;
        // The script waits for a command from the client between its writes, so the test decides
        // when the next bytes leave.
        peer.ReadCommand(ack);
        // Three header bytes and one of the three payload bytes.
        peer.SendRaw(Bytes(one.begin(), one.begin() + 4)); // a packet split in two writes
        peer.ReadCommand(ack);
        peer.SendRaw(Bytes(one.begin() + 4, one.end()));
        peer.WaitForClientClose(10000);
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    std::vector<char> packet;
    ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE);
    EXPECT_EQ(static_cast<uint8_t>(packet[0]), 0x21);
    EXPECT_EQ(PayloadOf(packet), (Bytes{1, 2, 3}));
    ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE);
    EXPECT_EQ(static_cast<uint8_t>(packet[0]), 0x22);
    EXPECT_EQ(PayloadOf(packet), (Bytes{4, 5}));

    const uint8_t ack = 0;
    // The content does not matter; the packet just lets the script take its next step.
    connector.SendData(0x50, &ack, 1);
    FlushAll(connector, false);
    // Time for the four bytes to arrive. Should they be late, the check below holds as well, since
    // there is no whole packet either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connector.ReceivePacket();
    EXPECT_EQ(connector.ReceiveCMD(packet.data()), WYN_STATUS_NOTHING_DONE) << "only the first 4 bytes are there";
    // Releases the remaining two bytes, which must be joined to the four already taken in.
    connector.SendData(0x50, &ack, 1);
    FlushAll(connector, false);
    ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE);
    EXPECT_EQ(PayloadOf(packet), (Bytes{1, 2, 3}));
}

TEST(ConnectorTest, FullSizePacketsAndLongStreamsCompleteAcrossElements)
{
    // Payload sizes that make packets straddle the receive elements, a full-size one included.
    const std::vector<std::size_t> sizes = {kMaxPayloadLength, 0x900, 1,     0x9FF, kMaxPayloadLength, 0x500, 0x7FF,
                                            kMaxPayloadLength, 2,     0x600, 0x8FF, kMaxPayloadLength};
    Server server([&](Peer& peer) {
        Bytes stream;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // Type and filling both depend on i, so a packet that is lost, doubled or out of order
            // is noticed.
            const Bytes p =
                PlatformTest::EncodePacket(static_cast<uint8_t>(0x60 + i), Filled(sizes[i], uint8_t(i)), true);
            stream.insert(stream.end(), p.begin(), p.end());
        }
        peer.SendRaw(stream);
        peer.WaitForClientClose(10000);
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    std::vector<char> packet;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE) << "packet " << i;
        EXPECT_EQ(static_cast<uint8_t>(packet[0]), 0x60 + i);
        EXPECT_EQ(PayloadOf(packet), Filled(sizes[i], uint8_t(i))) << "packet " << i;
        EXPECT_EQ(packet[kPacketHeaderSize + sizes[i]], 0) << "terminated by a zero byte";
    }
}

TEST(ConnectorTest, StreamsLongerThanAReceiveElementCompleteWhole)
{
    // Several hundred kilobytes in one write, so packets straddle every kind of element
    // boundary; the pattern of sizes repeats with a period prime to the element size.
    const std::vector<std::size_t> sizes = {kMaxPayloadLength, 0, 1, 0x333, 0x9FF, 2, 0x7FF, 64, 0x500, 3};
    std::vector<std::size_t> stream;
    Bytes bytes;
    // Ten sizes take turns until more than 400000 bytes are reached. The types run from 0x30 to
    // 0x6F and then start again, while the seed repeats after 256 packets.
    for (int i = 0; bytes.size() < 400000; ++i) {
        const std::size_t n = sizes[static_cast<std::size_t>(i) % sizes.size()];
        const Bytes p = PlatformTest::EncodePacket(static_cast<uint8_t>(0x30 + i % 64), Filled(n, uint8_t(i)), true);
        bytes.insert(bytes.end(), p.begin(), p.end());
        stream.push_back(n);
    }
    Server server([&](Peer& peer) {
        peer.SendRaw(bytes);
        peer.WaitForClientClose(20000);
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    std::vector<char> packet;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE) << "packet " << i;
        ASSERT_EQ(static_cast<uint8_t>(packet[0]), 0x30 + i % 64) << "packet " << i;
        ASSERT_EQ(PayloadOf(packet), Filled(stream[i], uint8_t(i))) << "packet " << i;
        ASSERT_EQ(packet[kPacketHeaderSize + stream[i]], 0) << "packet " << i;
    }
    // The total counts bytes as they travelled, headers included.
    EXPECT_EQ(connector.GetTrafficTotal(Qv2::TrafficVector4I32::BYTES_RECEIVED), bytes.size());
}

TEST(ConnectorTest, TrafficSnapshotsFromAnotherThreadAddUpToTheTotals)
{
    constexpr int kPackets = 2000;
    Server server([](Peer& peer) {
        Packet p;
        // Stops after the expected number of packets, or sooner when a read fails.
        for (int i = 0; i < kPackets && peer.Read(p, 10000); ++i) {
        }
        peer.WaitForClientClose(10000);
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port(), true, 30), WYN_STATUS_DONE);
    // The traffic of this test must not be held back by the limit for each second.
    connector.SetFlowControl(false, 0);
    // The flag is the one variable both threads use at the same time. packets and bytes are
    // written by the snapshot thread alone and read after join, so they need no lock.
    std::atomic<bool> done{false};
    int64_t packets = 0;
    int64_t bytes = 0;
    std::thread snapshots([&] {
        Qv2::TrafficVector4I32 moment;
        while (!done.load()) {
            // Taking a snapshot sets the counters back, so the sum of all snapshots has to equal
            // what was sent; an update lost between reading and resetting would be missing from
            // it.
            connector.TakeMomentTrafficStats(moment);
            packets += moment.values[Qv2::TrafficVector4I32::PACKETS_SENT];
            bytes += moment.values[Qv2::TrafficVector4I32::BYTES_SENT];
        }
        // Once more after the flag is seen: it is set after the last flush, so this picks up
        // whatever was counted since the loop's last round.
        connector.TakeMomentTrafficStats(moment);
        packets += moment.values[Qv2::TrafficVector4I32::PACKETS_SENT];
        bytes += moment.values[Qv2::TrafficVector4I32::BYTES_SENT];
    });
    const uint8_t payload[10] = {};
    for (int i = 0; i < kPackets; ++i) {
        // With the pool used up the packet is refused, so the queue is flushed and the same packet
        // offered again. Refused tries must not count, or the sum would exceed 2000.
        while (connector.SendData(0x45, payload, sizeof(payload)) != WYN_STATUS_DONE) {
            FlushAll(connector, true);
        }
    }
    EXPECT_EQ(FlushAll(connector, true), WYN_STATUS_DONE);
    done = true;
    snapshots.join();
    EXPECT_EQ(packets, kPackets);
    // Each packet is 3 header and 10 payload bytes, which makes 26000 in all.
    EXPECT_EQ(bytes, kPackets * 13);
}

TEST(ConnectorTest, HeaderAnnouncingMoreThanTheLargestPayloadIsInvalid)
{
    // The first length that is too large, 2561, and the largest one the 16-bit field can hold.
    for (const uint16_t length : {static_cast<uint16_t>(kMaxPayloadLength + 1), static_cast<uint16_t>(0xFFFF)}) {
        Server server([&](Peer& peer) {
            peer.Send(0x21, {9});
            Bytes bad = PlatformTest::EncodeHeader(0x22, length);
            bad.resize(bad.size() + 0x1000, 0x55); // more than a receive element holds
            peer.SendRaw(bad);
            peer.WaitForClientClose(10000);
        });
        Connector connector;
        ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
        std::vector<char> packet;
        ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE) << "the packet before it still comes";
        // The length can never be satisfied, so the connector must report it and not wait for more
        // bytes. The header is still copied out, which lets the caller name type and length.
        EXPECT_EQ(ReceiveOne(connector, packet), WYN_STATUS_INVALID_PACKET) << length;
        EXPECT_EQ(static_cast<uint8_t>(packet[0]), 0x22);
        EXPECT_EQ(ReadPayloadLength(packet.data()), length);
    }
}

TEST(ConnectorTest, PeerCloseIsSeenAfterTheLastPacketWasTaken)
{
    Server server([](Peer& peer) {
        peer.Send(0x21, {1});
        peer.Close();
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    std::vector<char> packet;
    // The close may already have arrived together with the packet; the packet has to come first.
    ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE);
    EXPECT_EQ(ReceiveOne(connector, packet), WYN_STATUS_PEER_CLOSED);
    EXPECT_TRUE(connector.IsPeerClosed());
    // After the close has been seen, another read does nothing and reports no new error.
    EXPECT_EQ(connector.ReceivePacket(), WYN_STATUS_NOTHING_DONE);
}

// --- flow control, failures, counters -------------------------------------------------------

TEST(ConnectorTest, FlowControlStopsUnforcedFlushesAtTheLimitAndForcedOnesSend)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(20000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port(), true, 3), WYN_STATUS_DONE);
    ASSERT_TRUE(connector.IsFlowControlOn());
    ASSERT_EQ(connector.GetFlowLimit(), 0x7800);
    const Bytes payload = Filled(kMaxPayloadLength, 5);
    for (int i = 0; i < 14; ++i) { // 14 x 2563 bytes: beyond 30720 in this second
        ASSERT_EQ(connector.SendData(0x41, payload.data(), static_cast<uint16_t>(payload.size())), WYN_STATUS_DONE);
    }
    WynStatus status = WYN_STATUS_TRY_LATER;
    // No pause between the tries: with one, a new second could begin and the limit might not be
    // reached.
    for (int i = 0; i < 1000 && status == WYN_STATUS_TRY_LATER; ++i) {
        status = connector.FlushData(false);
    }
    EXPECT_EQ(status, WYN_STATUS_FLOW_LIMIT);
    // The limit holds packets back but does not drop them; the forced flush then sends the rest.
    EXPECT_TRUE(connector.HasPendingSend());
    EXPECT_EQ(FlushAll(connector, true), WYN_STATUS_DONE);
    EXPECT_FALSE(connector.HasPendingSend());

    EXPECT_TRUE(connector.SetFlowControl(false, 1024000));
    EXPECT_FALSE(connector.IsFlowControlOn());
}

TEST(ConnectorTest, ConnectFailuresAreNetworkFailuresNotStartedConnections)
{
    Connector refused;
    // Nobody listens on this port, so the connection is refused at once and the 2000 ms are not
    // used up.
    EXPECT_EQ(StartTo(refused, PlatformTest::UnusedLoopbackPort(), true, 2, 2000), WYN_STATUS_NETWORK_FAILURE);
    EXPECT_FALSE(refused.IsConnected());
    // A failed start must leave no open socket behind.
    EXPECT_EQ(refused.GetSocketDescriptor(), -1);
    EXPECT_EQ(refused.GetLastSocketError(), ECONNREFUSED);

    Connector blocking;
    // A time limit of 0 must end in the same status as a positive one.
    EXPECT_EQ(StartTo(blocking, PlatformTest::UnusedLoopbackPort(), true, 2, 0), WYN_STATUS_NETWORK_FAILURE);

    PlatformTest::StalledListener stalled;
    // A listener cannot be made to stall on every system, so this part runs only where it worked.
    if (stalled.IsStalled()) {
        Connector timedOut;
        EXPECT_EQ(StartTo(timedOut, stalled.Port(), true, 2, 200), WYN_STATUS_NETWORK_FAILURE);
        EXPECT_EQ(timedOut.GetLastSocketError(), ETIMEDOUT);
        EXPECT_FALSE(timedOut.IsConnected());
    }

    Connector unresolved;
    // The ending .invalid is reserved and never resolves. A name that cannot be looked up gives
    // NOTHING_DONE, which sets it apart from a failed connection.
    EXPECT_EQ(unresolved.Start("no-such-host.invalid", 80, 2, true, true, 1000, true), WYN_STATUS_NOTHING_DONE);
}

TEST(ConnectorTest, HostNamesResolve)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    // "localhost" is not numeric by NumericHostTexts, so this start needs a name lookup.
    EXPECT_EQ(connector.Start("localhost", server.Port(), 2, true, true, 5000, false), WYN_STATUS_DONE);
    EXPECT_TRUE(server.WaitForConnections(1, 10000));
}

TEST(ConnectorTest, SendingToAResetPeerFailsWithoutASignal)
{
    Server server([](Peer& peer) {
        Packet packet;
        peer.Read(packet);
        peer.Reset();
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    const Bytes payload = Filled(1000, 1);
    connector.SendData(0x42, payload.data(), 1000);
    FlushAll(connector, true);
    // Waits until the script has reset the connection, so that the writes below meet a dead peer.
    ASSERT_TRUE(server.WaitForFinishedScripts(1, 10000));
    // Keep writing into the reset connection: without MSG_NOSIGNAL this kills the process.
    WynStatus status = WYN_STATUS_DONE;
    // The first writes may still succeed before the reset is noticed, hence up to 500 tries of
    // about 2 ms.
    for (int i = 0; i < 500 && (status == WYN_STATUS_DONE || status == WYN_STATUS_TRY_LATER); ++i) {
        connector.SendData(0x42, payload.data(), 1000);
        status = connector.FlushData(true);
        connector.ReceivePacket();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Either kind of failure will do; what matters is that the process is still there to report
    // it.
    EXPECT_TRUE(status == WYN_STATUS_NETWORK_FAILURE || status == WYN_STATUS_SOCKET_ERROR) << status;
}

TEST(ConnectorTest, MomentTrafficCountsSinceTheLastSnapshot)
{
    Server server([](Peer& peer) {
        peer.Send(0x21, {1, 2, 3, 4, 5});
        peer.WaitForClientClose(10000);
    });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    const uint8_t four[4] = {1, 2, 3, 4};
    // Queued without a flush: the sent counters go up as soon as SendData accepts a packet.
    connector.SendData(0x43, four, 4);
    connector.SendData(0x43, four, 4);
    std::vector<char> packet;
    ASSERT_EQ(ReceiveOne(connector, packet), WYN_STATUS_DONE);

    Qv2::TrafficVector4I32 moment;
    connector.TakeMomentTrafficStats(moment);
    EXPECT_EQ(moment.values[Qv2::TrafficVector4I32::PACKETS_SENT], 2);
    // Two packets of 3 + 4 bytes; the one received has 3 + 5 = 8.
    EXPECT_EQ(moment.values[Qv2::TrafficVector4I32::BYTES_SENT], 14);
    EXPECT_EQ(moment.values[Qv2::TrafficVector4I32::PACKETS_RECEIVED], 1);
    EXPECT_EQ(moment.values[Qv2::TrafficVector4I32::BYTES_RECEIVED], 8);
    // Nothing moved since the last snapshot, so all counters must be back at 0.
    connector.TakeMomentTrafficStats(moment);
    for (int32_t v : moment.values) {
        EXPECT_EQ(v, 0);
    }
}

TEST(ConnectorTest, DisconnectDropsQueuedDataAndStartReusesThePool)
{
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port(), true, 2), WYN_STATUS_DONE);
    const uint8_t byte = 1;
    connector.SendData(0x44, &byte, 1);
    // The byte is only queued, so Disconnect finds something to drop.
    EXPECT_TRUE(connector.HasPendingSend());
    EXPECT_EQ(connector.Disconnect(), WYN_STATUS_DONE);
    EXPECT_FALSE(connector.IsConnected());
    EXPECT_FALSE(connector.HasPendingSend());
    EXPECT_EQ(connector.FlushData(false), WYN_STATUS_TRY_LATER);
    // The element of the dropped packet is back as well; otherwise each reconnect would shrink the
    // pool.
    EXPECT_EQ(connector.GetFreeBufferCount(), 20u);

    // Asks for more buffers than the first start, without effect on the pool.
    ASSERT_EQ(StartTo(connector, server.Port(), true, 30), WYN_STATUS_DONE);
    EXPECT_EQ(connector.GetBufferCount(), 20u) << "the pool is sized by the first Start";
}

// A connection belongs to the thread that drives it; only the traffic snapshot may be
// taken elsewhere, and Disconnect hands it over to the next owner.
TEST(ConnectorThreadDeathTest, DrivingFromAnotherThreadAbortsUntilDisconnectHandsItOver)
{
    // In this style the child process runs the test again from its start, which suits a test with
    // a server thread already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Server server([](Peer& peer) { peer.WaitForClientClose(10000); });
    Connector connector;
    ASSERT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
    const uint8_t byte = 1;
    // The call works here, on the thread that started the connection, so the deaths below come
    // from the change of thread.
    ASSERT_EQ(connector.SendData(0x44, &byte, 1), WYN_STATUS_DONE);

    // The abort happens in a child process, so the connector of this process can be used further
    // on.
    EXPECT_DEATH(std::thread([&] { connector.SendData(0x44, &byte, 1); }).join(),
                 "FAIL: SendData - Called off its thread");
    EXPECT_DEATH(std::thread([&] { connector.ReceivePacket(); }).join(), "FAIL: ReceivePacket - Called off its thread");
    Qv2::TrafficVector4I32 moment;
    std::thread([&] { connector.TakeMomentTrafficStats(moment); }).join();

    connector.Disconnect();
    // Written by the other thread and read after join, so it needs no lock.
    WynStatus elsewhere = WYN_STATUS_NOTHING_DONE;
    std::thread([&] {
        elsewhere = StartTo(connector, server.Port());
        if (elsewhere == WYN_STATUS_DONE) {
            elsewhere = connector.SendData(0x44, &byte, 1);
        }
        // The other thread has to let go too, or the last start on this thread would be off its
        // owner.
        connector.Disconnect();
    }).join();
    EXPECT_EQ(elsewhere, WYN_STATUS_DONE);
    EXPECT_EQ(StartTo(connector, server.Port()), WYN_STATUS_DONE);
}
