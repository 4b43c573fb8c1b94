/*
 * Deals a shuffled wall, keeps one hand and answers each framed JSON command with framed JSON
 * replies. OnCommand drives it all: it parses the content, checks the stage of the hand, then
 * moves tiles from the wall through Draw and builds the answer with Text. A deal has to come
 * before a discard or a win, and once the hand has ended each further command is refused. Refusals
 * leave the wall and the hand as they were, so the client can try again.
 */
#include "LocalPlatform/MahjongTable.h"

#include "TestSupport/HandShapes.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

namespace PlatformTest {

namespace {

int Kind(int tile)
{
    return tile / 16 * 9 + tile % 16;
}

// The length must match the bytes that follow exactly. Arrays and bare values are turned down too,
// since OnCommand looks members up by name.
bool ParseJson(const MahjongTable::Bytes& content, Json::Value& out)
{
    if (content.size() < 2) return false;
    const std::size_t length = content[0] | (content[1] << 8);
    if (length != content.size() - 2) return false;
    const std::string text(content.begin() + 2, content.end());
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors) && out.isObject();
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

Json::Value Tiles(const std::vector<int>& tiles)
{
    Json::Value list(Json::arrayValue);
    for (int t : tiles) list.append(t);
    return list;
}

} // namespace

// The wall has 34 * 4 = 136 tiles. The seed alone decides the shuffle, so a given standard library
// deals the same hand again for the same seed.
MahjongTable::MahjongTable(uint32_t seed, bool malformedOnce) : m_random(seed), m_malformedOnce(malformedOnce)
{
    for (int k = 0; k < 34; ++k) {
        for (int copy = 0; copy < 4; ++copy) m_wall.push_back(k / 9 * 16 + k % 9);
    }
    std::shuffle(m_wall.begin(), m_wall.end(), m_random);
}

bool MahjongTable::IsWin(const std::vector<int>& tiles)
{
    if (tiles.size() != 14) return false;
    std::vector<int> c(TestSupport::kHandKinds, 0);
    for (int t : tiles) {
        const int k = Kind(t);
        // The rank test stops aliases: code 9 would otherwise count as kind 9, which belongs to
        // tile 0x10.
        if (k < 0 || k >= TestSupport::kHandKinds || t % 16 > 8) return false;
        ++c[k];
    }
    // Seven pairs need seven different kinds; four equal tiles give a count of 4 and are not two
    // pairs.
    if (std::count(c.begin(), c.end(), 2) == 7) return true;
    return TestSupport::IsPairAndGroups(c);
}

MahjongTable::Bytes MahjongTable::Text(const std::string& json)
{
    Bytes b(json.size() + 2);
    b[0] = static_cast<uint8_t>(json.size() & 0xFF);
    b[1] = static_cast<uint8_t>(json.size() >> 8);
    std::copy(json.begin(), json.end(), b.begin() + 2);
    return b;
}

MahjongTable::Reply MahjongTable::Refuse(const std::string& why) const
{
    Json::Value error;
    error["error"] = why;
    return {REFUSED, Text(Compact(error))};
}

// Takes from the back of the wall, which must not be empty; OnCommand checks that before it draws
// for a turn.
int MahjongTable::Draw()
{
    const int tile = m_wall.back();
    m_wall.pop_back();
    return tile;
}

std::vector<MahjongTable::Reply> MahjongTable::OnCommand(uint8_t type, const Bytes& content)
{
    Json::Value command;
    if (!ParseJson(content, command)) return {Refuse("not a JSON command")};
    if (m_ended) return {Refuse("the hand is over")};
    std::vector<Reply> replies;
    if (type == START) {
        if (m_dealt) return {Refuse("already dealt")};
        m_dealt = true;
        std::vector<int> seat1;
        for (int i = 0; i < 13; ++i) {
            m_hand.push_back(Draw());
            seat1.push_back(Draw());
        }
        const int draw = Draw();
        Json::Value deal;
        deal["hand"] = Tiles(m_hand);
        deal["draw"] = draw;
        deal["wall"] = static_cast<int>(m_wall.size());
        m_hand.push_back(draw);
        // The bad frame announces 0x01F4 = 500 bytes but carries one. It goes out ahead of the
        // real deal, which still follows.
        if (m_malformedOnce) {
            // A content whose length runs past its end.
            replies.push_back({TURN, Bytes{0xF4, 0x01, '{'}});
            m_malformedOnce = false;
        }
        replies.push_back({DEAL, Text(Compact(deal))});
        return replies;
    }
    if (!m_dealt) return {Refuse("not dealt yet")};
    if (type == DISCARD) {
        const auto held =
            command["tile"].isInt() ? std::find(m_hand.begin(), m_hand.end(), command["tile"].asInt()) : m_hand.end();
        if (m_hand.size() != 14 || held == m_hand.end()) return {Refuse("seat 0 does not hold that tile")};
        m_hand.erase(held);
        ++m_discards;
        // A turn needs two tiles, one for each seat. The deal leaves 136 - 27 = 109, so 54
        // discards get a turn and the 55th finds one tile left and ends the hand.
        if (m_wall.size() < 2) {
            m_ended = true;
            m_result = "drawn";
            Json::Value end;
            end["result"] = m_result;
            return {{END, Text(Compact(end))}};
        }
        // Seat 1 draws and gives up what it drew; seat 0 draws next.
        m_lastDiscard = Draw();
        const int draw = Draw();
        Json::Value turn;
        turn["discard"] = m_lastDiscard;
        turn["draw"] = draw;
        turn["wall"] = static_cast<int>(m_wall.size());
        m_hand.push_back(draw);
        return {{TURN, Text(Compact(turn))}};
    }
    if (type == WIN) {
        std::vector<int> tiles = m_hand;
        if (command["on"].asString() == "discard") {
            // The draw that came with the discard is not seat 0's then.
            tiles.pop_back();
            tiles.push_back(m_lastDiscard);
        }
        if (!IsWin(tiles)) return {Refuse("not a winning hand")};
        m_ended = true;
        m_result = "seat 0 wins";
        Json::Value end;
        end["result"] = m_result;
        end["hand"] = Tiles(tiles);
        return {{END, Text(Compact(end))}};
    }
    return {Refuse("unknown command")};
}

} // namespace PlatformTest
