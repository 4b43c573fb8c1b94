/*
 * Checks text conversion between wide strings and byte encodings, through the free functions, the
 * reusable encoder and decoder objects and the direct byte-to-byte calls. Expected bytes are
 * mostly spelled as hex escapes, so a wrong byte order or code page shows up directly. Two kinds
 * of failure are kept apart: an unknown encoding or a converter that cannot open ends in an
 * exception, while input that cannot be converted gives the prefix converted so far plus a report.
 * Tests that look at reports create a TraceCapture before the call, since the messages are read
 * back from it afterwards.
 */
#include "Nodrik/Unicode.h"

#include "Nodrik/Exception.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(UnicodeTest, CodeNamesOfEveryEncoding)
{
    // Big5 goes by the name cp950 here, which matters for characters found only in that code page,
    // such as the euro sign tested further down.
    const std::pair<Nodrik::TextEncodingType, const char*> table[] = {
        {Nodrik::TET_SHIFT_JIS, "shift_jis"}, {Nodrik::TET_GBK, "gbk"},          {Nodrik::TET_BIG5, "cp950"},
        {Nodrik::TET_UTF16LE, "utf-16le"},    {Nodrik::TET_UTF32LE, "utf-32le"}, {Nodrik::TET_ASCII, "ascii"},
        {Nodrik::TET_UTF8, "utf-8"},
    };
    for (const auto& entry : table) {
        EXPECT_EQ(entry.second, Nodrik::GetCodeName(entry.first));
    }
}

TEST(UnicodeTest, AnInvalidEncodingIsReportedAndThrowsInvalidArgument)
{
    TraceCapture capture;
    try {
        // 1252 matches none of the encodings in the table above, and the same number must come
        // back in the "type: 1252" line of the report.
        Nodrik::GetCodeName(static_cast<Nodrik::TextEncodingType>(1252));
        // FAIL returns from the test at once, so the comparison of messages below is reached only
        // after the exception was caught.
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& exception) {
        EXPECT_EQ("Invalid argument", exception.GetText());
        EXPECT_EQ("Nodrik/src/Nodrik/Unicode", exception.GetFile());
        EXPECT_EQ("GetCodeName", exception.GetFunction());
    }
    EXPECT_EQ((std::vector<Message>{{3, "WARNING: GetCodeName - Invalid text encoding type"}, {2, "  type: 1252"}}),
              capture.Messages());

    // A second unknown value goes through each entry point that takes an encoding, to show that
    // none of them accepts it silently.
    const auto bad = static_cast<Nodrik::TextEncodingType>(1);
    EXPECT_THROW(Nodrik::NarrowString(L"x", bad), Nodrik::Exception);
    EXPECT_THROW(Nodrik::WidenString("x", bad), Nodrik::Exception);
    // The braces matter: with parentheses the statement would declare a new variable named bad
    // instead of constructing an encoder from the value.
    EXPECT_THROW(Nodrik::TextEncoder{bad}, Nodrik::Exception);
    EXPECT_THROW(Nodrik::TextDecoder{bad}, Nodrik::Exception);
    // ConvertString takes the target encoding before the source, so this line has a bad source and
    // the next one a bad target.
    EXPECT_THROW(Nodrik::ConvertString("x", Nodrik::TET_UTF8, bad), Nodrik::Exception);
    EXPECT_THROW(Nodrik::ConvertString("x", bad, Nodrik::TET_BIG5), Nodrik::Exception);
}

TEST(UnicodeTest, EmptyTextsConvertToEmptyTexts)
{
    EXPECT_EQ("", Nodrik::NarrowString(L""));
    EXPECT_EQ(L"", Nodrik::WidenString(""));
}

