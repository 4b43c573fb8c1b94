/*
 * Feeds hand-built parts of a numbered sequence to the receiver and checks which items it keeps.
 * The id at the front of a part decides whether it is dropped, appended or starts the list over,
 * and Receive answers true once a part flagged as last has been read. The items are shared state
 * under the receiver's mutex, so the tests hold it while they look at them. Later tests cover JSON
 * items, the prize record and counts larger than the data.
 */
#include "Qv2/SequenceCommandReceiver.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "Nodrik/Exception.h"
#include "Qv2/Types/PrizeItemContent.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct NumberItem {
    uint16_t value = 0;
    void ReadFromStream(Nodrik::MemoryReader& reader) { value = reader.ReadUint16(); }
};

// Starts at -1 so that an item left at its default can be told from one that was parsed.
struct JsonItem {
    int32_t n = -1;
    void TryParseJson(const Qv2::JsonValue& v) { v.QueryInt("n", n); }
};

void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Layout: id, last flag, 16-bit count, items, tail. Only the low byte of the count is filled, so a
// part made here can hold at most 255 items.
Bytes Part(uint32_t id, bool last, std::vector<uint16_t> items, const Bytes& tail = {})
{
    Bytes b;
    PutU32(b, id);
    b.push_back(last ? 1 : 0);
    b.push_back(static_cast<uint8_t>(items.size()));
    b.push_back(0);
    for (uint16_t v : items) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

template <typename Receiver>
bool Feed(Receiver& r, const Bytes& bytes)
{
    return r.Receive(Qv2::Command::FromBytes(0x11, bytes.data(), bytes.size()));
}

// Copies the values under the receiver's mutex and lets go of it on return, so no lock is held
// when the next part is fed.
template <typename Receiver>
std::vector<uint16_t> Values(const Receiver& r)
{
    Nodrik::Mutex::scoped_lock lock(r.GetMutex());
    std::vector<uint16_t> out;
    for (const auto& item : r.GetItems()) out.push_back(item.value);
    return out;
}

} // namespace

TEST(SequenceCommandReceiverTest, OlderPartsAreDroppedNewerOnesRestart)
{
    Qv2::SequenceCommandReceiver<NumberItem> r;
    EXPECT_FALSE(Feed(r, Part(5, false, {1, 2})));
    // Returns false although the part is flagged as last, because a dropped part completes
    // nothing.
    EXPECT_FALSE(Feed(r, Part(4, true, {9}))); // older: nothing read
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), Values(r));
    EXPECT_TRUE(Feed(r, Part(5, true, {3})));
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), Values(r));
    EXPECT_FALSE(Feed(r, Part(6, false, {7}))); // newer: starts over
    EXPECT_EQ((std::vector<uint16_t>{7}), Values(r));
    EXPECT_EQ(6u, r.GetCurrentSequenceId());
}

TEST(SequenceCommandReceiverTest, SerialArithmeticAcrossTheWrap)
{
    struct Case {
        uint32_t current, incoming;
        bool restarts; // false: dropped as older
    };
    // What counts is incoming minus current in 32 bits. From 0xFFFFFFFF to 1 that is 2, so newer;
    // the other way it is 0xFFFFFFFE, so older. Exactly 0x80000000 is newer in both directions,
    // and 0x80000001 is already older.
    const Case cases[] = {
        {0xFFFFFFFF, 0x00000001, true}, {0x00000001, 0xFFFFFFFF, false},
        {0x00000010, 0x80000010, true}, // exactly half the id space: newer
        {0x80000010, 0x00000010, true}, {0x00000010, 0x80000011, false},
    };
    for (const Case& c : cases) {
        Qv2::SequenceCommandReceiver<NumberItem> r;
        Feed(r, Part(c.current, false, {1}));
        Feed(r, Part(c.incoming, false, {2}));
        EXPECT_EQ(c.restarts ? std::vector<uint16_t>{2} : std::vector<uint16_t>{1}, Values(r))
            << std::hex << c.current << " -> " << c.incoming;
    }
}

TEST(SequenceCommandReceiverTest, ResetMovesPastTheFinishedSequence)
{
    Qv2::SequenceCommandReceiver<NumberItem> r;
    EXPECT_TRUE(Feed(r, Part(9, true, {1})));
    r.Reset();
    EXPECT_EQ(10u, r.GetCurrentSequenceId());
    EXPECT_FALSE(Feed(r, Part(9, true, {1}))); // a late repeat is older
    EXPECT_TRUE(Values(r).empty());
    // Reset has set the current id to 10, so a part with that id is not older and is accepted.
    EXPECT_TRUE(Feed(r, Part(10, true, {4})));
    std::vector<NumberItem> out;
    r.AssignTo(out);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(4, out[0].value);

    // The list holds an item, so this call moves the id from 10 to 11.
    r.Reset();
    r.Reset(); // an empty list does not move the id
    EXPECT_EQ(11u, r.GetCurrentSequenceId());

    Qv2::SequenceCommandReceiver<NumberItem> wrap;
    // A fresh receiver accepts any first id, even this one, which would count as older than 0.
    // Adding 1 wraps to 0, and Reset goes on to 1 because 0 stands for no sequence.
    Feed(wrap, Part(0xFFFFFFFF, true, {1}));
    wrap.Reset();
    EXPECT_EQ(1u, wrap.GetCurrentSequenceId()); // never back to "none yet"
}

