/*
 * Checks the encoding of a single URL value, first against fixed pairs and then over all 256 byte
 * values. Letters, digits and a few marks pass unchanged, a space becomes a plus sign, and other
 * bytes become a percent sign with two lowercase hex digits.
 */
#include "Nodrik/UrlEncode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EncodeCase {
    std::string value;
    std::string encoded;
};

TEST(UrlEncodeTest, EncodesEveryByteOutsideTheUnreservedSet)
{
    const EncodeCase cases[] = {
        {"", ""},
        {"a b~_.-", "a+b~_.-"},
        {"AZaz09", "AZaz09"},
        {"\xC3\xA9", "%c3%a9"},
        {"x&y=z+1", "x%26y%3dz%2b1"},
        {"%/?#", "%25%2f%3f%23"},
        {std::string("\0\x7f\xff", 3), "%00%7f%ff"},
        {"\n\t", "%0a%09"},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(c.encoded, Nodrik::UrlEncodeValue(c.value)) << c.value;
}

// Every byte value: what comes out decodes to exactly one input byte, so a
// value can never spill into a neighbouring field.
TEST(UrlEncodeTest, EveryByteRoundTripsAndNeverYieldsASeparator)
{
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string out = Nodrik::UrlEncodeValue(one);
        EXPECT_EQ(std::string::npos, out.find_first_of("&= ?#/")) << b;
        // Three characters mean an escape: byte 38 gives "%26", and 26 read as hex must be 38
        // again.
        if (out.size() == 3) {
            EXPECT_EQ('%', out[0]);
            EXPECT_EQ(b, std::stoi(out.substr(1), nullptr, 16));
            EXPECT_EQ(out, [&] {
                std::string lower = out;
                for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return lower;
            }());
        } else {
            ASSERT_EQ(1u, out.size()) << b;
            // A single character must be the byte itself, except for the space.
            EXPECT_EQ(b == ' ' ? '+' : static_cast<char>(b), out[0]);
        }
    }
}

} // namespace
