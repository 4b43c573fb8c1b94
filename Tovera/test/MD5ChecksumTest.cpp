#include "Tovera/utils/MD5Checksum.h"

#include "Engine/FileUtils.h"
#include "TestSupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Tovera::CMD5Checksum;

namespace {

struct Vector {
    const char* text;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5ChecksumTest, MatchesTheRfc1321Suite)
{
    for (const Vector& v : kRfc1321) {
        SCOPED_TRACE(v.text);
        EXPECT_EQ(CMD5Checksum::GetMD5OfString(v.text), v.digest);
    }
}

TEST(MD5ChecksumTest, PiecewiseUpdatesAcrossBlockEdgesGiveTheSameDigest)
{
    const std::string text = kRfc1321[6].text;
    for (size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u}) {
        SCOPED_TRACE(piece);
        CMD5Checksum md5;
        for (size_t at = 0; at < text.size(); at += piece) {
            md5.Update(text.data() + at, std::min(piece, text.size() - at));
        }
        EXPECT_EQ(md5.Final(), kRfc1321[6].digest);
    }
}

TEST(MD5ChecksumTest, FileDigestAndUnreadableFile)
{
    std::string path = ::testing::TempDir() + "md5-test.bin";
    {
        std::ofstream file(path, std::ios::binary);
        // Larger than one read piece of 1024 bytes.
        for (int i = 0; i < 2500; ++i) {
            file.put(char(i * 7));
        }
    }
    std::string content;
    for (int i = 0; i < 2500; ++i) {
        content += char(i * 7);
    }
    EXPECT_EQ(CMD5Checksum::GetMD5(path), CMD5Checksum::GetMD5OfString(content));
    std::remove(path.c_str());
    EXPECT_EQ(CMD5Checksum::GetMD5(path), "");
}

// The digest as RFC 1321 describes it, one step at a time with the word index
// and shift computed: slow and plain, the yardstick for the unrolled form.
std::string ReferenceMd5(const std::string& message)
{
    uint32_t shifts[64];
    uint32_t sines[64];
    const uint32_t roundShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    for (int i = 0; i < 64; ++i) {
        shifts[i] = roundShifts[i / 16][i % 4];
        sines[i] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
    }
    std::string padded = message;
    padded += char(0x80);
    while (padded.size() % 64 != 56) {
        padded += char(0);
    }
    uint64_t bits = uint64_t(message.size()) * 8;
    for (int i = 0; i < 8; ++i) {
        padded += char(bits >> (8 * i));
    }
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t block = 0; block < padded.size(); block += 64) {
        uint32_t words[16];
        for (int i = 0; i < 16; ++i) {
            words[i] = 0;
            for (int k = 3; k >= 0; --k) {
                words[i] = (words[i] << 8) | uint8_t(padded[block + i * 4 + k]);
            }
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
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
            uint32_t sum = a + f + sines[i] + words[g];
            a = d;
            d = c;
            c = b;
            b = b + ((sum << shifts[i]) | (sum >> (32 - shifts[i])));
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }
    std::string hex;
    char digits[3];
    for (uint32_t word : state) {
        for (int i = 0; i < 4; ++i) {
            std::snprintf(digits, sizeof(digits), "%02x", unsigned((word >> (8 * i)) & 0xff));
            hex += digits;
        }
    }
    return hex;
}

std::string PatternBytes(size_t length)
{
    std::string bytes(length, '\0');
    uint32_t x = 0x9e3779b9u;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return bytes;
}

TEST(MD5ChecksumTest, TheReferenceFormMatchesTheRfc1321Suite)
{
    for (const Vector& v : kRfc1321) {
        EXPECT_EQ(ReferenceMd5(v.text), v.digest) << v.text;
    }
}

// Every tail length of the last block, both padding cases and the lengths
// around large powers of two, whole and fed in two uneven parts.
TEST(MD5ChecksumTest, EveryLengthAroundTheBlockEdgesMatchesTheReferenceForm)
{
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n) {
        lengths.push_back(n);
    }
    for (size_t base : {size_t(1) << 16, size_t(2) << 16, size_t(3) << 16}) {
        for (long delta : {-65L, -64L, -63L, -57L, -56L, -55L, -9L, -8L, -1L, 0L, 1L, 55L, 56L, 64L}) {
            lengths.push_back(size_t(long(base) + delta));
        }
    }
    const std::string all = PatternBytes(lengths.back() + 64);
    for (size_t length : lengths) {
        const std::string message = all.substr(0, length);
        const std::string expected = ReferenceMd5(message);
        EXPECT_EQ(CMD5Checksum::GetMD5OfString(message), expected) << length;
        size_t cut = length / 3 + 1 < length ? length / 3 + 1 : length;
        CMD5Checksum md5;
        md5.Update(message.data(), cut);
        md5.Update(message.data() + cut, length - cut);
        EXPECT_EQ(md5.Final(), expected) << length << " cut at " << cut;
    }
}

// Files of a size around the read piece, so the last piece is short, full or empty.
TEST(MD5ChecksumTest, FilesAroundTheReadPieceSizeGiveTheDigestOfTheirBytes)
{
    TestSupport::TempFolder folder;
    const size_t piece = size_t(1) << 20;
    const std::string all = PatternBytes(piece + 1);
    for (size_t length : {piece - 1, piece, piece + 1}) {
        const std::string content = all.substr(0, length);
        folder.Write("data.bin", content);
        EXPECT_EQ(CMD5Checksum::GetMD5(folder.Path() + "data.bin"), ReferenceMd5(content)) << length;
    }
    folder.Write("empty.bin", "");
    EXPECT_EQ(CMD5Checksum::GetMD5(folder.Path() + "empty.bin"), kRfc1321[0].digest);
    std::filesystem::create_directories(folder.Path() + "folder");
    EXPECT_EQ(CMD5Checksum::GetMD5(folder.Path() + "folder"), "");
}

// A packaged file is named relative to the app package and read by the engine;
// a file of the same name in the writable folder, searched first, wins.
TEST(MD5ChecksumTest, FilesAreFoundThroughTheEngineSearchPaths)
{
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    TestSupport::TempFolder root;
    root.Write("package/scripts/patch.zip", "packaged bytes");
    std::filesystem::create_directories(root.Path() + "writable");
    files.Reset();
    files.SetResourceRoot(root.Path() + "package");
    files.SetWritablePath(root.Path() + "writable");

    EXPECT_EQ(CMD5Checksum::GetMD5("scripts/patch.zip"), CMD5Checksum::GetMD5OfString("packaged bytes"));
    EXPECT_EQ(CMD5Checksum::GetMD5("scripts/missing.zip"), "");

    root.Write("writable/scripts/patch.zip", "downloaded bytes");
    files.AddSearchPath(files.GetWritablePath(), true);
    EXPECT_EQ(CMD5Checksum::GetMD5("scripts/patch.zip"), CMD5Checksum::GetMD5OfString("downloaded bytes"));
    EXPECT_EQ(CMD5Checksum::GetMD5(root.Path() + "package/scripts/patch.zip"),
              CMD5Checksum::GetMD5OfString("packaged bytes"));
    files.Reset();
}

} // namespace
