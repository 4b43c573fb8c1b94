#include "Nodrik/Base64.h"
#include "Nodrik/SharedBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const std::vector<Vector> kRfcVectors = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, EncodesAndDecodesTheRfcVectors)
{
    for (const Vector& v : kRfcVectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(v.text, Nodrik::Base64Encode(v.bytes.data(), static_cast<Nodrik::Uint32>(v.bytes.size())));
        EXPECT_EQ(v.bytes, Nodrik::Base64Decode(v.text));
    }
}

TEST(Base64Test, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    // 256 bytes: one left over, so two padding characters
    const std::string text = Nodrik::Base64Encode(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    EXPECT_EQ(std::string::npos, text.find('\n'));
    EXPECT_EQ("==", text.substr(text.size() - 2));
    EXPECT_EQ(bytes, Nodrik::Base64Decode(text));
}

TEST(Base64Test, DecodingSkipsWhiteSpaceAndNeedsNoPadding)
{
    const std::vector<std::string> texts = {"Zm8=", "Zm 8=", "Z\tm\n8=", "Zm8", " Zm8= ", "Zm8=\n"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ("fo", Nodrik::Base64Decode(text));
    }
    EXPECT_EQ("", Nodrik::Base64Decode(""));
    EXPECT_EQ("", Nodrik::Base64Decode(" \n\t"));
}

TEST(Base64Test, CharacterOutsideTheAlphabetThrows)
{
    for (const std::string text : {"Zm*8", "Zm8=-", "\xC3\xA9"}) {
        SCOPED_TRACE(text);
        try {
            Nodrik::Base64Decode(text);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ("attempt to decode a value not in base64 char set", e.what());
        }
    }
}

TEST(Base64Test, DecodingIntoABufferKeepsItsSize)
{
    Nodrik::SharedBuffer small(4);
    Nodrik::Base64Decode("Zm9vYmFy", small); // "foobar"
    EXPECT_EQ(4u, small.GetSize());
    EXPECT_EQ("foob", std::string(reinterpret_cast<const char*>(small.GetData()), 4));

    Nodrik::SharedBuffer large(8);
    Nodrik::Base64Decode("Zm8=", large);
    EXPECT_EQ(8u, large.GetSize());
    EXPECT_EQ(std::string("fo\0\0\0\0\0\0", 8), std::string(reinterpret_cast<const char*>(large.GetData()), 8));
}

} // namespace
