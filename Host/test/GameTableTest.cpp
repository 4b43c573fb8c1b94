// The local platform's game server for the road: seat 1's script and what it
// refuses of seat 0, so that a road that ends in a win has won for real.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "LocalPlatform/MahjongTable.h"

using PlatformTest::MahjongTable;

namespace {

// Expects at least the two length bytes that open every content. Bad JSON is recorded as a
// failure, yet the test runs on with whatever value was filled.
Json::Value Parse(const MahjongTable::Bytes& content)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string text(content.begin() + 2, content.end());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// For commands that must draw exactly one reply. With none, a default reply comes back, so the
// caller's own check still runs without reading an empty vector.
MahjongTable::Reply One(MahjongTable& table, uint8_t type, const std::string& json)
{
    const std::vector<MahjongTable::Reply> replies = table.OnCommand(type, MahjongTable::Text(json));
    EXPECT_EQ(replies.size(), 1u) << json;
    return replies.empty() ? MahjongTable::Reply{} : replies.front();
}

} // namespace

TEST(GameTableTest, WinningShapes)
{
    struct Case {
        const char* name;
        std::vector<int> tiles;
        bool win;
    };
    // Tiles of a suit are nine codes in a row, and suits start 16 apart: 0 to 8, 16 to 24, 32 to
    // 40. Honours start at 0x30. So 7, 8, 16 would join two suits, and 9 falls in the gap between
    // them.
    const Case cases[] = {
        {"four runs and a pair", {0, 1, 2, 3, 4, 5, 16, 17, 18, 32, 33, 34, 0x30, 0x30}, true},
        {"pungs of honours", {0x30, 0x30, 0x30, 0x31, 0x31, 0x31, 0x34, 0x34, 0x34, 7, 7, 7, 8, 8}, true},
        {"seven pairs", {0, 0, 2, 2, 4, 4, 6, 6, 16, 16, 32, 32, 0x36, 0x36}, true},
        {"one tile off", {0, 1, 2, 3, 4, 5, 16, 17, 18, 32, 33, 35, 0x30, 0x30}, false},
        {"a run across suits", {7, 8, 16, 3, 4, 5, 17, 18, 19, 32, 33, 34, 0x30, 0x30}, false},
        {"thirteen tiles", {0, 1, 2, 3, 4, 5, 16, 17, 18, 32, 33, 34, 0x30}, false},
        {"not a tile", {0, 1, 2, 3, 4, 5, 16, 17, 18, 32, 33, 34, 9, 9}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(MahjongTable::IsWin(c.tiles), c.win) << c.name;
}

TEST(GameTableTest, SeatZerosMovesAreCheckedAndTheWallPlaysOut)
{
    MahjongTable table;
    EXPECT_EQ(One(table, MahjongTable::DISCARD, R"({"tile":0})").first, MahjongTable::REFUSED) << "before the deal";
    const MahjongTable::Reply deal = One(table, MahjongTable::START, "{}");
    ASSERT_EQ(deal.first, MahjongTable::DEAL);
    const Json::Value dealt = Parse(deal.second);
    ASSERT_EQ(dealt["hand"].size(), 13u);
    // 27 tiles have left the wall: two hands of 13 and seat 0's first draw.
    EXPECT_EQ(dealt["wall"].asInt(), 136 - 27);

    // A tile seat 0 does not hold, a claimed win that is none, a second deal.
    int missing = 0;
    // Finds the lowest suit code that is neither in the hand nor the draw, stepping from 8 to 16
    // over the gap. Fourteen tiles cover at most 14 codes, so the search ends by 21.
    while (true) {
        bool held = dealt["draw"].asInt() == missing;
        for (const Json::Value& t : dealt["hand"]) held = held || t.asInt() == missing;
        if (!held) break;
        missing = missing % 16 == 8 ? missing + 8 : missing + 1;
    }
    EXPECT_EQ(One(table, MahjongTable::DISCARD, "{\"tile\":" + std::to_string(missing) + "}").first,
              MahjongTable::REFUSED);
    // The deal is not fixed here and could be a win by chance; the claim is then rightful, so the
    // refusal is only expected when the 14 tiles don't win.
    if (!MahjongTable::IsWin([&] {
            std::vector<int> tiles;
            for (const Json::Value& t : dealt["hand"]) tiles.push_back(t.asInt());
            tiles.push_back(dealt["draw"].asInt());
            return tiles;
        }())) {
        EXPECT_EQ(One(table, MahjongTable::WIN, R"({"on":"draw"})").first, MahjongTable::REFUSED);
    }
    EXPECT_EQ(One(table, MahjongTable::START, "{}").first, MahjongTable::REFUSED);
    // The length bytes, low byte first, promise five bytes but one follows.
    EXPECT_EQ(table.OnCommand(MahjongTable::DISCARD, {0x05, 0x00, '{'}).front().first, MahjongTable::REFUSED)
        << "a content cut short";

    // Discarding each draw plays the wall out, two tiles a turn.
    int draw = dealt["draw"].asInt();
    int turns = 0;
    while (!table.Ended()) {
        const MahjongTable::Reply reply = One(table, MahjongTable::DISCARD, "{\"tile\":" + std::to_string(draw) + "}");
        if (reply.first == MahjongTable::END) break;
        // Stopping here also keeps a refused discard from looping forever, as the table would
        // never end.
        ASSERT_EQ(reply.first, MahjongTable::TURN);
        const Json::Value turn = Parse(reply.second);
        draw = turn["draw"].asInt();
        ++turns;
    }
    EXPECT_EQ(table.Result(), "drawn");
    // 109 tiles at two a turn make 54 full turns with one left over. The discard answered by END
    // isn't counted.
    EXPECT_EQ(turns, (136 - 27) / 2);
    EXPECT_EQ(One(table, MahjongTable::DISCARD, R"({"tile":0})").first, MahjongTable::REFUSED) << "after the end";
}

TEST(GameTableTest, TheMalformedCommandComesOnceBeforeTheDeal)
{
    MahjongTable table(7, true);
    // Calls OnCommand directly because One accepts a single reply, and here the bad content comes
    // ahead of the real deal.
    const std::vector<MahjongTable::Reply> replies = table.OnCommand(MahjongTable::START, MahjongTable::Text("{}"));
    ASSERT_EQ(replies.size(), 2u);
    const MahjongTable::Bytes& bad = replies[0].second;
    // Guards the two reads below and the unsigned subtraction, which would wrap for a shorter
    // content.
    ASSERT_GE(bad.size(), 2u);
    EXPECT_GT(static_cast<std::size_t>(bad[0] | (bad[1] << 8)), bad.size() - 2) << "its length runs past its end";
    EXPECT_EQ(replies[1].first, MahjongTable::DEAL);
}
