#include "Nodrik/MemoryWriter.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Unicode.h"

#include <cstring>

namespace Nodrik {

namespace {

// Overruns report the header's path: the reader and writer are one facility.
const char* const kSourceFile = "Nodrik/include/Nodrik/Memory";

const std::size_t kMaxCount = 0xFFFF;

template <class T>
void StoreLittleEndian(Uint8* target, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        target[i] = static_cast<Uint8>(value >> (8 * i));
    }
}

} // namespace

MemoryWriter::MemoryWriter(void* data, Uint32 length)
    : m_begin(static_cast<Uint8*>(data)), m_end(static_cast<Uint8*>(data) + length), m_current(m_begin)
{
}

void MemoryWriter::WriteUint8(Uint8 value)
{
    if (!HasRoom(sizeof(Uint8))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint8", "Check failed \"m_end >= m_current + sizeof( Uint8 )\"");
    }
    *m_current++ = value;
}

void MemoryWriter::WriteUint16(Uint16 value)
{
    if (!HasRoom(sizeof(Uint16))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint16", "Check failed \"m_end >= m_current + sizeof( Uint16 )\"");
    }
    StoreLittleEndian(m_current, value);
    m_current += sizeof(Uint16);
}

void MemoryWriter::WriteUint32(Uint32 value)
{
    if (!HasRoom(sizeof(Uint32))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint32", "Check failed \"m_end >= m_current + sizeof( Uint32 )\"");
    }
    StoreLittleEndian(m_current, value);
    m_current += sizeof(Uint32);
}

void MemoryWriter::WriteUint64(Uint64 value)
{
    if (!HasRoom(sizeof(Uint64))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint64", "Check failed \"m_end >= m_current + sizeof( Uint64 )\"");
    }
    StoreLittleEndian(m_current, value);
    m_current += sizeof(Uint64);
}

void MemoryWriter::Write(const void* data, Uint32 size)
{
    if (!HasRoom(size)) {
        ThrowException(__LINE__, kSourceFile, "Write", "Check failed \"m_end >= m_current + size\"");
    }
    if (size != 0) {
        std::memcpy(m_current, data, size);
    }
    m_current += size;
}

// The count and the text are checked together before either is written, so a
// text that does not fit never leaves a dangling count behind it.
void MemoryWriter::WriteString(const std::string& s)
{
    if (s.length() > kMaxCount) {
        ThrowException(__LINE__, kSourceFile, "WriteString", "Check failed \"s.length() <= 0xFFFF\"");
    }
    if (!HasRoom(sizeof(Uint16))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint16", "Check failed \"m_end >= m_current + sizeof( Uint16 )\"");
    }
    if (!HasRoom(sizeof(Uint16) + s.length())) {
        ThrowException(__LINE__, kSourceFile, "WriteString", "Check failed \"m_end >= m_current + s.length()\"");
    }
    WriteUint16(static_cast<Uint16>(s.length()));
    Write(s.data(), static_cast<Uint32>(s.length()));
}

void MemoryWriter::WriteWstring(const std::wstring& s)
{
    // Counted in UTF-16 units of the encoded text, so a character outside the
    // basic plane counts 2 and the reader takes back exactly these bytes.
    const std::string encoded = NarrowString(s, TET_UTF16LE);
    const std::size_t units = encoded.size() / 2;
    if (units > kMaxCount) {
        ThrowException(__LINE__, kSourceFile, "WriteWstring", "Check failed \"units <= 0xFFFF\"");
    }
    if (!HasRoom(sizeof(Uint16))) {
        ThrowException(__LINE__, kSourceFile, "WriteUint16", "Check failed \"m_end >= m_current + sizeof( Uint16 )\"");
    }
    if (!HasRoom(sizeof(Uint16) + encoded.size())) {
        ThrowException(__LINE__, kSourceFile, "Write", "Check failed \"m_end >= m_current + size\"");
    }
    WriteUint16(static_cast<Uint16>(units));
    Write(encoded.data(), static_cast<Uint32>(encoded.size()));
}

void SerializeCount(MemoryWriter& writer, std::size_t count)
{
    if (count > kMaxCount) {
        ThrowException(__LINE__, kSourceFile, "Serialize", "Check failed \"count <= 0xFFFF\"");
    }
    writer.WriteUint16(static_cast<Uint16>(count));
}

} // namespace Nodrik
