/*
 * Gives named access to the fields of a fixed-size login block kept as raw bytes. Parse fills a
 * record from a payload, the getters decode at fixed offsets, and each With method changes one
 * field in a copy, so calls can be chained. Bytes that no method touches are carried along
 * unchanged into the reply.
 */
#include "PlatformServer/LoginRecord.h"

#include <algorithm>

#include "PlatformServer/Frame.h"

namespace PlatformTest {

bool LoginRecord::Parse(const std::vector<uint8_t>& payload, LoginRecord& out)
{
    // The exact size is what lets the accessors index without checks of their own. A failed parse
    // leaves out as it was.
    if (payload.size() != kSize) {
        return false;
    }
    out.m_bytes = payload;
    return true;
}

uint16_t LoginRecord::BlockSize() const
{
    return GetU16(m_bytes, 0);
}
std::string LoginRecord::UserName() const
{
    return Text(kUserNameOffset, 17);
}
std::string LoginRecord::Password() const
{
    return Text(kPasswordOffset, 15);
}
uint32_t LoginRecord::CheckKey() const
{
    return GetU32(m_bytes, kCheckKeyOffset);
}
uint8_t LoginRecord::LoginType() const
{
    return m_bytes[kLoginTypeOffset];
}
uint8_t LoginRecord::Flag() const
{
    return m_bytes[kFlagOffset];
}

LoginRecord LoginRecord::WithPermission(uint8_t permission) const
{
    LoginRecord copy(*this);
    // Writes the same byte that Flag reads, so the client's value there is replaced in the reply.
    copy.m_bytes[kFlagOffset] = permission;
    return copy;
}

LoginRecord LoginRecord::WithCheckKey(uint32_t checkKey) const
{
    LoginRecord copy(*this);
    for (int i = 0; i < 4; ++i) {
        copy.m_bytes[kCheckKeyOffset + i] = static_cast<uint8_t>((checkKey >> (8 * i)) & 0xFF);
    }
    return copy;
}

LoginRecord LoginRecord::WithUserName(const std::string& name) const
{
    LoginRecord copy(*this);
    copy.PutText(kUserNameOffset, 17, name);
    return copy;
}

LoginRecord LoginRecord::WithPassword(const std::string& password) const
{
    LoginRecord copy(*this);
    copy.PutText(kPasswordOffset, 15, password);
    return copy;
}

std::string LoginRecord::Text(std::size_t offset, std::size_t field) const
{
    const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(field);
    // Without a zero in the field, find returns its end and the whole width becomes the text.
    return std::string(begin, std::find(begin, end, 0));
}

void LoginRecord::PutText(std::size_t offset, std::size_t field, const std::string& text)
{
    // Clearing first removes the tail of a longer old value, which would otherwise remain after a
    // shorter one.
    std::fill(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + field), 0);
    // One byte is held back for the closing zero: a 20-character name in the 17-byte field keeps
    // 16.
    const std::size_t n = std::min(text.size(), field - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n),
              m_bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

} // namespace PlatformTest
