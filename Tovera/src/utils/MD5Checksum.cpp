#include "Tovera/utils/MD5Checksum.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace Tovera {

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const uint32_t kShifts[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

const uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const size_t kFileChunk = 1024;

inline uint32_t RotateLeft(uint32_t x, uint32_t n)
{
    return (x << n) | (x >> (32 - n));
}

} // namespace

CMD5Checksum::CMD5Checksum()
    : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_bitCount(0), m_buffer{}
{
}

void CMD5Checksum::Transform(const uint8_t block[64])
{
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
                   (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
        a = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMD5Checksum::Update(const void* bytes, size_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    size_t used = size_t((m_bitCount / 8) % 64);
    m_bitCount += uint64_t(length) * 8;
    size_t offset = 0;
    if (used != 0) {
        size_t fill = 64 - used;
        if (length < fill) {
            std::memcpy(m_buffer + used, input, length);
            return;
        }
        std::memcpy(m_buffer + used, input, fill);
        Transform(m_buffer);
        offset = fill;
    }
    for (; offset + 64 <= length; offset += 64) {
        Transform(input + offset);
    }
    if (offset < length) {
        std::memcpy(m_buffer, input + offset, length - offset);
    }
}

std::string CMD5Checksum::Final()
{
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) {
        lengthBytes[i] = uint8_t(m_bitCount >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    size_t used = size_t((m_bitCount / 8) % 64);
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(kPadding, padLength);
    Update(lengthBytes, 8);

    std::string hex;
    hex.reserve(32);
    char digits[3];
    for (uint32_t word : m_state) {
        for (int i = 0; i < 4; ++i) {
            std::snprintf(digits, sizeof(digits), "%02x", unsigned((word >> (8 * i)) & 0xff));
            hex += digits;
        }
    }
    return hex;
}

std::string CMD5Checksum::GetMD5(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::string();
    }
    CMD5Checksum md5;
    char chunk[kFileChunk];
    while (file) {
        file.read(chunk, sizeof(chunk));
        std::streamsize got = file.gcount();
        if (got > 0) {
            md5.Update(chunk, size_t(got));
        }
    }
    if (file.bad()) {
        return std::string();
    }
    return md5.Final();
}

std::string CMD5Checksum::GetMD5OfString(const std::string& text)
{
    CMD5Checksum md5;
    md5.Update(text.data(), text.size());
    return md5.Final();
}

} // namespace Tovera
