/*
 * Turns Lua tables into the robot's fixed C++ records and checks single tile and slot arguments,
 * raising LuaBind::ArgError at the first bad value. Each Convert function builds a RecordReader,
 * which rejects a non-table at once, then pulls fields by name through Cut, Tile or Bytes.
 * Integers taken from tables go through ReadInteger, so a failed cast is reported with the
 * argument index and the field's name. Records are filled in a local and returned by value, so a
 * throw halfway hands nothing to the caller.
 */
#include "AI/RobotLuaRecords.h"

#include "AI/Core/TileCode.h"

#include "LuaBind/LuaException.h"

#include <cstdio>
#include <string>

namespace Pelanbo {

namespace {

std::string Field(const char* key)
{
    return std::string("field '") + key + "'";
}

void RequireTable(const LuaBind::LuaRef& table, int argIndex)
{
    if (!table.IsTable()) {
        // Indexed by Lua's own type numbers, nil at 0 to thread at 8, so the order must not
        // change. Light userdata is 2 and full userdata is 7, hence the repeated name. A number
        // outside the range, such as Lua's -1 for none, prints as "no value".
        static const char* const kTypeNames[] = {"nil",   "boolean",  "userdata", "number", "string",
                                                 "table", "function", "userdata", "thread"};
        const int type = table.Type();
        const char* name = type >= 0 && type <= 8 ? kTypeNames[type] : "no value";
        throw LuaBind::ArgError(argIndex, std::string("table expected, got ") + name);
    }
}

// Translates only LuaBind's TypeError, putting the field or element name in front of its text;
// other exceptions pass through unchanged.
long long ReadInteger(const LuaBind::LuaRef& value, int argIndex, const std::string& what)
{
    try {
        return value.Cast<long long>();
    } catch (const LuaBind::TypeError& e) {
        throw LuaBind::ArgError(argIndex, what + ": " + e.what());
    }
}

std::string Number(long long value)
{
    // The longest value, -9223372036854775808, needs 20 characters and a terminator, so 32 bytes
    // never truncate.
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    return text;
}

// The low six bits hold a tile and the bits above them mark the kind of meld. 0x45 masks to 5 and,
// if 5 is a tile code, passes with no rank test; a bare 5 is a run and must also be a suit tile of
// rank 6 or less, since a run from 6 already reaches 8. The empty mark is accepted first, before
// masking could treat it as a meld.
bool IsMeldCode(long long value)
{
    if (value == kNoTile) return true;
    if (value < 0 || value > 0xFF) return false;
    const int tile = static_cast<int>(value) & 0x3F;
    if (!IsTileCode(tile)) return false;
    // A run is named by its lowest tile: a suit tile of rank 0-6.
    return value >= 0x40 ||
           (!IsHonourCode(static_cast<unsigned char>(tile)) && RankOf(static_cast<unsigned char>(tile)) <= 6);
}

// One record being read: the table, where it sits on the stack, and the
// keys read so far (only for the messages).
class RecordReader {
public:
    RecordReader(const LuaBind::LuaRef& table, int argIndex) : m_table(table), m_argIndex(argIndex)
    {
        RequireTable(table, argIndex);
    }

    long long Integer(const char* key) const { return ReadInteger(m_table.Get(key), m_argIndex, Field(key)); }

    // Keeps the low bits instead of rejecting large values: as an unsigned char, 256 becomes 0,
    // 300 becomes 44 and -1 becomes 255. The step through unsigned long long makes the wrap well
    // defined for unsigned targets. The key must still hold an integer.
    template <class T>
    T Cut(const char* key) const
    {
        return static_cast<T>(static_cast<unsigned long long>(Integer(key)));
    }

    unsigned char Tile(const char* key, bool allowEmpty) const
    {
        const long long value = Integer(key);
        // The empty mark is judged by allowEmpty alone. Other values outside 0-255 are replaced by
        // -1 before the cast to int, because the cast by itself would turn 4294967301 into 5 and
        // let it pass as that tile.
        if (!(value == kNoTile ? allowEmpty : IsTileCode(static_cast<int>(value < 0 || value > 0xFF ? -1 : value))))
            throw LuaBind::ArgError(m_argIndex, Field(key) + ": no tile code " + Number(value));
        return static_cast<unsigned char>(value);
    }

