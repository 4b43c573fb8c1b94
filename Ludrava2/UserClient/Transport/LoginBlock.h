#pragma once
// The 48-byte login block of the legacy protocol (little-endian). The client sends it
// as the login (packet 1) with the protocol version in byte 0x2D, the server answers
// with it carrying the permission in byte 0x2D, and the ready command (packet 4)
// repeats it with byte 0x2D = 1.
//
//   QvLegacy::LoginBlock block;
//   block.SetUserName("alice", "Connect");
//   block.SetPassword(password);
//   connector.SendData(1, block.Data(), QvLegacy::LoginBlock::kSize);

#include <cstddef>
#include <cstdint>
#include <string>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"

namespace QvLegacy {

class LoginBlock {
public:
    static constexpr std::size_t kSize = 48;
    static constexpr std::size_t kBlockSizeOffset = 0x00;
    static constexpr std::size_t kUserNameOffset = 0x02;
    static constexpr std::size_t kUserNameMax = 16; // field of 17 bytes
    static constexpr std::size_t kPasswordOffset = 0x13;
    static constexpr std::size_t kPasswordMax = 14;        // field of 15 bytes
    static constexpr std::size_t kCredentialAreaSize = 33; // 0x02..0x22
    static constexpr std::size_t kCheckKeyOffset = 0x28;
    static constexpr std::size_t kLoginTypeOffset = 0x2C;
    static constexpr std::size_t kFlagOffset = 0x2D;
    static constexpr uint16_t kBlockSizeValue = 16;

    LoginBlock();

    const uint8_t* Data() const { return m_bytes; }
    // Replaces all 48 bytes (a permission reply or a logout command).
    void Assign(const void* bytes);
    void Clear();

    uint16_t GetBlockSize() const;
    void SetBlockSize(uint16_t size);

    // Texts up to their first zero, never past their field.
    std::string GetUserName() const;
    std::string GetPassword() const;

    // Cuts a name longer than 16 bytes with the overrun warning under that operation name;
    // the warning shows the name only when it is not a login-code token.
    void SetUserName(const std::string& name, const char* operation, bool secret = false);
    // Cuts a password longer than 14 bytes; the warning never shows the password.
    void SetPassword(const std::string& password);
    // Copies up to 33 raw bytes into 0x02..0x22 (zeros may be inside), zero-filling the rest.
    void SetCredentialArea(const std::string& bytes);

    uint32_t GetCheckKey() const;
    void SetCheckKey(uint32_t key);
    uint8_t GetLoginType() const { return m_bytes[kLoginTypeOffset]; }
    void SetLoginType(uint8_t type) { m_bytes[kLoginTypeOffset] = type; }
    // Protocol version, permission or ready marker, by direction.
    uint8_t GetFlag() const { return m_bytes[kFlagOffset]; }
    void SetFlag(uint8_t flag) { m_bytes[kFlagOffset] = flag; }

private:
    Nodrik::MemoryReader ReaderAt(std::size_t offset) const;
    Nodrik::MemoryWriter WriterAt(std::size_t offset);
    std::string ReadText(std::size_t offset, std::size_t maxLength) const;
    void WriteText(std::size_t offset, std::size_t maxLength, const std::string& text);

    uint8_t m_bytes[kSize];
};

} // namespace QvLegacy
