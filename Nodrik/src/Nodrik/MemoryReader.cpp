#include "Nodrik/MemoryReader.h"

#include "Nodrik/Exception.h"
#include "Nodrik/SharedBuffer.h"
#include "Nodrik/Unicode.h"

#include <cstring>

namespace Nodrik {

namespace {

const char* const kSourceFile = "Nodrik/include/Nodrik/Memory";

template <class T>
T LoadLittleEndian(const Uint8* source)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>(value | (static_cast<T>(source[i]) << (8 * i)));
    }
    return value;
}

// A length-prefixed field whose length runs past the end fails as Read does,
// before anything is built from the bytes.
void CheckLengthPrefixed(MemoryReader& reader, std::size_t length)
{
    if (reader.GetRemainingSize() < length) {
        std::string rest(reader.GetRemainingSize(), '\0');
        reader.Read(&rest[0], static_cast<Uint32>(length));
    }
}

} // namespace

MemoryReader::MemoryReader(const void* data, Uint32 length)
    : m_begin(static_cast<const Uint8*>(data)), m_end(static_cast<const Uint8*>(data) + length), m_current(m_begin)
{
}

Uint8 MemoryReader::ReadUint8()
{
    if (!HasRoom(sizeof(Uint8))) {
        ThrowException(__LINE__, kSourceFile, "ReadUint8", "Check failed \"m_end >= m_current + sizeof( Uint8 )\"");
    }
    return *m_current++;
}

Uint8 MemoryReader::PeekUint8() const
{
    if (!HasRoom(sizeof(Uint8))) {
        ThrowException(__LINE__, kSourceFile, "PeekUint8", "Check failed \"m_end >= m_current + sizeof( Uint8 )\"");
    }
    return *m_current;
}

Uint16 MemoryReader::ReadUint16()
{
    if (!HasRoom(sizeof(Uint16))) {
        ThrowException(__LINE__, kSourceFile, "ReadUint16", "Check failed \"m_end >= m_current + sizeof( Uint16 )\"");
    }
    const Uint16 value = LoadLittleEndian<Uint16>(m_current);
    m_current += sizeof(Uint16);
    return value;
}

Uint32 MemoryReader::ReadUint32()
{
    if (!HasRoom(sizeof(Uint32))) {
        ThrowException(__LINE__, kSourceFile, "ReadUint32", "Check failed \"m_end >= m_current + sizeof( Uint32 )\"");
    }
    const Uint32 value = LoadLittleEndian<Uint32>(m_current);
    m_current += sizeof(Uint32);
    return value;
}

Uint64 MemoryReader::ReadUint64()
{
    if (!HasRoom(sizeof(Uint64))) {
        ThrowException(__LINE__, kSourceFile, "ReadUint64", "Check failed \"m_end >= m_current + sizeof( Uint64 )\"");
    }
    const Uint64 value = LoadLittleEndian<Uint64>(m_current);
    m_current += sizeof(Uint64);
    return value;
}

void MemoryReader::Read(void* destination, Uint32 n)
{
    if (!HasRoom(n)) {
        const std::size_t rest = static_cast<std::size_t>(m_end - m_current);
        if (rest != 0) {
            std::memcpy(destination, m_current, rest);
        }
        m_current = m_end;
        ThrowException(__LINE__, kSourceFile, "Read", ExceptionText::READ_OUT_OF_RANGE);
    }
    if (n != 0) {
        std::memcpy(destination, m_current, n);
    }
    m_current += n;
}

std::wstring MemoryReader::ReadWstring()
{
    const std::size_t bytes = 2u * ReadUint16();
    CheckLengthPrefixed(*this, bytes);
    std::string encoded(bytes, '\0');
    Read(&encoded[0], static_cast<Uint32>(bytes));
    return WidenString(encoded, TET_UTF16LE);
}

std::string MemoryReader::ReadString()
{
    const Uint16 length = ReadUint16();
    CheckLengthPrefixed(*this, length);
    std::string value(length, '\0');
    Read(&value[0], length);
    return value;
}

void Deserialize(MemoryReader& reader, std::string& value)
{
    value = reader.ReadString();
}

void Deserialize(MemoryReader& reader, std::wstring& value)
{
    value = reader.ReadWstring();
}

void Deserialize(MemoryReader& reader, SharedBuffer& value)
{
    const Uint16 length = reader.ReadUint16();
    CheckLengthPrefixed(reader, length);
    SharedBuffer buffer(length);
    reader.Read(buffer.GetData(), length);
    value = buffer;
}

} // namespace Nodrik
