#pragma once
// The server's view of the 48-byte login block: what a client sends in its login
// (packet 1) and ready command (packet 4), and what the server answers with in the
// permission reply (packet 1) and the logout command (packet 4).
//
//   PlatformTest::LoginRecord login;
//   if (PlatformTest::LoginRecord::Parse(packet.payload, login)) {
//       peer.Send(1, login.WithPermission(1).WithCheckKey(77).Bytes());
//   }

#include <cstdint>
#include <string>
#include <vector>

namespace PlatformTest {

class LoginRecord {
public:
    static constexpr std::size_t kSize = 48;
    static constexpr std::size_t kUserNameOffset = 0x02;
    static constexpr std::size_t kPasswordOffset = 0x13;
    static constexpr std::size_t kCheckKeyOffset = 0x28;
    static constexpr std::size_t kLoginTypeOffset = 0x2C;
    static constexpr std::size_t kFlagOffset = 0x2D;

    LoginRecord() : m_bytes(kSize, 0) {}
    // False unless the payload is exactly one block.
    static bool Parse(const std::vector<uint8_t>& payload, LoginRecord& out);

    uint16_t BlockSize() const;
    std::string UserName() const; // up to the first zero of its 17-byte field
    std::string Password() const; // up to the first zero of its 15-byte field
    uint32_t CheckKey() const;
    uint8_t LoginType() const;
    uint8_t Flag() const; // protocol version, permission or 1, by direction

    LoginRecord WithPermission(uint8_t permission) const;
    LoginRecord WithCheckKey(uint32_t checkKey) const;
    LoginRecord WithUserName(const std::string& name) const;     // cut to 16 bytes
    LoginRecord WithPassword(const std::string& password) const; // cut to 14 bytes

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::string Text(std::size_t offset, std::size_t field) const;
    void PutText(std::size_t offset, std::size_t field, const std::string& text);

    std::vector<uint8_t> m_bytes;
};

} // namespace PlatformTest
