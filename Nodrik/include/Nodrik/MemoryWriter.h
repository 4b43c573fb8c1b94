#pragma once

#include "Nodrik/EmptyType.h"
#include "Nodrik/Types.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Nodrik {

// A bounds-checked little-endian writer over bytes it does not own; it
// defines the byte layout of command contents together with MemoryReader:
//
//   SharedBuffer buffer(64);
//   MemoryWriter writer(buffer.GetData(), buffer.GetSize());
//   writer.WriteUint16(7);
//   writer.WriteString(name);            // [u16 byte length][bytes]
//
// Every write checks the room first and throws Exception without writing
// anything when the value does not fit.
class MemoryWriter {
public:
    MemoryWriter(void* data, Uint32 length);

    void WriteUint8(Uint8 value);
    void WriteUint16(Uint16 value);
    void WriteUint32(Uint32 value);
    void WriteUint64(Uint64 value);
    void Write(const void* data, Uint32 size);
    // [u16 byte length][bytes]; a text over 65535 bytes is refused.
    void WriteString(const std::string& s);
    // [u16 count of UTF-16 units][UTF-16LE bytes].
    void WriteWstring(const std::wstring& s);

    template <class T>
    void WriteObject(const T& object)
    {
        object.WriteToStream(*this);
    }

    Uint32 GetWrittenSize() const { return static_cast<Uint32>(m_current - m_begin); }
    Uint32 GetRemainingSize() const { return static_cast<Uint32>(m_end - m_current); }
    Uint8* GetBegin() const { return m_begin; }
    Uint8* GetCurrent() const { return m_current; }
    Uint8* GetEnd() const { return m_end; }

private:
    bool HasRoom(std::size_t size) const { return static_cast<std::size_t>(m_end - m_current) >= size; }

    Uint8* m_begin;
    Uint8* m_end;
    Uint8* m_current;
};

// The writer side of the record templates: integers and enumerations by
// their width (signed ones through the unsigned write of the same width),
// strings, wide strings, lists and records with WriteToStream.
template <class T>
typename std::enable_if<std::is_integral<T>::value || std::is_enum<T>::value>::type Serialize(MemoryWriter& writer,
                                                                                              const T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "unsupported width");
    switch (sizeof(T)) {
    case 1:
        writer.WriteUint8(static_cast<Uint8>(value));
        break;
    case 2:
        writer.WriteUint16(static_cast<Uint16>(value));
        break;
    case 4:
        writer.WriteUint32(static_cast<Uint32>(value));
        break;
    default:
        writer.WriteUint64(static_cast<Uint64>(value));
        break;
    }
}

inline void Serialize(MemoryWriter& writer, const std::string& value)
{
    writer.WriteString(value);
}
inline void Serialize(MemoryWriter& writer, const std::wstring& value)
{
    writer.WriteWstring(value);
}
inline void Serialize(MemoryWriter&, const EmptyType&) {}

template <class T>
typename std::enable_if<std::is_class<T>::value>::type Serialize(MemoryWriter& writer, const T& value)
{
    value.WriteToStream(writer);
}

void SerializeCount(MemoryWriter& writer, std::size_t count);

// [u16 count][elements].
template <class T>
void Serialize(MemoryWriter& writer, const std::vector<T>& values)
{
    SerializeCount(writer, values.size());
    for (const T& value : values) {
        Serialize(writer, value);
    }
}

} // namespace Nodrik
