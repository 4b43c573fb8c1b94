#pragma once

#include "Nodrik/EmptyType.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Types.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Nodrik {

class SharedBuffer;

// A bounds-checked little-endian reader over bytes it does not own:
//
//   MemoryReader reader(buffer.GetData(), buffer.GetSize());
//   Uint16 kind = reader.ReadUint16();
//   std::string name;
//   Deserialize(reader, name);          // [u16 byte length][bytes]
//
// A read past the end throws Exception and leaves the position where it was,
// except Read(), which copies and consumes what is left before it throws.
class MemoryReader {
public:
    MemoryReader(const void* data, Uint32 length);

    Uint8 ReadUint8();
    Uint8 PeekUint8() const;
    Uint16 ReadUint16();
    Uint32 ReadUint32();
    Uint64 ReadUint64();
    void Read(void* destination, Uint32 n);
    // [u16 count N][2N bytes UTF-16LE].
    std::wstring ReadWstring();
    // [u16 byte length L][L bytes].
    std::string ReadString();

    template <class T>
    void ReadObject(T& object)
    {
        object.ReadFromStream(*this);
    }

    Uint32 GetReadSize() const { return static_cast<Uint32>(m_current - m_begin); }
    Uint32 GetRemainingSize() const { return static_cast<Uint32>(m_end - m_current); }
    const Uint8* GetBegin() const { return m_begin; }
    const Uint8* GetCurrent() const { return m_current; }
    const Uint8* GetEnd() const { return m_end; }

private:
    bool HasRoom(std::size_t size) const { return static_cast<std::size_t>(m_end - m_current) >= size; }

    const Uint8* m_begin;
    const Uint8* m_end;
    const Uint8* m_current;
};

// The reader side of the record templates (see Serialize).
template <class T>
typename std::enable_if<std::is_integral<T>::value || std::is_enum<T>::value>::type Deserialize(MemoryReader& reader,
                                                                                                T& value)
{
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "unsupported width");
    switch (sizeof(T)) {
    case 1:
        value = static_cast<T>(reader.ReadUint8());
        break;
    case 2:
        value = static_cast<T>(reader.ReadUint16());
        break;
    case 4:
        value = static_cast<T>(reader.ReadUint32());
        break;
    default:
        value = static_cast<T>(reader.ReadUint64());
        break;
    }
}

void Deserialize(MemoryReader& reader, std::string& value);
void Deserialize(MemoryReader& reader, std::wstring& value);
// [u16 length L][L bytes] into a new SharedBuffer(L); L over 4096 throws.
void Deserialize(MemoryReader& reader, SharedBuffer& value);
inline void Deserialize(MemoryReader&, EmptyType&) {}

template <class T>
typename std::enable_if<std::is_class<T>::value>::type Deserialize(MemoryReader& reader, T& value)
{
    value.ReadFromStream(reader);
}

// The fewest bytes one T takes on the wire, so that a count read from a peer is checked
// against the bytes left before anything is allocated for it. A record (a class with
// ReadFromStream) takes at least one byte unless it declares a static constexpr
// kMinimumWireSize of its own.
template <class T, class = void>
struct MinimumWireSize
    : std::integral_constant<Uint32, (std::is_arithmetic<T>::value || std::is_enum<T>::value) ? sizeof(T) : 1> {
};
template <class T>
struct MinimumWireSize<T, std::void_t<decltype(T::kMinimumWireSize)>>
    : std::integral_constant<Uint32, T::kMinimumWireSize> {
};
template <>
struct MinimumWireSize<std::string> : std::integral_constant<Uint32, 2> {
};
template <>
struct MinimumWireSize<std::wstring> : std::integral_constant<Uint32, 2> {
};
template <>
struct MinimumWireSize<SharedBuffer> : std::integral_constant<Uint32, 2> {
};
template <class T>
struct MinimumWireSize<std::vector<T>> : std::integral_constant<Uint32, 2> {
};
template <>
struct MinimumWireSize<EmptyType> : std::integral_constant<Uint32, 0> {
};

// Throws "Read out of range" when count values of T cannot be in what the reader has left.
template <class T>
void RequireRoomFor(const MemoryReader& reader, Uint32 count, const char* function)
{
    if (static_cast<Uint64>(count) * MinimumWireSize<T>::value > reader.GetRemainingSize()) {
        ThrowException(__LINE__, "Nodrik/include/Nodrik/Memory", function, ExceptionText::READ_OUT_OF_RANGE);
    }
}

// [u16 count][elements, each read by its ReadFromStream]. A count that cannot fit in the
// bytes left fails before the vector grows.
template <class T>
void Deserialize(MemoryReader& reader, std::vector<T>& values)
{
    const Uint16 count = reader.ReadUint16();
    RequireRoomFor<T>(reader, count, "Deserialize");
    values.resize(count);
    for (T& value : values) {
        Deserialize(reader, value);
    }
}

} // namespace Nodrik
