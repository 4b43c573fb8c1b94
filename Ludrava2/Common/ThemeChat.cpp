/*
 * Reads and writes chat messages and channel ids field by field, reads two kinds of chat notice,
 * and keeps expiry times as ticks of ModelClock. The streams carry no field names, so each reader
 * must follow its writer in order and width.
 */
#include "Qv2/ThemeChat.h"

#include "Nodrik/Sprintf.h"
#include "UserClient/ModelClock.h"

namespace Qv2 {

void ThemeChat::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    writer.WriteUint32(tag);
    writer.WriteWstring(name);
    writer.WriteUint32(color);
    writer.WriteUint8(style);
    writer.WriteUint16(type);
    writer.WriteWstring(text);
    writer.WriteUint32(themeId);
    writer.WriteUint8(trailer);
}

void ThemeChat::ReadFromStream(Nodrik::MemoryReader& reader)
{
    tag = reader.ReadUint32();
    name = reader.ReadWstring();
    color = reader.ReadUint32();
    style = reader.ReadUint8();
    type = reader.ReadUint16();
    text = reader.ReadWstring();
    themeId = reader.ReadUint32();
    trailer = reader.ReadUint8();
}

// Compares all eight streamed fields, so a new field belongs in both stream methods and here.
bool ThemeChat::operator==(const ThemeChat& other) const
{
    return tag == other.tag && name == other.name && color == other.color && style == other.style &&
           type == other.type && text == other.text && themeId == other.themeId && trailer == other.trailer;
}

// The number comes first here, the reverse of the stream: number 12 of type 3 shows as #12.3.
std::string ChannelId::ToString() const
{
    return Nodrik::Sprintf("#%u.%u", number, type);
}

void ChannelId::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    writer.WriteUint8(static_cast<uint8_t>(type));
    writer.WriteUint32(number);
}

void ChannelId::ReadFromStream(Nodrik::MemoryReader& reader)
{
    type = reader.ReadUint8();
    number = reader.ReadUint32();
}

void ChatTooFast::ReadFromStream(Nodrik::MemoryReader& reader)
{
    themeId = reader.ReadUint32();
    milliseconds = reader.ReadUint32();
}

void ChatForbidData::ReadFromStream(Nodrik::MemoryReader& reader)
{
    themeId = reader.ReadUint32();
    reason = reader.ReadUint32();
    name = reader.ReadWstring();
}

ExpiredTime ExpiredTime::FromNow(uint64_t ms)
{
    return ExpiredTime{ModelClock::NowTick() + ms};
}

// The deadline itself counts as expired: FromNow(3000) at tick 5000 gives 8000, and IsExpired is
// true from 8000 on.
bool ExpiredTime::IsExpired() const
{
    return tick <= ModelClock::NowTick();
}

} // namespace Qv2
