/*
 * Builds, copies and reads typed messages whose content is a window, given by offset and length,
 * in a raw byte buffer. Reads start from a reader bounded to that window; taking a JSON value
 * moves the message's read position on, while taking a nested message leaves it where it was. JSON
 * travels as text in the stream and is parsed on arrival.
 */
#include "Qv2/Command.h"

#include <algorithm>
#include <cstring>

#include "Nodrik/Sprintf.h"

namespace Qv2 {

namespace {

const char* const kCommandHeader = "Ludrava2/include/Qv2/Command";

} // namespace

Command::Command() : m_buffer(kBufferSize) {}

Command Command::FromBytes(uint8_t type, const void* data, uint32_t length)
{
    Command command;
    command.m_type = type;
    command.m_buffer = Nodrik::SharedBuffer(length);
    // With length 0 data is never touched.
    if (length > 0) std::memcpy(command.m_buffer.GetData(), data, length);
    command.m_contentLength = length;
    return command;
}

Command::Command(const Command& other)
    : m_type(other.m_type), m_buffer(other.m_buffer.GetSize()), m_contentOffset(other.m_contentOffset),
      m_contentLength(other.m_contentLength), m_readPosition(other.m_readPosition)
{
    // Copies the whole buffer, not just the content, so the copied offset and read position still
    // fit.
    if (m_buffer.GetSize() > 0) std::memcpy(m_buffer.GetData(), other.m_buffer.GetData(), m_buffer.GetSize());
}

Command& Command::operator=(const Command& other)
{
    if (this != &other) {
        // Copying first leaves the target unchanged if the copy throws. The next line needs a move
        // assignment, or it would call this operator again without end.
        Command copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const uint8_t* Command::GetContent() const
{
    return static_cast<const uint8_t*>(m_buffer.GetData()) + m_contentOffset;
}

Nodrik::MemoryReader Command::MakeContentReader() const
{
    // The content ends where its length says, even when the buffer is larger.
    const uint32_t end = m_contentOffset + m_contentLength;
    // With offset 4 and length 10, read position 0 gives 10 bytes from 4; position 20 is clamped
    // to 14 and gives none.
    const uint32_t begin = std::min(std::max(m_readPosition, m_contentOffset), end);
    return Nodrik::MemoryReader(static_cast<const uint8_t*>(m_buffer.GetData()) + begin, end - begin);
}

template <>
Command Command::ReadContent<Command>() const
{
    Nodrik::MemoryReader reader = MakeContentReader();
    const uint8_t type = reader.ReadUint8();
    const uint16_t length = reader.ReadUint16();
    Command nested;
    nested.m_type = type;
    nested.m_buffer = Nodrik::SharedBuffer(length);
    reader.Read(nested.m_buffer.GetData(), length);
    nested.m_contentLength = length;
    return nested;
}

template <>
JsonValue Command::ReadContent<JsonValue>() const
{
    Nodrik::MemoryReader reader = MakeContentReader();
    const uint32_t before = reader.GetRemainingSize();
    JsonValue value = JsonSerializer::ReadItem(reader);
    // Stored as a buffer position: offset 4, position 0 and 9 bytes consumed give 13.
    m_readPosition = std::max(m_readPosition, m_contentOffset) + (before - reader.GetRemainingSize());
    return value;
}

std::string Command::ToString() const
{
    return Nodrik::Sprintf("{type=%u,contentLength=%u}", static_cast<uint32_t>(m_type), m_contentLength);
}

JsonValue JsonSerializer::ReadItem(Nodrik::MemoryReader& reader)
{
    std::string text;
    Nodrik::Deserialize(reader, text);
    JsonValue value;
    // Bad text raises no exception here, unlike in Deserialize.
    value.TryParse(text);
    return value;
}

void JsonSerializer::Deserialize(Nodrik::MemoryReader& reader, JsonValue& item)
{
    std::string text;
    Nodrik::Deserialize(reader, text);
    JsonValue value;
    const bool result = value.TryParse(text).first;
    if (true != result) throw Nodrik::Exception(337, kCommandHeader, "Deserialize", "Check failed \"true == result\"");
    item = value;
}

void JsonSerializer::Deserialize(Nodrik::MemoryReader& reader, EmptyType&)
{
    // The text is still read and parsed, so the reader moves past it and malformed text throws.
    JsonValue discarded;
    Deserialize(reader, discarded);
}

} // namespace Qv2
