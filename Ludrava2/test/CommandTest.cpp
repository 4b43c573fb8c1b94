/*
 * Checks how typed values become the bytes of a command and how they are read back: integers,
 * lists, nested commands and JSON items. The expected bytes are written out literally, so a change
 * of the layout shows even when writing and reading still agree with each other. ReadContent moves
 * a read position forward through the content, so calls in a row yield one item after the other.
 * An envelope puts an index and a whole inner command into the content of an outer one. Short,
 * oversized or badly formed input must end in Nodrik::Exception, except that ReadContent takes
 * JSON that does not parse as a value without members.
 */
#include "Qv2/Command.h"

#include <gtest/gtest.h>

#include "Nodrik/Exception.h"
#include "Qv2/RedirectCommand.h"

using Qv2::Command;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies just the content; the buffer behind it may be longer, as IntegerContentAndText shows with
// kBufferSize.
Bytes ContentOf(const Command& c)
{
    return Bytes(c.GetContent(), c.GetContent() + c.GetContentLength());
}

Command FromBytes(uint8_t type, const Bytes& bytes)
{
    return Command::FromBytes(type, bytes.data(), bytes.size());
}

} // namespace

TEST(CommandTest, IntegerContentAndText)
{
    Command c(7, 5);
    EXPECT_EQ(7, c.GetType());
    // Integers are stored with the low byte first.
    EXPECT_EQ((Bytes{0x05, 0x00, 0x00, 0x00}), ContentOf(c));
    EXPECT_EQ("{type=7,contentLength=4}", c.ToString());
    EXPECT_EQ(Command::kBufferSize, c.GetBuffer().GetSize());
    EXPECT_EQ(5, c.ReadContent<int>());
}

TEST(CommandTest, CopiesOwnTheirBytes)
{
    Command a(1, 0x11223344u);
    Command b = a;
    // Changes the bytes of a in place, past the const accessor; if b shared the buffer, it would
    // read 0x112233FF next.
    const_cast<uint8_t*>(a.GetContent())[0] = 0xFF;
    EXPECT_EQ(0x11223344u, b.ReadContent<uint32_t>());
    EXPECT_NE(a.GetContent(), b.GetContent());
    Command c;
    c = b;
    EXPECT_EQ(b.ToString(), c.ToString());
    // b has been read to its end by now, and c still yields the whole value, so an assigned
    // command starts reading at the beginning.
    EXPECT_EQ(0x11223344u, c.ReadContent<uint32_t>());
}

