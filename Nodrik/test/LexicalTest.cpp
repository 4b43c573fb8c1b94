#include "Nodrik/Lexical.h"
#include "Nodrik/BigUint.h"
#include "Nodrik/Currency.h"
#include "Nodrik/Exception.h"
#include "Nodrik/FormatParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Nodrik::Lexical;

TEST(LexicalTest, IntegersToText)
{
    EXPECT_EQ("42", IntegerToStringConverter<Dec>().Apply(42));
    EXPECT_EQ("-5", IntegerToStringConverter<Dec>().Apply(static_cast<signed char>(-5)));
    EXPECT_EQ("65", IntegerToStringConverter<Dec>().Apply('A')); // characters print as numbers
    EXPECT_EQ("1", IntegerToStringConverter<Dec>().Apply(true));
    EXPECT_EQ("18446744073709551615", IntegerToStringConverter<Dec>().Apply(~0ull));
    EXPECT_EQ("-9223372036854775808", IntegerToStringConverter<Dec>().Apply(static_cast<long long>(1ull << 63)));

    EXPECT_EQ("ff", IntegerToStringConverter<Hex>().Apply(255));
    EXPECT_EQ("ffffffff", IntegerToStringConverter<Hex>().Apply(static_cast<short>(-1))); // widened to 32 bits
    EXPECT_EQ("ffffffffffffffff", IntegerToStringConverter<Hex>().Apply(-1ll));

    EXPECT_EQ("ffffffff", IntegerToStringConverter<HexPadding>().Apply(-1));
    EXPECT_EQ("0a", IntegerToStringConverter<HexPadding>().Apply(static_cast<unsigned char>(10)));
    EXPECT_EQ("00ff", IntegerToStringConverter<HexPadding>().Apply(static_cast<unsigned short>(255)));
    EXPECT_EQ("000000000000001f", IntegerToStringConverter<HexPadding>().Apply(31ull));
    EXPECT_EQ("1", IntegerToStringConverter<HexPadding>().Apply(true));

    EXPECT_EQ("true", IntegerToStringConverter<Alphabet>().Apply(true));
    EXPECT_EQ("false", IntegerToStringConverter<Alphabet>().Apply(false));
    EXPECT_EQ(L"0a", IntegerToWstringConverter<HexPadding>().Apply(static_cast<unsigned char>(10)));

    // A stream setting of one call does not leak into the next.
    EXPECT_EQ("7", IntegerToStringConverter<Dec>().Apply(7));
}

TEST(LexicalTest, FloatingToTextUsesSixSignificantDigits)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.5, "0.5"},       {3.0, "3"},         {1234567.0, "1.23457e+06"},
                 {0.0001, "0.0001"}, {0.00001, "1e-05"}, {123456.0, "123456"},
                 {-2.25, "-2.25"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, FloatingToStringConverter<Dec>().Apply(c.value));
    }
    EXPECT_EQ(L"0.5", FloatingToWstringConverter<Dec>().Apply(0.5));
    EXPECT_EQ("0.1", FloatingToStringConverter<Dec>().Apply(0.1f));
}

TEST(LexicalTest, TextToIntegers)
{
    const StringToIntegerConverter dec(10);
    struct Case {
        std::string text;
        bool result;
        unsigned int value; // after the call, starting from 99
    };
    const std::vector<Case> cases = {
        {" 42", true, 42}, {"42 ", false, 42}, {"", false, 99},         {"-1", true, 4294967295u},
        {"+7", true, 7},   {"x", false, 0},    {"4294967297", true, 1}, // cut to 32 bits, as documented
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned int out = 99;
        EXPECT_EQ(c.result, dec.Apply(out, c.text));
        EXPECT_EQ(c.value, out);
    }

    int signedOut = 0;
    EXPECT_TRUE(dec.Apply(signedOut, "-12"));
    EXPECT_EQ(-12, signedOut);
    long long wide = 0;
    EXPECT_TRUE(dec.Apply(wide, "-9000000000"));
    EXPECT_EQ(-9000000000ll, wide);
    unsigned int hexOut = 0;
    EXPECT_TRUE(StringToIntegerConverter(16).Apply(hexOut, "fF"));
    EXPECT_EQ(255u, hexOut);

    unsigned int fromWide = 0;
    EXPECT_TRUE(dec.Apply(fromWide, std::wstring(L"17")));
    EXPECT_EQ(17u, fromWide);
    unsigned long long wide64 = 0;
    try {
        dec.Apply(wide64, std::wstring(L"17"));
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Apply", e.GetFunction());
        EXPECT_EQ("Not implemented", e.GetText());
    }
}

TEST(LexicalTest, TextToFloatingNumbers)
{
    const StringToFloatingConverter converter;
    double d = 0;
    EXPECT_TRUE(converter.Apply(d, "2.5"));
    EXPECT_EQ(2.5, d);
    EXPECT_FALSE(converter.Apply(d, "2.5x"));
    EXPECT_EQ(2.5, d);
    float f = 0;
    EXPECT_TRUE(converter.Apply(f, std::wstring(L"0.1")));
    EXPECT_EQ(0.1f, f);
    EXPECT_FALSE(converter.Apply(f, ""));
}

TEST(LexicalTest, BoundedParseRefusesWhatWouldWrap)
{
    unsigned long long out = 0;
    EXPECT_TRUE(ParseBoundedUint("255", 255, out));
    EXPECT_EQ(255u, out);
    EXPECT_FALSE(ParseBoundedUint("256", 255, out));
    EXPECT_FALSE(ParseBoundedUint("4294967297", 255, out));
    EXPECT_FALSE(ParseBoundedUint("-1", 255, out));
    EXPECT_FALSE(ParseBoundedUint("99999999999999999999999", ~0ull, out));
    EXPECT_EQ(255u, out);
}

TEST(LexicalTest, FormatParserExpandsLetterDirectivesOnly)
{
    const FormatParser parser([](char letter, bool& keep) -> std::string {
        if (letter == 'k') {
            keep = true;
            return "ignored";
        }
        return std::string("<") + letter + ">";
    });
    EXPECT_EQ("a<x>b", parser.Apply("a%xb"));
    EXPECT_EQ("%k and <y>", parser.Apply("%k and %y"));
    EXPECT_EQ("100% %1 %", parser.Apply("100% %1 %"));
    EXPECT_EQ("%<z>", parser.Apply("%%z")); // "%%" is no escape
    EXPECT_EQ("", parser.Apply(""));
}

TEST(LexicalTest, BigUintUsesDecimalThresholdsAndBinaryDivisors)
{
    const struct {
        Nodrik::Uint32 value;
        const char* text;
    } cases[] = {{0, "0"},
                 {999, "999"},
                 {1000, "0.977 K"},
                 {1536, "1.50 K"},
                 {2048, "2 K"},
                 {999999, "977 K"},
                 {1000000, "0.954 M"},
                 {1048576 * 3, "3 M"},
                 {1000000000, "0.931 G"},
                 {4294967295u, "4.00 G"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, BigUint(c.value).ToString()) << c.value;
    }
}

TEST(LexicalTest, CurrencyDropsTrailingZeros)
{
    EXPECT_EQ("12.5", Currency(12.5).ToString());
    EXPECT_EQ("3", Currency(3.0).ToString());
    EXPECT_EQ("0.000001", Currency(0.000001).ToString());
    EXPECT_EQ("1200", Currency(1200.0).ToString());
    EXPECT_EQ("-0.25", Currency(-0.25).ToString());
}

} // namespace
