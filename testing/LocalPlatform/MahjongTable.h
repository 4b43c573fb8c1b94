#pragma once
// The game server's side of a two-seat mahjong hand, for the local platform's game room.
// It holds the wall and plays seat 1 by a simple script (it gives up each tile it draws and
// never claims); seat 0 is the client. Contents are [u16 length][JSON text]:
//
//   client 1 {}                  -> 2 {"hand":[13 tiles],"draw":t,"wall":n}
//   client 3 {"tile":t}          -> 4 {"discard":u,"draw":t,"wall":n}
//                                   or 6 {"result":"drawn"} when the wall runs out
//   client 5 {"on":"draw"}       -> 6 {"result":"seat 0 wins","hand":[...]}  (a checked win)
//   client 5 {"on":"discard"}       the same on seat 1's last discard
//   anything else                -> 7 {"error":"..."}; the hand goes on
//
// Tiles are suit * 16 + rank (0..8) for the three suits and 0x30..0x36 for the honours.
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace PlatformTest {

class MahjongTable {
public:
    using Bytes = std::vector<uint8_t>;
    using Reply = std::pair<uint8_t, Bytes>;

    enum : uint8_t { START = 1, DEAL = 2, DISCARD = 3, TURN = 4, WIN = 5, END = 6, REFUSED = 7 };

    explicit MahjongTable(uint32_t seed = 20261229, bool malformedOnce = false);

    std::vector<Reply> OnCommand(uint8_t type, const Bytes& content);

    bool Ended() const { return m_ended; }
    const std::string& Result() const { return m_result; }
    int Discards() const { return m_discards; }

    static bool IsWin(const std::vector<int>& tiles);
    static Bytes Text(const std::string& json); // [u16 length][text]

private:
    Reply Refuse(const std::string& why) const;
    int Draw();

    std::mt19937 m_random;
    bool m_malformedOnce;
    std::vector<int> m_wall;
    std::vector<int> m_hand; // seat 0, as the server knows it
    int m_lastDiscard = -1;  // seat 1's
    bool m_dealt = false;
    bool m_ended = false;
    int m_discards = 0;
    std::string m_result;
};

} // namespace PlatformTest