TEST(UnicodeTest, NarrowStringEncodesCodePoints)
{
    const std::wstring zhong(1, static_cast<wchar_t>(0x4E2D));
    // With no encoding given the result is UTF-8: 0x4E2D becomes the three bytes E4 B8 AD.
    EXPECT_EQ("\xE4\xB8\xAD", Nodrik::NarrowString(zhong));
    EXPECT_EQ(std::string("\x2D\x4E", 2), Nodrik::NarrowString(zhong, Nodrik::TET_UTF16LE));
    // The explicit length of 4 keeps the two zero bytes, which would otherwise end the literal
    // early.
    EXPECT_EQ(std::string("\x2D\x4E\x00\x00", 4), Nodrik::NarrowString(zhong, Nodrik::TET_UTF32LE));
    // The code point fits in one element only where wchar_t is 32 bits wide.
    const std::wstring astral(1, static_cast<wchar_t>(0x1F600));
    EXPECT_EQ("\xF0\x9F\x98\x80", Nodrik::NarrowString(astral));
    // UTF-16 needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, which splits into 0x3D and 0x200,
    // giving D83D DE00, stored low byte first.
    EXPECT_EQ(std::string("\x3D\xD8\x00\xDE", 4), Nodrik::NarrowString(astral, Nodrik::TET_UTF16LE));
}

TEST(UnicodeTest, InvalidInputKeepsThePrefixAndReportsTheBytes)
{
    TraceCapture capture;
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    EXPECT_EQ(L"A", Nodrik::WidenString(std::string("A\xFF"
                                                    "B")));
    // The report shows the whole input, including the 42 after the bad byte, and names the wide
    // side as utf-32le.
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Apply - iconv convert failed"},
                                    {2, "  errno: " + std::to_string(EILSEQ)},
                                    {2, "  toCode: utf-32le, fromCode: utf-8"},
                                    {2, "  input: 41 FF 42"}}),
              capture.Messages());

    // Without this the first report would already satisfy the Contains check below.
    capture.Clear();
    EXPECT_EQ("ab", Nodrik::NarrowString(L"ab\u00E9", Nodrik::TET_ASCII)); // not representable
    EXPECT_TRUE(capture.Contains("FAIL: Apply - iconv convert failed"));
}

// One text in both forms. Rows are checked in both directions, so bytes must be exactly what text
// encodes to, not merely something that decodes to it.
struct RoundTrip {
    Nodrik::TextEncodingType type;
    std::wstring text;
    std::string bytes;
};

