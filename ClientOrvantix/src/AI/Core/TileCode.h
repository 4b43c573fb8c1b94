#pragma once
// Tile, kind and meld encodings shared by every part of the robot.
//
//   unsigned char code = 0x12;          // dots 3
//   int kind = KindOf(code);            // 11
//   unsigned char back = KindToCode(kind);
//
// A tile code keeps the suit in bits 4-5 and the rank in the low nibble;
// 255 is an empty slot. A kind (0-33) indexes the 34-entry count arrays.
// Meld codes keep the tile in the low six bits: <0x40 run (lowest tile),
// 0x40 pon, 0x80 exposed kan, 0xC0 concealed kan.

namespace Pelanbo {

constexpr unsigned char kNoTile = 255;
constexpr int kKindCount = 34;
constexpr int kLastKind = 33;
constexpr int kHandSlots = 14;
constexpr int kDrawnSlot = 13;
constexpr int kMeldSlots = 4;
constexpr int kSeaSlots = 20;
constexpr int kWaitSlots = 13;
constexpr int kDoraSlots = 9;
constexpr int kLastChanceSlots = 3;

constexpr unsigned char kPonFlag = 0x40;
constexpr unsigned char kKanFlag = 0x80;
constexpr unsigned char kConcealedKanFlag = 0xC0;

constexpr int kFirstWindKind = 27;   // east, south, west, north
constexpr int kFirstDragonKind = 31; // white, green, red
constexpr int kLastSuitKind = 26;

constexpr int kOrphanCount = 13;
constexpr unsigned char kOrphanKinds[kOrphanCount] = {0, 8, 9, 17, 18, 26, 27, 28, 29, 30, 31, 32, 33};
constexpr unsigned char kOrphanCodes[kOrphanCount] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30,
                                                      0x31, 0x32, 0x33, 0x34, 0x35, 0x36};

// Kind of a tile or meld code; above 33 for an empty slot or a bad code.
inline int KindOf(unsigned char code)
{
    return (code & 0x0F) + 9 * ((code >> 4) & 3);
}
inline unsigned char KindToCode(int kind)
{
    return static_cast<unsigned char>((kind % 9) + 16 * (kind / 9));
}
inline int SuitOf(unsigned char code)
{
    return (code >> 4) & 3;
}
inline int RankOf(unsigned char code)
{
    return code & 0x0F;
}
inline bool IsHonourCode(unsigned char code)
{
    return SuitOf(code) == 3;
}

// True for the 34 real tile codes (not for 255).
inline bool IsTileCode(int code)
{
    if (code < 0 || code > 0x36) return false;
    const int rank = code & 0x0F;
    return (code >> 4) == 3 ? rank <= 6 : rank <= 8;
}

// Honours never form runs; a run starts only at suit ranks 0-6.
inline bool CanStartRun(int kind)
{
    return kind <= kLastSuitKind && kind % 9 <= 6;
}

inline bool IsKanMeld(unsigned char meld)
{
    return meld != kNoTile && meld >= kKanFlag;
}
inline bool IsConcealedKanMeld(unsigned char meld)
{
    return meld != kNoTile && (meld & 0xC0) == 0xC0;
}
inline bool IsPonMeld(unsigned char meld)
{
    return meld >= 0x40 && meld <= 0x7F;
}
inline bool IsRunMeld(unsigned char meld)
{
    return meld < 0x40;
}

} // namespace Pelanbo
