#pragma once
// One platform command: a type byte and a content of little-endian bytes.
//
//   Qv2::Command cmd(0x20, uint32_t(5));        // content 05 00 00 00
//   uint32_t v = cmd.ReadContent<uint32_t>();
//
// A command is a value: copies get their own buffer, so a copy may be handed to
// another thread. On the wire it is one packet: the type and the content.

#include <cstdint>
#include <string>
#include <utility>

#include "Nodrik/EmptyType.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/SharedBuffer.h"
#include "Qv2/JsonValue.h"

namespace Qv2 {

// A header type for lists that have none.
using EmptyType = Nodrik::EmptyType;

// Writes a value in its content layout: records write themselves, integers and enums
// by their width, texts as [u16 length][bytes].
template <typename T>
void WriteContentValue(Nodrik::MemoryWriter& writer, const T& value)
{
    Nodrik::Serialize(writer, value);
}

// Reads a value in its content layout.
template <typename T>
void ReadContentValue(Nodrik::MemoryReader& reader, T& value)
{
    Nodrik::Deserialize(reader, value);
}

class Command {
public:
    // Size of the buffer of every command built here.
    static constexpr uint32_t kBufferSize = 2056;

    Command();
    // A command whose content is value written with a MemoryWriter; throws the
    // writer's exception when it does not fit.
    template <typename T>
    Command(uint8_t type, const T& value);
    // A command holding a copy of received bytes, in a buffer of exactly that size.
    static Command FromBytes(uint8_t type, const void* data, uint32_t length);

    Command(const Command& other);
    Command& operator=(const Command& other);
    Command(Command&&) noexcept = default;
    Command& operator=(Command&&) noexcept = default;

    uint8_t GetType() const { return m_type; }
    uint32_t GetContentLength() const { return m_contentLength; }
    const uint8_t* GetContent() const;
    const Nodrik::SharedBuffer& GetBuffer() const { return m_buffer; }

    // Reads a T from the read position; never past the content.
    template <typename T>
    T ReadContent() const;

    // "{type=%u,contentLength=%u}"
    std::string ToString() const;

private:
    Nodrik::MemoryReader MakeContentReader() const;

    uint8_t m_type = 0;
    Nodrik::SharedBuffer m_buffer;
    uint32_t m_contentOffset = 0;
    uint32_t m_contentLength = 0;
    mutable uint32_t m_readPosition = 0;

    friend class CommandContentAccess;
};

// Reads JSON items [u16 length][UTF-8 JSON] embedded in command contents.
class JsonSerializer {
public:
    // Throws when the text is not valid JSON.
    static void Deserialize(Nodrik::MemoryReader& reader, JsonValue& item);
    // The item is only validated and skipped.
    static void Deserialize(Nodrik::MemoryReader& reader, EmptyType& item);
    template <typename T>
    static void Deserialize(Nodrik::MemoryReader& reader, T& item)
    {
        JsonValue value;
        Deserialize(reader, value);
        item.TryParseJson(value);
    }

    // Reads one item and parses it into a new value without looking at the result.
    static JsonValue ReadItem(Nodrik::MemoryReader& reader);
};

template <typename T>
Command::Command(uint8_t type, const T& value) : m_type(type), m_buffer(kBufferSize)
{
    Nodrik::MemoryWriter writer(m_buffer.GetData(), m_buffer.GetSize());
    WriteContentValue(writer, value);
    m_contentLength = writer.GetWrittenSize();
}

template <>
Command Command::ReadContent<Command>() const;
template <>
JsonValue Command::ReadContent<JsonValue>() const;

template <typename T>
T Command::ReadContent() const
{
    Nodrik::MemoryReader reader = MakeContentReader();
    T value{};
    ReadContentValue(reader, value);
    return value;
}

} // namespace Qv2
