#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tovera {

// MD5 digests (RFC 1321) as 32 lower-case hexadecimal digits:
//
//   CMD5Checksum md5;
//   md5.Update(data, size);
//   std::string hex = md5.Final();
//   CMD5Checksum::GetMD5("/path/file.zip");   // "" when the file cannot be read
//
// A value type; Final() ends the digest, and the object must not be
// updated afterwards.
class CMD5Checksum {
public:
    CMD5Checksum();

    void Update(const void* bytes, size_t length);
    std::string Final();

    static std::string GetMD5(const std::string& path);
    static std::string GetMD5OfString(const std::string& text);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_buffer[64];
};

} // namespace Tovera
