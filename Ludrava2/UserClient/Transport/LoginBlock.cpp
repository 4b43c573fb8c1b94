#include "UserClient/Transport/LoginBlock.h"

#include <algorithm>
#include <cstring>

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace QvLegacy {

LoginBlock::LoginBlock()
{
    Clear();
}

void LoginBlock::Assign(const void* bytes)
{
    std::memcpy(m_bytes, bytes, kSize);
}

void LoginBlock::Clear()
{
    std::memset(m_bytes, 0, kSize);
}

Nodrik::MemoryReader LoginBlock::ReaderAt(std::size_t offset) const
{
    return Nodrik::MemoryReader(m_bytes + offset, static_cast<uint32_t>(kSize - offset));
}

Nodrik::MemoryWriter LoginBlock::WriterAt(std::size_t offset)
{
    return Nodrik::MemoryWriter(m_bytes + offset, static_cast<uint32_t>(kSize - offset));
}

uint16_t LoginBlock::GetBlockSize() const
{
    return ReaderAt(kBlockSizeOffset).ReadUint16();
}

void LoginBlock::SetBlockSize(uint16_t size)
{
    WriterAt(kBlockSizeOffset).WriteUint16(size);
}

std::string LoginBlock::ReadText(std::size_t offset, std::size_t maxLength) const
{
    const uint8_t* begin = m_bytes + offset;
    const uint8_t* end = std::find(begin, begin + maxLength + 1, 0);
    return std::string(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
}

void LoginBlock::WriteText(std::size_t offset, std::size_t maxLength, const std::string& text)
{
    const std::size_t n = std::min(text.size(), maxLength);
    std::memset(m_bytes + offset, 0, maxLength + 1);
    std::memcpy(m_bytes + offset, text.data(), n);
}

std::string LoginBlock::GetUserName() const
{
    return ReadText(kUserNameOffset, kUserNameMax);
}

std::string LoginBlock::GetPassword() const
{
    return ReadText(kPasswordOffset, kPasswordMax);
}

void LoginBlock::SetUserName(const std::string& name, const char* operation, bool secret)
{
    if (name.size() > kUserNameMax) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, "String length overrun the buffer size");
        if (!secret) {
            report.VerboseDetail("  inputString: %s", name);
        }
        report.VerboseDetail("  length: %u, maxLength: %u", static_cast<unsigned>(name.size()),
                             static_cast<unsigned>(kUserNameMax));
    }
    WriteText(kUserNameOffset, kUserNameMax, name);
}

void LoginBlock::SetPassword(const std::string& password)
{
    if (password.size() > kPasswordMax) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Assign", "String length overrun the buffer size");
        report.VerboseDetail("  length: %u, maxLength: %u", static_cast<unsigned>(password.size()),
                             static_cast<unsigned>(kPasswordMax));
    }
    WriteText(kPasswordOffset, kPasswordMax, password);
}

void LoginBlock::SetCredentialArea(const std::string& bytes)
{
    std::memset(m_bytes + kUserNameOffset, 0, kCredentialAreaSize);
    std::memcpy(m_bytes + kUserNameOffset, bytes.data(), std::min(bytes.size(), kCredentialAreaSize));
}

uint32_t LoginBlock::GetCheckKey() const
{
    return ReaderAt(kCheckKeyOffset).ReadUint32();
}

void LoginBlock::SetCheckKey(uint32_t key)
{
    WriterAt(kCheckKeyOffset).WriteUint32(key);
}

} // namespace QvLegacy
