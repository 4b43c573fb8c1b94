#include "Nodrik/MemoryReader.h"
#include "Nodrik/Exception.h"
#include "Nodrik/SharedBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Nodrik::MemoryReader;
typedef std::vector<Nodrik::Uint8> Bytes;

struct Pair {
    Nodrik::Uint8 a = 0;
    std::string b;
    void ReadFromStream(MemoryReader& reader)
    {
        a = reader.ReadUint8();
        Nodrik::Deserialize(reader, b);
    }
};

MemoryReader ReaderOver(const Bytes& bytes)
{
    return MemoryReader(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
}

TEST(MemoryReaderTest, ReadsLittleEndianGoldenBytes)
{
    const Bytes bytes = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x08, 0x07, 0x06, 0x05, 0x04,
                         0x03, 0x02, 0x01, 0x02, 0x00, 'a',  'b',  0x01, 0x00, 0x2D, 0x4E, 0x99};
    MemoryReader reader = ReaderOver(bytes);
    EXPECT_EQ(0x12, reader.PeekUint8());
    EXPECT_EQ(0x12, reader.ReadUint8());
    EXPECT_EQ(0x3456, reader.ReadUint16());
    EXPECT_EQ(0x789ABCDEu, reader.ReadUint32());
    EXPECT_EQ(0x0102030405060708ull, reader.ReadUint64());
    std::string text;
    Nodrik::Deserialize(reader, text);
    EXPECT_EQ("ab", text);
    EXPECT_EQ(L"\x4E2D", reader.ReadWstring());
    EXPECT_EQ(1u, reader.GetRemainingSize());
    EXPECT_EQ(23u, reader.GetReadSize());
}

TEST(MemoryReaderTest, ListsAndBuffersReadTheirCountFirst)
{
    const Bytes bytes = {0x02, 0x00, 0x07, 0x01, 0x00, 'x', 0x08, 0x00, 0x00, 0x03, 0x00, 0xA1, 0xA2, 0xA3};
    MemoryReader reader = ReaderOver(bytes);
    std::vector<Pair> pairs;
    Nodrik::Deserialize(reader, pairs);
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ(7, pairs[0].a);
    EXPECT_EQ("x", pairs[0].b);
    EXPECT_EQ(8, pairs[1].a);
    EXPECT_EQ("", pairs[1].b);

    Nodrik::SharedBuffer buffer;
    Nodrik::Deserialize(reader, buffer);
    ASSERT_EQ(3u, buffer.GetSize());
    EXPECT_EQ((Bytes{0xA1, 0xA2, 0xA3}), Bytes(buffer.GetData(), buffer.GetData() + 3));
    EXPECT_EQ(0u, reader.GetRemainingSize());
}

struct ShortReadCase {
    const char* name;
    Bytes bytes;
    std::function<void(MemoryReader&)> read;
    const char* function;
    const char* text;
    Nodrik::Uint32 consumedAfter; // where the position stands after the throw
};

TEST(MemoryReaderTest, ShortReadThrowsItsCheck)
{
    const std::vector<ShortReadCase> cases = {
        {"Uint8",
         {},
         [](MemoryReader& r) { r.ReadUint8(); },
         "ReadUint8",
         "Check failed \"m_end >= m_current + sizeof( Uint8 )\"",
         0},
        {"Peek",
         {},
         [](MemoryReader& r) { r.PeekUint8(); },
         "PeekUint8",
         "Check failed \"m_end >= m_current + sizeof( Uint8 )\"",
         0},
        {"Uint16",
         {1},
         [](MemoryReader& r) { r.ReadUint16(); },
         "ReadUint16",
         "Check failed \"m_end >= m_current + sizeof( Uint16 )\"",
         0},
        {"Uint32",
         {1, 2, 3},
         [](MemoryReader& r) { r.ReadUint32(); },
         "ReadUint32",
         "Check failed \"m_end >= m_current + sizeof( Uint32 )\"",
         0},
        {"Uint64",
         {1, 2, 3, 4, 5, 6, 7},
         [](MemoryReader& r) { r.ReadUint64(); },
         "ReadUint64",
         "Check failed \"m_end >= m_current + sizeof( Uint64 )\"",
         0},
        {"String longer than the rest",
         {0x05, 0x00, 'a', 'b'},
         [](MemoryReader& r) {
             std::string s;
             Nodrik::Deserialize(r, s);
         },
         "Read",
         "Read out of range",
         4},
        {"Wstring longer than the rest",
         {0x02, 0x00, 'a', 0x00, 'b'},
         [](MemoryReader& r) { r.ReadWstring(); },
         "Read",
         "Read out of range",
         5},
        {"Buffer longer than the rest",
         {0x04, 0x00, 1, 2, 3},
         [](MemoryReader& r) {
             Nodrik::SharedBuffer b;
             Nodrik::Deserialize(r, b);
         },
         "Read",
         "Read out of range",
         5},
    };
    for (const ShortReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader = ReaderOver(c.bytes);
        try {
            c.read(reader);
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(c.function, e.GetFunction());
            EXPECT_EQ(c.text, e.GetText());
            EXPECT_EQ("Nodrik/include/Nodrik/Memory", e.GetFile());
        }
        EXPECT_EQ(c.consumedAfter, reader.GetReadSize());
    }
}

TEST(MemoryReaderTest, ShortReadCopiesWhatIsLeftThenThrows)
{
    const Bytes bytes = {1, 2, 3, 4};
    MemoryReader reader = ReaderOver(bytes);
    Bytes destination(10, 0xEE);
    EXPECT_THROW(reader.Read(destination.data(), 10), Nodrik::Exception);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}), destination);
    EXPECT_EQ(0u, reader.GetRemainingSize());
}

TEST(MemoryReaderTest, BufferLengthOverOneChunkFailsInTheBuffer)
{
    Bytes bytes(2 + 5000, 0);
    bytes[0] = 0x88; // 5000
    bytes[1] = 0x13;
    MemoryReader reader = ReaderOver(bytes);
    Nodrik::SharedBuffer buffer;
    try {
        Nodrik::Deserialize(reader, buffer);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("SharedBuffer", e.GetFunction());
        EXPECT_EQ("Invalid argument", e.GetText());
    }
}

} // namespace