TEST(CommandTest, EnvelopeGoldenBytes)
{
    struct Case {
        uint8_t envelopeType;
        uint32_t index;
        uint8_t innerType;
        Bytes inner;
        Bytes expected;
    };
    // Index in four bytes, low byte first, then the inner type, a 16-bit length and the inner
    // content. The last row has four different index bytes, so a wrong byte order cannot pass; the
    // second keeps its length field although it is empty.
    const Case cases[] = {
        {0x88, 3, 0x20, {0xAB, 0xCD}, {0x03, 0, 0, 0, 0x20, 0x02, 0x00, 0xAB, 0xCD}},
        {0xA8, 5, 0x61, {}, {0x05, 0, 0, 0, 0x61, 0x00, 0x00}},
        {0x89, 0x01020304, 0x0C, {0x01}, {0x04, 0x03, 0x02, 0x01, 0x0C, 0x01, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        Command envelope(c.envelopeType, Qv2::RedirectCommandContent(c.index, FromBytes(c.innerType, c.inner)));
        EXPECT_EQ(c.envelopeType, envelope.GetType());
        EXPECT_EQ(c.expected, ContentOf(envelope));
        // The 7 is made up of 4 bytes of index, 1 of type and 2 of length.
        EXPECT_EQ(7 + c.inner.size(), envelope.GetContentLength());
    }
}

TEST(CommandTest, EnvelopeTakesAtMost2049InnerBytes)
{
    // 2049 inner bytes and the 7 in front give 2056, the largest envelope; one byte more throws.
    Bytes big(2049, 0x5A);
    Command fits(0x88, Qv2::RedirectCommandContent(1, FromBytes(1, big)));
    EXPECT_EQ(2056u, fits.GetContentLength());
    big.push_back(0);
    EXPECT_THROW(Command(0x88, Qv2::RedirectCommandContent(1, FromBytes(1, big))), Nodrik::Exception);
}

TEST(CommandTest, ReceivedEnvelopeIsReadBackAndAShortOneFails)
{
    Bytes wire{0x07, 0, 0, 0, 0x33, 0x03, 0x00, 0x01, 0x02, 0x03};
    Nodrik::MemoryReader reader(wire.data(), wire.size());
    Qv2::InputRedirectCommand in(reader);
    EXPECT_EQ(7u, in.index);
    EXPECT_EQ(0x33, in.command.GetType());
    EXPECT_EQ((Bytes{1, 2, 3}), ContentOf(in.command));

    // The length field says 10 (0x0A) but four bytes follow.
    Bytes shortWire{0x01, 0, 0, 0, 0x20, 0x0A, 0x00, 1, 2, 3, 4};
    Nodrik::MemoryReader shortReader(shortWire.data(), shortWire.size());
    try {
        Qv2::InputRedirectCommand bad(shortReader);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Read out of range", e.GetText());
    }
}

TEST(CommandTest, ReadContentStopsAtTheContentLength)
{
    // The buffer is larger than the content: a read past the content must fail, not
    // return the stale bytes behind it.
    Command c(1, uint16_t(0x0102));
    EXPECT_EQ(2u, c.GetContentLength());
    EXPECT_EQ(0x0102, c.ReadContent<uint16_t>());
    // The first read used up both content bytes, so none of the four wanted here are left.
    EXPECT_THROW(c.ReadContent<uint32_t>(), Nodrik::Exception);
}

TEST(CommandTest, NestedCommandAndJsonItems)
{
    Command nested = FromBytes(9, {0x44, 0x02, 0x00, 0xAA, 0xBB}).ReadContent<Command>();
    EXPECT_EQ(0x44, nested.GetType());
    EXPECT_EQ((Bytes{0xAA, 0xBB}), ContentOf(nested));
    // A nested command gets a buffer of just its content's size, unlike one built from a value.
    EXPECT_EQ(2u, nested.GetBuffer().GetSize());

    const std::string first = "{\"a\":1}", second = "not json";
    // Each JSON item has a 16-bit length in front; these texts are short, so the high byte is 0.
    Bytes content{static_cast<uint8_t>(first.size()), 0};
    content.insert(content.end(), first.begin(), first.end());
    content.push_back(static_cast<uint8_t>(second.size()));
    content.push_back(0);
    content.insert(content.end(), second.begin(), second.end());
    Command json = FromBytes(0x60, content);
    int32_t a = 0;
    EXPECT_TRUE(json.ReadContent<Qv2::JsonValue>().QueryInt("a", a));
    EXPECT_EQ(1, a);
    // The read position moved past the first item; the second does not parse but still reads.
    EXPECT_FALSE(json.ReadContent<Qv2::JsonValue>().Contains("a"));
    // Both items are used up. Missing bytes throw, whereas text that does not parse gave an empty
    // value above.
    EXPECT_THROW(json.ReadContent<Qv2::JsonValue>(), Nodrik::Exception);
}

TEST(CommandTest, JsonSerializerValidatesItems)
{
    const std::string good = "{\"object\":2}";
    Bytes bytes{static_cast<uint8_t>(good.size()), 0};
    bytes.insert(bytes.end(), good.begin(), good.end());
    Nodrik::MemoryReader reader(bytes.data(), bytes.size());
    Qv2::JsonValue value;
    Qv2::JsonSerializer::Deserialize(reader, value);
    EXPECT_TRUE(value.Contains("object"));

    Bytes bad{3, 0, 'x', 'y', 'z'};
    Nodrik::MemoryReader badReader(bad.data(), bad.size());
    // Even a target type that keeps nothing has the item parsed, so "xyz" is refused.
    Qv2::EmptyType empty;
    try {
        Qv2::JsonSerializer::Deserialize(badReader, empty);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        // what() carries file, line and check together, so this string also pins the line number;
        // GetText, used further down, leaves the place out.
        EXPECT_STREQ("File: Ludrava2/include/Qv2/Command, Line: 337, What: Check failed \"true == result\"", e.what());
        EXPECT_EQ("Deserialize", e.GetFunction());
    }
    // Announces nine bytes and brings one.
    Bytes truncated{9, 0, '{'};
    Nodrik::MemoryReader truncatedReader(truncated.data(), truncated.size());
    EXPECT_THROW(Qv2::JsonSerializer::Deserialize(truncatedReader, empty), Nodrik::Exception);
}

TEST(CommandTest, DeeplyNestedJsonItemsFailAsTheirReadersSay)
{
    std::string deep(1500, '[');
    deep += std::string(1500, ']');
    // 3000 characters are 0x0BB8, so the length goes out as B8 0B.
    Bytes item{static_cast<uint8_t>(deep.size() & 0xFF), static_cast<uint8_t>(deep.size() >> 8)};
    item.insert(item.end(), deep.begin(), deep.end());
    Bytes twoItems = item;
    const std::string next = "{\"a\":3}";
    twoItems.push_back(static_cast<uint8_t>(next.size()));
    twoItems.push_back(0);
    twoItems.insert(twoItems.end(), next.begin(), next.end());

    // ReadContent takes the item as not parsed and moves on to the next one.
    Command json = FromBytes(0x60, twoItems);
    Qv2::JsonValue first;
    // The depth must not let an exception out of ReadContent, and the position must still move
    // past all 3000 characters, or the next read would begin inside the brackets.
    ASSERT_NO_THROW(first = json.ReadContent<Qv2::JsonValue>());
    int32_t a = 0;
    EXPECT_TRUE(json.ReadContent<Qv2::JsonValue>().QueryInt("a", a));
    EXPECT_EQ(3, a);

    // The serializer refuses it with its own exception, not the JSON library's.
    Nodrik::MemoryReader reader(item.data(), item.size());
    Qv2::JsonValue value;
    try {
        Qv2::JsonSerializer::Deserialize(reader, value);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Check failed \"true == result\"", e.GetText());
    }
}

namespace {

// Counts how often it is default-constructed, which makes visible whether a list was grown before
// its count was checked.
struct CountedRecord {
    static int made;
    uint8_t value = 0;
    CountedRecord() { ++made; }
    void ReadFromStream(Nodrik::MemoryReader& reader) { value = reader.ReadUint8(); }
};
int CountedRecord::made = 0;

} // namespace

TEST(CommandTest, ListCountsAreCheckedAgainstTheBytesLeftBeforeTheListGrows)
{
    // A list starts with a 16-bit count. In the string list each element has its own 16-bit
    // length, so the empty string still takes two bytes.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}),
              FromBytes(1, {2, 0, 1, 0, 0, 0, 2, 0, 0, 0}).ReadContent<std::vector<uint32_t>>());
    EXPECT_EQ((std::vector<std::string>{"ab", ""}),
              FromBytes(1, {2, 0, 2, 0, 'a', 'b', 0, 0}).ReadContent<std::vector<std::string>>());

    struct Case {
        const char* name;
        Bytes content;
    };
    // Both contents are read as both kinds of list. The first announces 3 but has bytes for two
    // integers; read as strings, it gives one of length 1 and then a length of 0x0200, far more
    // than is left.
    const Case cases[] = {
        {"u32 list one short", {3, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"string list of the largest count", {0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(FromBytes(1, c.content).ReadContent<std::vector<uint32_t>>(), Nodrik::Exception) << c.name;
        EXPECT_THROW(FromBytes(1, c.content).ReadContent<std::vector<std::string>>(), Nodrik::Exception) << c.name;
    }
    CountedRecord::made = 0;
    // 65535 records are announced with one byte behind the count. Not even the first may be made,
    // although that byte would have been enough for it.
    EXPECT_THROW(FromBytes(1, {0xFF, 0xFF, 7}).ReadContent<std::vector<CountedRecord>>(), Nodrik::Exception);
    EXPECT_EQ(0, CountedRecord::made);
}