    // Reads exactly count entries from a nested table, Lua's 1-based key i + 1 going to out[i];
    // further entries are ignored. Unused slots must hold the empty mark, not nil. The caller's
    // array must have room for count bytes, and melds selects the meld check over the plain tile
    // check.
    void Bytes(const char* key, unsigned char* out, int count, bool melds) const
    {
        const LuaBind::LuaRef nested = m_table.Get(key);
        if (!nested.IsTable()) throw LuaBind::ArgError(m_argIndex, Field(key) + ": table expected");
        for (int i = 0; i < count; ++i) {
            const std::string what = Field(key) + "[" + std::to_string(i + 1) + "]";
            const long long value = ReadInteger(nested.Get(i + 1), m_argIndex, what);
            const bool ok =
                melds ? IsMeldCode(value)
                      : value == kNoTile || IsTileCode(static_cast<int>(value < 0 || value > 0xFF ? -1 : value));
            if (!ok)
                throw LuaBind::ArgError(m_argIndex,
                                        what + ": no " + (melds ? "meld" : "tile") + " code " + Number(value));
            out[i] = static_cast<unsigned char>(value);
        }
    }

private:
    // Held by reference, so a reader must not outlive the table it was given; the converters keep
    // it as a local.
    const LuaBind::LuaRef& m_table;
    int m_argIndex;
};

} // namespace

// The records have no default values, so each converter has to assign every field; a field added
// to a struct but not read here would be returned indeterminate. The order of the reads decides
// which bad key is reported first.
PB_TAKE_MJ_AND_CHANGE_STEP ConvertToTakeMjChangeStep(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_TAKE_MJ_AND_CHANGE_STEP rec;
    rec.play = r.Tile("play", true);
    rec.iPlayerNextStep = r.Cut<int>("iPlayerNextStep");
    rec.ucCanWho = r.Cut<unsigned char>("ucCanWho");
    rec.ucCanGun = r.Cut<unsigned char>("ucCanGun");
    rec.ucCanListen = r.Cut<unsigned char>("ucCanListen");
    rec.ucIfListenGun = r.Cut<unsigned char>("ucIfListenGun");
    return rec;
}

PB_COMP_DESERT_AND_CHANGE_STEP ConvertToCompDesertChangeStep(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_COMP_DESERT_AND_CHANGE_STEP rec;
    rec.play = r.Tile("play", true);
    rec.iPlayerNextStep = r.Cut<int>("iPlayerNextStep");
    rec.ucCanWho = r.Cut<unsigned char>("ucCanWho");
    rec.ucCanChea = r.Cut<unsigned char>("ucCanChea");
    rec.ucCanPon = r.Cut<unsigned char>("ucCanPon");
    rec.ucCanGun = r.Cut<unsigned char>("ucCanGun");
    return rec;
}

PB_STILL_LISTEN ConvertToStillListen(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_STILL_LISTEN rec;
    rec.IfStillListen = r.Cut<unsigned char>("IfStillListen");
    rec.iPlayerNextStep = r.Cut<int>("iPlayerNextStep");
    // The counts repeat the array lengths in PB_STILL_LISTEN and must change with them. Only
    // CompOpen holds meld codes; the other three arrays hold plain tile codes.
    r.Bytes("UserListenMJ", rec.UserListenMJ, 13, false);
    r.Bytes("CompPlay", rec.CompPlay, 14, false);
    r.Bytes("CompOpen", rec.CompOpen, 4, true);
    r.Bytes("CompChea", rec.CompChea, 4, false);
    return rec;
}

PB_COMP_ACT_MJ_AND_STEP ConvertToCompActMjStep(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_COMP_ACT_MJ_AND_STEP rec;
    // The claimed tile names a meld, so it must be a real tile.
    rec.play = r.Tile("play", false);
    rec.iCompGunMode = r.Cut<int>("iCompGunMode");
    rec.ucCompTakeMJ = r.Tile("ucCompTakeMJ", true);
    rec.ucCompNewDola = r.Tile("ucCompNewDola", true);
    rec.iPlayerNextStep = r.Cut<int>("iPlayerNextStep");
    return rec;
}

PB_INIT_DONDEN ConvertToInitDonden(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_INIT_DONDEN rec;
    r.Bytes("play", rec.play, 13, false);
    r.Bytes("open", rec.open, 4, true);
    r.Bytes("chea", rec.chea, 4, false);
    rec.ucCanWho = r.Cut<unsigned char>("ucCanWho");
    rec.ucCanGun = r.Cut<unsigned char>("ucCanGun");
    rec.ucCanListen = r.Cut<unsigned char>("ucCanListen");
    rec.ucIfListenGun = r.Cut<unsigned char>("ucIfListenGun");
    rec.iPlayerNextStep = r.Cut<int>("iPlayerNextStep");
    return rec;
}

PB_DESERT_MJ_OR_ACTION ConvertToDesertMjAct(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_DESERT_MJ_OR_ACTION rec;
    rec.iPlayerAction = r.Cut<int>("iPlayerAction");
    // Read with Cut, not Tile: the key must be present and numeric, but no tile code is demanded.
    rec.play = r.Cut<unsigned char>("play");
    return rec;
}

PB_TAKE_MJ_OR_ACTION ConvertToTackMjAct(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_TAKE_MJ_OR_ACTION rec;
    rec.iPlayerAction = r.Cut<int>("iPlayerAction");
    return rec;
}

PB_USER_LISTEN_ACT ConvertToUserListenAct(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_USER_LISTEN_ACT rec;
    rec.iPlayerAction = r.Cut<unsigned int>("iPlayerAction");
    return rec;
}

PB_USER_LISTEN_GUN ConvertToUserListenGun(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_USER_LISTEN_GUN rec;
    rec.iPlayerAction = r.Cut<unsigned int>("iPlayerAction");
    return rec;
}

PB_USER_LAST_CHANCE ConvertToUserLastChance(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_USER_LAST_CHANCE rec;
    rec.iUserLastChoose = r.Cut<int>("iUserLastChoose");
    return rec;
}

PB_PLAYER_CHEA_SELECT ConvertToPlayerCheaSelect(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_PLAYER_CHEA_SELECT rec;
    rec.CheaPlace = r.Cut<unsigned char>("CheaPlace");
    return rec;
}

PB_PLAYER_GUN_SELECT ConvertToPlayerGunSelect(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_PLAYER_GUN_SELECT rec;
    rec.GunPlace = r.Cut<unsigned char>("GunPlace");
    return rec;
}

PB_DESERT2_MJ ConvertToDesert2Mj(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_DESERT2_MJ rec;
    rec.play = r.Cut<unsigned char>("play");
    return rec;
}

PB_SO_MJ ConvertToSoMj(const LuaBind::LuaRef& table, int argIndex)
{
    RecordReader r(table, argIndex);
    PB_SO_MJ rec;
    // The script must supply play even though the operation's answer is later written back to the
    // same key.
    rec.play = r.Cut<unsigned char>("play");
    return rec;
}

// Works like RecordReader::Bytes, but the argument itself is the array, so errors read as what[1],
// what[2] and so on. With ByteKind::Any a value is cut to its low byte, 256 giving 0. Entries
// before a bad one are already in out when the error is raised.
void ReadByteArray(const LuaBind::LuaRef& table, int argIndex, const char* what, unsigned char* out, int count,
                   ByteKind kind)
{
    RequireTable(table, argIndex);
    for (int i = 0; i < count; ++i) {
        const std::string name = std::string(what) + "[" + std::to_string(i + 1) + "]";
        const long long value = ReadInteger(table.Get(i + 1), argIndex, name);
        if (kind == ByteKind::TileOrEmpty && value != kNoTile &&
            !(value >= 0 && value <= 0xFF && IsTileCode(static_cast<int>(value))))
            throw LuaBind::ArgError(argIndex, name + ": no tile code " + Number(value));
        out[i] = static_cast<unsigned char>(static_cast<unsigned long long>(value));
    }
}

unsigned char CheckTileArg(long long value, int argIndex, bool allowEmpty)
{
    // The range test comes before the cast to int, so a wide value cannot wrap into a valid code.
    const bool ok =
        value == kNoTile ? allowEmpty : (value >= 0 && value <= 0xFF && IsTileCode(static_cast<int>(value)));
    if (!ok) throw LuaBind::ArgError(argIndex, "no tile code " + Number(value));
    return static_cast<unsigned char>(value);
}

int CheckSlotArg(long long value, int argIndex)
{
    // The message spells out 0-13, so it has to be edited whenever kHandSlots changes.
    if (value < 0 || value >= kHandSlots)
        throw LuaBind::ArgError(argIndex, "hand slot 0-13 expected, got " + Number(value));
    return static_cast<int>(value);
}

} // namespace Pelanbo
