/*
 * Computes MD5 digests as 32 lower-case hex digits, for a file read in pieces or for a string in
 * memory. Update takes stretches of differing length, feeds whole 64-byte blocks to Transform and
 * keeps the rest in m_buffer until the next call. m_bitCount serves twice: it is the message
 * length that ends the padding, and it tells how full m_buffer is. Final pads through Update
 * itself and so changes the state; one object gives one digest and takes no more data afterwards.
 */
#include "Tovera/utils/MD5Checksum.h"

#include "Engine/FileUtils.h"

#include <cstring>

namespace Tovera {

namespace {

// Files are hashed in large pieces: one read per piece, and the digest loop
// runs long stretches without leaving the cache.
const size_t kFilePiece = 1u << 20;

// n must lie between 1 and 31, because n = 0 would shift right by 32, which is undefined for a
// 32-bit word. The steps below use 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Little-endian words; on little-endian machines the copy is one load.
inline uint32_t LoadWord(const uint8_t* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // memcpy accepts a pointer of any alignment, which is needed because Update hashes straight
    // from the caller's memory.
    uint32_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
#else
    // The first byte is the lowest: 61 62 63 80 gives 0x80636261.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
#endif
}

// The round functions of RFC 1321, F in the form with one operation fewer.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    // Where a bit of x is 1 this picks y, since z ^ y ^ z is y; where it is 0 it leaves z.
    return z ^ (x & (y ^ z));
}
// The two halves never overlap, so they add; the half without x starts
// before x is known.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (y & ~z) + (x & z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// One step with its word, shift and sine constant spelled out, so every
// rotate is by a constant and every word index is known when compiling.
// The word and the constant go in first: they need nothing from the step before.
#define MD5_STEP(f, a, b, c, d, word, shift, sine)                                                                     \
    a += (word) + uint32_t(sine);                                                                                      \
    a += f(b, c, d);                                                                                                   \
    a = RotateLeft(a, shift) + b

} // namespace

CMD5Checksum::CMD5Checksum() : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, m_bitCount(0), m_buffer{} {}

// Mixes one block into m_state. It reads exactly 64 bytes, so a caller must have a whole block
// ready.
void CMD5Checksum::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadWord(block + i * 4);
    }
    // The steps work on copies because the state from before the block is added back at the end.
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // The four variables change places at each step, so four steps renew each of them once. This
    // round takes the words in order.
    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    // The word index now starts at 1 and goes up by 5 modulo 16: 1, 6, 11, 0.
    MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Here it starts at 5 and goes up by 3: 5, 8, 11, 14, 1.
    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Here it starts at 0 and goes up by 7: 0, 7, 14, 5.
    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

#undef MD5_STEP

void CMD5Checksum::Update(const void* bytes, size_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    // Must be read before the count grows. After 70 bytes it is 6, the bytes left over from the
    // first block.
    size_t used = size_t((m_bitCount / 8) % 64);
    m_bitCount += uint64_t(length) * 8;
    size_t offset = 0;
    if (used != 0) {
        size_t fill = 64 - used;
        // Still no whole block: with 60 bytes waiting and 3 more, the buffer holds 63 and nothing
        // is hashed yet.
        if (length < fill) {
            std::memcpy(m_buffer + used, input, length);
            return;
        }
        std::memcpy(m_buffer + used, input, fill);
        Transform(m_buffer);
        offset = fill;
    }
    // Nothing waits in m_buffer any more, so whole blocks are hashed in place without a copy.
    for (; offset + 64 <= length; offset += 64) {
        Transform(input + offset);
    }
    // At most 63 bytes are left. They go to the start of the buffer, where the next call expects
    // them from m_bitCount.
    if (offset < length) {
        std::memcpy(m_buffer, input + offset, length - offset);
    }
}

std::string CMD5Checksum::Final()
{
    // The length is saved first, low byte first, because the padding also passes through Update
    // and raises m_bitCount.
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) {
        lengthBytes[i] = uint8_t(m_bitCount >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    size_t used = size_t((m_bitCount / 8) % 64);
    // Pads to 56 modulo 64, so the 8 length bytes end a block. The 0x80 byte is needed even when
    // the data already ends there: 3 bytes get 53, 55 get 1, and 56 get 64.
    size_t padLength = used < 56 ? 56 - used : 120 - used;
    Update(kPadding, padLength);
    Update(lengthBytes, 8);

    static const char kDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    size_t at = 0;
    // Each word is spelled low byte first: for the text abc the first word is 0x98500190 and gives
    // 90015098.
    for (uint32_t word : m_state) {
        for (int i = 0; i < 4; ++i) {
            unsigned byte = (word >> (8 * i)) & 0xff;
            hex[at++] = kDigits[byte >> 4];
            hex[at++] = kDigits[byte & 15];
        }
    }
    return hex;
}

std::string CMD5Checksum::GetMD5(const std::string& path)
{
    // Through the engine, so a file inside the app package hashes as well as
    // one in the writable folder.
    CMD5Checksum md5;
    bool read = Engine::FileUtils::GetInstance().ReadPieces(
        path, kFilePiece, [&md5](const void* data, size_t size) { md5.Update(data, size); });
    // If the read fails, the pieces already hashed are dropped and the result is empty, so a
    // caller can tell it from a digest.
    return read ? md5.Final() : std::string();
}

std::string CMD5Checksum::GetMD5OfString(const std::string& text)
{
    CMD5Checksum md5;
    md5.Update(text.data(), text.size());
    return md5.Final();
}

} // namespace Tovera