TEST(UnicodeTest, EveryEncodingRoundTripsThroughWideText)
{
    const RoundTrip cases[] = {
        {Nodrik::TET_SHIFT_JIS, L"\u65E5\u672C\u8A9E", "\x93\xFA\x96\x7B\x8C\xEA"},
        {Nodrik::TET_GBK, L"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
        {Nodrik::TET_BIG5, L"\u4E2D\u6587", "\xA4\xA4\xA4\xE5"},
        {Nodrik::TET_UTF16LE, L"A\u4E2D", std::string("A\x00\x2D\x4E", 4)},
        {Nodrik::TET_UTF32LE, L"A", std::string("A\x00\x00\x00", 4)},
        {Nodrik::TET_ASCII, L"plain text", "plain text"},
        {Nodrik::TET_UTF8, L"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
    };
    TraceCapture capture;
    for (const RoundTrip& c : cases) {
        EXPECT_EQ(c.bytes, Nodrik::NarrowString(c.text, c.type)) << c.type;
        EXPECT_EQ(c.text, Nodrik::WidenString(c.bytes, c.type)) << c.type;
    }
    // Valid conversions must stay silent; one capture covers all rows and both directions.
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(UnicodeTest, ByteToByteConversionsWithTheBig5Fallback)
{
    const std::string big5 = "\xA4\xA4\xA4\xE5";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(utf8, Nodrik::ConvertString(big5, Nodrik::TET_UTF8, Nodrik::TET_BIG5));
    EXPECT_EQ(big5, Nodrik::ConvertString(utf8, Nodrik::TET_BIG5, Nodrik::TET_UTF8));
    EXPECT_EQ(utf8, Nodrik::ConvertString_BIG5_TO_UTF8(big5));
    EXPECT_EQ("\xD6\xD0\xCE\xC4", Nodrik::ConvertString(utf8, Nodrik::TET_GBK, Nodrik::TET_UTF8));
    EXPECT_EQ("\x93\xFA", Nodrik::ConvertString("\xE6\x97\xA5", Nodrik::TET_SHIFT_JIS, Nodrik::TET_UTF8));
    // The fallback name is handed to iconv as it stands.
    EXPECT_EQ(utf8, Nodrik::ConvertStringEx(big5, "utf-8", "big5//ignore"));
}

// Both Big5 readers agree on every input, the converted prefix of invalid
// bytes included; only an invalid input leaves a report.
TEST(UnicodeTest, Big5ToUtf8AgreesWithTheByteToByteConversion)
{
    // The reported flag says whether the row must leave a trace. In the 0x5C row the second byte
    // of a character equals an ASCII backslash, so a reader that treats such bytes as plain text
    // would split the character.
    struct Case {
        const char* name;
        std::string big5;
        std::string utf8;
        bool reported;
    } cases[] = {
        {"area reply", "\xA5\x78\xA5\x5F,203.0.113.9,x", "\xE5\x8F\xB0\xE5\x8C\x97,203.0.113.9,x", false},
        {"ASCII only", "TW,1.2.3.4", "TW,1.2.3.4", false},
        {"ASCII around two-byte",
         "A\xA4\xA4"
         "B\xA4\xE5.",
         "A\xE4\xB8\xAD"
         "B\xE6\x96\x87.",
         false},
        {"0x5C second byte", "\xB3\x5C\xA5\x5C\\", "\xE8\xA8\xB1\xE5\x8A\x9F\\", false},
        {"code page 950 only", "\xA3\xE1", "\xE2\x82\xAC", false},
        {"empty", "", "", false},
        {"invalid lead byte", "ok\xFF,203.0.113.9", "ok", true},
        {"cut two-byte", "x\xA5", "x", true},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps a report from an earlier row out of the check.
        TraceCapture capture;
        EXPECT_EQ(c.utf8, Nodrik::ConvertString_BIG5_TO_UTF8(c.big5)) << c.name;
        EXPECT_EQ(c.utf8, Nodrik::ConvertString(c.big5, Nodrik::TET_UTF8, Nodrik::TET_BIG5)) << c.name;
        EXPECT_EQ(c.reported, !capture.Messages().empty()) << c.name;
    }
}

TEST(UnicodeTest, AConverterThatCannotOpenThrowsInvalidOperation)
{
    TraceCapture capture;
    try {
        Nodrik::ConvertStringEx("x", "utf-8", "no-such-encoding");
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& exception) {
        EXPECT_EQ("Invalid operation", exception.GetText());
        EXPECT_EQ("TextConverter", exception.GetFunction());
    }
    // EINVAL is what iconv_open sets for a pair of encodings it does not support.
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: TextConverter - Open iconv failed"},
                                    {2, "  errno: " + std::to_string(EINVAL)},
                                    {2, "  toCode: utf-8, fromCode: no-such-encoding"}}),
              capture.Messages());
}

TEST(UnicodeTest, EncodersAndDecodersAreReusableAndShareOnCopy)
{
    Nodrik::TextEncoder encoder(Nodrik::TET_UTF16LE);
    // Original and copy are used in turn below, so a conversion through one must not disturb the
    // other.
    Nodrik::TextEncoder copy = encoder;
    EXPECT_EQ(Nodrik::TET_UTF16LE, copy.Type());
    EXPECT_EQ(std::string("a\x00", 2), encoder.Convert(L"a"));
    EXPECT_EQ(std::string("b\x00", 2), copy.Convert(L"b"));
    Nodrik::TextDecoder decoder;
    EXPECT_EQ(Nodrik::TET_UTF8, decoder.Type());
    EXPECT_EQ(L"x", decoder.Convert("x"));
    EXPECT_EQ(L"y", decoder.Convert("y"));
}

} // namespace