TEST(SequenceCommandReceiverTest, HeaderIsReadAfterTheItemsOfTheLastPart)
{
    Qv2::SequenceCommandReceiver<NumberItem, uint32_t> r;
    Bytes tail;
    PutU32(tail, 0xCAFE);
    EXPECT_FALSE(Feed(r, Part(1, false, {1})));
    // The first part is not the last, so no header is looked for and the default stays.
    EXPECT_EQ(0u, r.GetHeader());
    EXPECT_TRUE(Feed(r, Part(1, true, {2}, tail)));
    EXPECT_EQ(0xCAFEu, r.GetHeader());
}

TEST(SequenceCommandReceiverTest, ShortPartThrowsAndKeepsWhatWasRead)
{
    Qv2::SequenceCommandReceiver<NumberItem> r;
    Bytes part = Part(3, true, {1, 2, 3});
    // Five bytes are left for three two-byte items. That passes the check of the count, so 1 and 2
    // are read and kept before the third runs out of data.
    part.resize(part.size() - 1);
    EXPECT_THROW(Feed(r, part), Nodrik::Exception);
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), Values(r));
    // The mutex was released by the unwinding.
    EXPECT_TRUE(Feed(r, Part(3, true, {3})));
}

TEST(SequenceCommandReceiverTest, JsonItemsNeedTheirObjectMember)
{
    Qv2::SequenceJsonCommandReceiver<JsonItem> r;
    Bytes b;
    PutU32(b, 2);
    b.push_back(1);
    b.push_back(3);
    b.push_back(0);
    // Only the first text has the object member. The other two still produce an item each, left at
    // its default, so the list keeps the count and the positions of the part.
    for (std::string text : {"{\"object\":{\"n\":5}}", "not json", "{\"n\":6}"}) {
        b.push_back(static_cast<uint8_t>(text.size()));
        b.push_back(0);
        b.insert(b.end(), text.begin(), text.end());
    }
    EXPECT_TRUE(Feed(r, b));
    Nodrik::Mutex::scoped_lock lock(r.GetMutex());
    ASSERT_EQ(3u, r.GetItems().size());
    EXPECT_EQ(5, r.GetItems()[0].n);
    EXPECT_EQ(-1, r.GetItems()[1].n);
    EXPECT_EQ(-1, r.GetItems()[2].n);
}

TEST(SequenceCommandReceiverTest, PrizeItemsReadInWireOrder)
{
    Bytes b;
    PutU32(b, 77); // prize id
    b.insert(b.end(), {8, 0});
    for (char c : std::string("00020001")) b.push_back(static_cast<uint8_t>(c));
    PutU32(b, 500);                                                             // amount
    b.push_back(1);                                                             // skip flag
    // The length counts UTF-16 units, not bytes: one unit, 0x4E2D, with the low byte first.
    b.insert(b.end(), {1, 0, 0x2D, 0x4E});                                      // wide name: one UTF-16 unit
    // The year takes two bytes, 0x07E9 = 2025, and the other five fields one byte each, so a date
    // is 7 bytes.
    for (int t = 0; t < 3; ++t) b.insert(b.end(), {0xE9, 0x07, 1, 2, 3, 4, 5}); // 2025-01-02 03:04:05
    b.push_back(0x42);                                                          // extra
    Nodrik::MemoryReader reader(b.data(), b.size());
    Qv2::PrizeItemContent item;
    item.ReadFromStream(reader);
    EXPECT_EQ(77u, item.prizeId);
    EXPECT_EQ("00020001", item.prizeCode);
    EXPECT_EQ(500u, item.amount);
    EXPECT_TRUE(item.skipFlag);
    EXPECT_EQ(L"\u4e2d", item.prizeName);
    // The last byte of the record: it reads correctly only if each field before it consumed its
    // exact width.
    EXPECT_EQ(0x42, item.extra);
}

namespace {

// An item whose own parsing throws on what the server sent.
struct ThrowingJsonItem {
    int32_t n = -1;
    void TryParseJson(const Qv2::JsonValue& v)
    {
        if (!v.QueryInt("n", n)) throw std::runtime_error("no n");
    }
};

} // namespace

