/*
 * Fills user, theme and service records from a binary stream. Each record takes its fields one
 * after another with no tags between them, so the order and width of the reads are the format
 * itself, and one change shifts all that follows. Larger records hand parts of the stream to
 * nested records or to Nodrik::Deserialize.
 */
#include "Qv2/UserRecords.h"

namespace Qv2 {

bool ReadBool(Nodrik::MemoryReader& reader)
{
    // Takes one byte, and any value but zero is true, so 2 reads as true as well.
    return reader.ReadUint8() != 0;
}

void ThemeInfo::ReadFromStream(Nodrik::MemoryReader& reader)
{
    themeName = reader.ReadString();
    themeTitle = reader.ReadWstring();
    themeDesc = reader.ReadWstring();
    maxPlayers = reader.ReadUint32();
    numPlayers = reader.ReadUint32();
    maxRooms = reader.ReadUint32();
    numPlayingRooms = reader.ReadUint32();
    gameServerType = reader.ReadUint8();
    Nodrik::Deserialize(reader, customStatus);
}

void UserProfile::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // userName uses ReadString and nickname ReadWstring; the two calls are not interchangeable.
    userName = reader.ReadString();
    nickname = reader.ReadWstring();
    accountId = reader.ReadUint32();
    value1 = reader.ReadUint8();
    value2 = reader.ReadUint8();
    value3 = reader.ReadUint8();
    text1 = reader.ReadString();
    text2 = reader.ReadString();
}

void UserStatus::ReadFromStream(Nodrik::MemoryReader& reader)
{
    verified = ReadBool(reader);
    bonusPoints = reader.ReadUint32();
    depositTimes = reader.ReadUint32();
    depositRepayPoints = reader.ReadUint32();
    monthlyFeed = ReadBool(reader);
    // Read without testing monthlyFeed, so the stream must hold this time even when the flag is
    // false. The same goes for muteDeadline and isMute.
    monthlyFeedExpires.ReadFromStream(reader);
    vipLevel = reader.ReadUint8();
    isMute = ReadBool(reader);
    muteDeadline.ReadFromStream(reader);
}

void DailyRefillResult::ReadFromStream(Nodrik::MemoryReader& reader)
{
    a = reader.ReadUint8();
    b = reader.ReadUint32();
    c = reader.ReadUint32();
    d = reader.ReadUint32();
    e = ReadBool(reader);
}

void CurrencyRefillItem::ReadFromStream(Nodrik::MemoryReader& reader)
{
    value1 = reader.ReadUint32();
    value2 = reader.ReadUint32();
    value3 = reader.ReadUint32();
}

void ExchangeReply::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // One byte and six 32-bit values, 25 bytes in all.
    result = reader.ReadUint8();
    appDefinedReason = reader.ReadUint32();
    source = reader.ReadUint32();
    target = reader.ReadUint32();
    sourceAmount = reader.ReadUint32();
    targetAmount = reader.ReadUint32();
    themeId = reader.ReadUint32();
}

void ServiceInfo::ReadFromStream(Nodrik::MemoryReader& reader)
{
    serviceType = reader.ReadUint8();
    state = reader.ReadUint8();
}

void NotifyLeaveGameContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    gameIndex = reader.ReadUint32();
    reason = reader.ReadUint8();
}

void PermitJoinGameContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // The later fields are read whatever the result says, so a refusal must carry them too.
    result = reader.ReadUint8();
    gameIndex = reader.ReadUint32();
    themeId = reader.ReadUint32();
    themeName = reader.ReadString();
    themeTitle = reader.ReadWstring();
}

void PermitLeaveGameContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    rejected = ReadBool(reader);
    gameIndex = reader.ReadUint32();
    value = reader.ReadUint32();
    themeName = reader.ReadString();
}

void ReplyCareerStatsContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    gameName = reader.ReadString();
    type = reader.ReadUint8();
    Nodrik::Deserialize(reader, data);
}

void Proclaim::ReadFromStream(Nodrik::MemoryReader& reader)
{
    text = reader.ReadWstring();
    color = reader.ReadUint32();
    scope = reader.ReadUint8();
    parameter = reader.ReadUint32();
    trailer = reader.ReadUint8();
}

void AnnounceContent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // Shares its field names with Proclaim apart from name, but scope and parameter come before
    // text and color here, so the two readers cannot be merged.
    name = reader.ReadWstring();
    scope = reader.ReadUint8();
    parameter = reader.ReadUint32();
    text = reader.ReadWstring();
    color = reader.ReadUint32();
    trailer = reader.ReadUint8();
}

void UserInformation::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // A field added to UserProfile, UserStatus or the refill record also moves everything that
    // follows it here.
    profile.ReadFromStream(reader);
    currencyMode = reader.ReadUint8();
    money = reader.ReadUint32();
    status.ReadFromStream(reader);
    refill.ReadFromStream(reader);
    // These two values are read in place, not through a ReadFromStream of their own.
    contestRecharge.value1 = reader.ReadUint32();
    contestRecharge.value2 = reader.ReadUint32();
    Nodrik::Deserialize(reader, currencies);
    Nodrik::Deserialize(reader, refillItems);
    flag = ReadBool(reader);
    // 32 bits here, while UserStatus reads its own vipLevel as one byte.
    vipLevel = reader.ReadUint32();
}

void CurrencyRefill::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // Money and currencies follow each other directly here; in UserInformation other records stand
    // between them.
    money = reader.ReadUint32();
    Nodrik::Deserialize(reader, currencies);
}

} // namespace Qv2
