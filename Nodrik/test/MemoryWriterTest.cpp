#include "Nodrik/MemoryWriter.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Nodrik::MemoryReader;
using Nodrik::MemoryWriter;
typedef std::vector<Nodrik::Uint8> Bytes;

struct Point {
    Nodrik::Uint16 x;
    Nodrik::Uint16 y;
    void WriteToStream(MemoryWriter& writer) const
    {
        writer.WriteUint16(x);
        writer.WriteUint16(y);
    }
};

TEST(MemoryWriterTest, WritesLittleEndianGoldenBytes)
{
    Bytes bytes(64, 0xEE);
    MemoryWriter writer(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    writer.WriteUint8(0x12);
    writer.WriteUint16(0x3456);
    writer.WriteUint32(0x789ABCDEu);
    writer.WriteUint64(0x0102030405060708ull);
    writer.Write("xy", 2);
    writer.WriteString("ab");
    writer.WriteWstring(L"\x4E2D");
    Nodrik::Serialize(writer, static_cast<Nodrik::Sint16>(-2));
    Nodrik::Serialize(writer, std::vector<Point>{{1, 2}});

    const Bytes expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0x08, 0x07, 0x06, 0x05,
                            0x04, 0x03, 0x02, 0x01, 'x',  'y',  0x02, 0x00, 'a',  'b',  0x01,
                            0x00, 0x2D, 0x4E, 0xFE, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00};
    ASSERT_EQ(expected.size(), writer.GetWrittenSize());
    EXPECT_EQ(expected, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(expected.size())));
    EXPECT_EQ(0xEE, bytes[expected.size()]);
    EXPECT_EQ(bytes.size() - expected.size(), writer.GetRemainingSize());
}

TEST(MemoryWriterTest, StringsCarryTheirByteLength)
{
    const std::string text(300, 'q');
    Bytes bytes(400);
    MemoryWriter writer(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    writer.WriteString(text);
    writer.WriteString("");
    ASSERT_EQ(304u, writer.GetWrittenSize());
    EXPECT_EQ(0x2C, bytes[0]);
    EXPECT_EQ(0x01, bytes[1]);
    EXPECT_EQ(text, std::string(bytes.begin() + 2, bytes.begin() + 302));
    EXPECT_EQ(0x00, bytes[302]);
    EXPECT_EQ(0x00, bytes[303]);
}

TEST(MemoryWriterTest, CharacterOutsideTheBasicPlaneCountsTwoUnitsAndReadsBack)
{
    const std::wstring text = L"\U0001F600";
    Bytes bytes(16);
    MemoryWriter writer(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    writer.WriteWstring(text);
    EXPECT_EQ((Bytes{0x02, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), Bytes(bytes.begin(), bytes.begin() + 6));
    ASSERT_EQ(6u, writer.GetWrittenSize());

    MemoryReader reader(bytes.data(), writer.GetWrittenSize());
    EXPECT_EQ(text, reader.ReadWstring());
    EXPECT_EQ(0u, reader.GetRemainingSize());
}

struct OverrunCase {
    const char* name;
    Nodrik::Uint32 room;
    std::function<void(MemoryWriter&)> write;
    const char* function;
    const char* text;
};

// Each write one byte short of its need: it throws its own check and leaves
// every byte and the position as they were.
TEST(MemoryWriterTest, OverrunThrowsAndWritesNothing)
{
    const std::string longText(0x10000, 'z');
    const std::vector<OverrunCase> cases = {
        {"Uint8", 0, [](MemoryWriter& w) { w.WriteUint8(1); }, "WriteUint8",
         "Check failed \"m_end >= m_current + sizeof( Uint8 )\""},
        {"Uint16", 1, [](MemoryWriter& w) { w.WriteUint16(1); }, "WriteUint16",
         "Check failed \"m_end >= m_current + sizeof( Uint16 )\""},
        {"Uint32", 3, [](MemoryWriter& w) { w.WriteUint32(1); }, "WriteUint32",
         "Check failed \"m_end >= m_current + sizeof( Uint32 )\""},
        {"Uint64", 7, [](MemoryWriter& w) { w.WriteUint64(1); }, "WriteUint64",
         "Check failed \"m_end >= m_current + sizeof( Uint64 )\""},
        {"Write", 4, [](MemoryWriter& w) { w.Write("12345", 5); }, "Write",
         "Check failed \"m_end >= m_current + size\""},
        {"String count", 1, [](MemoryWriter& w) { w.WriteString("a"); }, "WriteUint16",
         "Check failed \"m_end >= m_current + sizeof( Uint16 )\""},
        {"String text", 5, [](MemoryWriter& w) { w.WriteString("abcd"); }, "WriteString",
         "Check failed \"m_end >= m_current + s.length()\""},
        {"String over 16 bits", 0x20000, [&longText](MemoryWriter& w) { w.WriteString(longText); }, "WriteString",
         "Check failed \"s.length() <= 0xFFFF\""},
        {"Wstring count", 1, [](MemoryWriter& w) { w.WriteWstring(L"a"); }, "WriteUint16",
         "Check failed \"m_end >= m_current + sizeof( Uint16 )\""},
        {"Wstring over 16 bits", 0x30000, [](MemoryWriter& w) { w.WriteWstring(std::wstring(0x10000, L'z')); },
         "WriteWstring", "Check failed \"units <= 0xFFFF\""},
        {"Wstring text", 5, [](MemoryWriter& w) { w.WriteWstring(L"ab"); }, "Write",
         "Check failed \"m_end >= m_current + size\""},
    };
    for (const OverrunCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.room + 1, 0xEE);
        MemoryWriter writer(bytes.data(), c.room);
        try {
            c.write(writer);
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(c.function, e.GetFunction());
            EXPECT_EQ(c.text, e.GetText());
            EXPECT_EQ("Nodrik/include/Nodrik/Memory", e.GetFile());
        }
        EXPECT_EQ(0u, writer.GetWrittenSize());
        EXPECT_EQ(Bytes(c.room + 1, 0xEE), bytes);
    }
}

} // namespace
