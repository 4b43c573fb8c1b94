#include "Tovera/utils/MD5Checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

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

} // namespace