TEST(SequenceCommandReceiverTest, JsonItemsThatCannotBeReadBecomeDefaultItems)
{
    std::string deep = "{\"object\":";
    // The brackets are balanced, so the text fails on its depth alone.
    deep += std::string(1200, '[');
    deep += std::string(1200, ']');
    deep += "}";
    Bytes b;
    PutU32(b, 4);
    b.insert(b.end(), {1, 3, 0});
    for (std::string text : {deep, std::string("{\"object\":{\"n\":8}}"), std::string("{\"object\":{}}")}) {
        b.push_back(static_cast<uint8_t>(text.size() & 0xFF));
        // The high byte matters here: the deep text is 10 + 2400 + 1 = 2411 bytes long, 0x096B.
        b.push_back(static_cast<uint8_t>(text.size() >> 8));
        b.insert(b.end(), text.begin(), text.end());
    }
    Qv2::SequenceJsonCommandReceiver<ThrowingJsonItem> r;
    bool last = false;
    // Neither the text nested too deeply nor the exception from the item's own parser may leave
    // Receive, or the items after it would be lost.
    ASSERT_NO_THROW(last = Feed(r, b));
    EXPECT_TRUE(last);
    Nodrik::Mutex::scoped_lock lock(r.GetMutex());
    ASSERT_EQ(3u, r.GetItems().size());
    EXPECT_EQ(-1, r.GetItems()[0].n); // nested past the reader's limit: not parsed
    EXPECT_EQ(8, r.GetItems()[1].n);
    EXPECT_EQ(-1, r.GetItems()[2].n); // the item's own parse threw
}

namespace {

// Counts how many items were ever made, so a test sees whether a count was trusted.
struct CountedItem {
    static int made;
    uint16_t value = 0;
    CountedItem() { ++made; }
    CountedItem(const CountedItem& other) : value(other.value) { ++made; }
    CountedItem& operator=(const CountedItem&) = default;
    void ReadFromStream(Nodrik::MemoryReader& reader) { value = reader.ReadUint16(); }
};
int CountedItem::made = 0;

} // namespace

TEST(SequenceCommandReceiverTest, CountsThatCannotFitFailBeforeTheListChanges)
{
    struct Case {
        const char* name;
        uint16_t count;
        std::size_t itemBytes;
        bool fits;
    };
    // CountedItem takes at least one byte (a record); PrizeItemContent declares 35.
    const Case cases[] = {
        {"count equal to the bytes left", 4, 4, true},
        {"one more than the bytes left", 5, 4, false},
        {"the largest count", 0xFFFF, 4, false},
    };
    for (const Case& c : cases) {
        Qv2::SequenceCommandReceiver<CountedItem> r;
        Feed(r, Part(7, false, {9}));
        Bytes b;
        PutU32(b, 8); // newer: would restart the list
        b.push_back(1);
        b.push_back(static_cast<uint8_t>(c.count));
        b.push_back(static_cast<uint8_t>(c.count >> 8));
        b.insert(b.end(), c.itemBytes, 0);
        // Set to zero after the first part, so that only items made by the next Feed are counted.
        CountedItem::made = 0;
        if (c.fits) {
            // Two-byte items: only the first two fit, then the short read throws as before.
            EXPECT_THROW(Feed(r, b), Nodrik::Exception) << c.name;
            // The count was accepted, so the newer id had already been taken over when the third
            // item ran short.
            EXPECT_EQ(8u, r.GetCurrentSequenceId()) << c.name;
        } else {
            try {
                Feed(r, b);
                ADD_FAILURE() << c.name << ": no exception";
            } catch (const Nodrik::Exception& e) {
                EXPECT_EQ("Read out of range", e.GetText()) << c.name;
            }
            EXPECT_EQ(0, CountedItem::made) << c.name << ": nothing made for the count";
            // A refused count leaves the receiver as it was: still id 7 with the single item 9.
            EXPECT_EQ(7u, r.GetCurrentSequenceId()) << c.name;
            Nodrik::Mutex::scoped_lock lock(r.GetMutex());
            ASSERT_EQ(1u, r.GetItems().size()) << c.name;
            EXPECT_EQ(9, r.GetItems()[0].value) << c.name;
        }
    }

    Qv2::SequenceCommandReceiver<Qv2::PrizeItemContent> prizes;
    Bytes b;
    PutU32(b, 1);
    b.insert(b.end(), {1, 2, 0});
    // A prize record takes at least 35 bytes, with empty texts: 4 + 2 + 4 + 1 + 2 + 21 + 1. Two
    // need 70, so 69 is one byte short and the count is refused before the first record is read.
    b.insert(b.end(), 69, 0); // room for one prize record at most, not two
    EXPECT_THROW(Feed(prizes, b), Nodrik::Exception);
    Nodrik::Mutex::scoped_lock lock(prizes.GetMutex());
    EXPECT_TRUE(prizes.GetItems().empty());
}
