#include "UserClient/Transport/LoginBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport/TraceCapture.h"

using QvLegacy::LoginBlock;

namespace {

std::vector<uint8_t> BytesOf(const LoginBlock& block)
{
    return {block.Data(), block.Data() + LoginBlock::kSize};
}

} // namespace

TEST(LoginBlockTest, TextsAreCutToTheirFieldsAndTheCutIsReported)
{
    struct Case {
        std::string userName;
        std::string password;
        std::string keptName;
        std::string keptPassword;
        bool nameWarning;
        bool passwordWarning;
    };
    const Case cases[] = {
        {"alice", "pw", "alice", "pw", false, false},
        {"abcdefghijklmnop", "0123456789abcd", "abcdefghijklmnop", "0123456789abcd", false, false},
        {"abcdefghijklmnopq", "pw", "abcdefghijklmnop", "pw", true, false},
        {"alice", "0123456789abcdE", "alice", "0123456789abcd", false, true},
    };
    for (const Case& c : cases) {
        TestSupport::TraceCapture trace;
        LoginBlock block;
        block.SetUserName(c.userName, "Connect");
        block.SetPassword(c.password);
        EXPECT_EQ(block.GetUserName(), c.keptName);
        EXPECT_EQ(block.GetPassword(), c.keptPassword);
        EXPECT_EQ(block.Data()[LoginBlock::kUserNameOffset + 16], 0) << "the name field ends with a zero";
        EXPECT_EQ(block.Data()[LoginBlock::kPasswordOffset + 14], 0) << "the password field ends with a zero";
        EXPECT_EQ(trace.CountFragment("String length overrun the buffer size"),
                  (c.nameWarning ? 1u : 0u) + (c.passwordWarning ? 1u : 0u));
        if (c.nameWarning) {
            EXPECT_TRUE(trace.ContainsFragment("WARNING: Connect - String length overrun the buffer size"));
            EXPECT_TRUE(trace.ContainsFragment("  inputString: " + c.userName));
            EXPECT_TRUE(trace.ContainsFragment("  length: 17, maxLength: 16"));
        }
        if (c.passwordWarning) {
            EXPECT_TRUE(trace.ContainsFragment("  length: 15, maxLength: 14"));
        }
        for (const std::string& line : trace.Texts()) {
            EXPECT_EQ(line.find(c.password), std::string::npos) << "a password reached the trace: " << line;
        }
    }
}

TEST(LoginBlockTest, FieldsSitAtTheirOffsets)
{
    LoginBlock block;
    block.SetBlockSize(16);
    block.SetUserName("bob", "Connect");
    block.SetPassword("xy");
    block.SetCheckKey(0x11223344);
    block.SetLoginType(99);
    block.SetFlag(3);
    std::vector<uint8_t> expected(48, 0);
    expected[0x00] = 0x10;
    expected[0x02] = 'b';
    expected[0x03] = 'o';
    expected[0x04] = 'b';
    expected[0x13] = 'x';
    expected[0x14] = 'y';
    expected[0x28] = 0x44;
    expected[0x29] = 0x33;
    expected[0x2A] = 0x22;
    expected[0x2B] = 0x11;
    expected[0x2C] = 99;
    expected[0x2D] = 3;
    EXPECT_EQ(BytesOf(block), expected);
    EXPECT_EQ(block.GetCheckKey(), 0x11223344u);
}

TEST(LoginBlockTest, CredentialAreaTakesRawBytesWithZerosInside)
{
    std::string token(33, '\0');
    for (std::size_t i = 0; i < 32; ++i) {
        token[i] = static_cast<char>(i % 3 == 0 ? 0 : 0xA0 + i);
    }
    for (const std::size_t length : {std::size_t(33), std::size_t(40), std::size_t(5)}) {
        std::string given = token;
        given.resize(length, 'Z');
        TestSupport::TraceCapture trace;
        LoginBlock block;
        block.SetPassword("old");
        block.SetCredentialArea(given);
        for (std::size_t i = 0; i < LoginBlock::kCredentialAreaSize; ++i) {
            const uint8_t expected = i < given.size() ? static_cast<uint8_t>(given[i]) : 0;
            EXPECT_EQ(block.Data()[LoginBlock::kUserNameOffset + i], expected) << "length " << length << " byte " << i;
        }
        EXPECT_EQ(block.Data()[0x23], 0) << "nothing is written past the credential area";
        EXPECT_TRUE(trace.Texts().empty()) << "a token is copied without a report";
    }
}

TEST(LoginBlockTest, ReadingStopsAtTheFieldEvenWithoutATerminator)
{
    std::vector<uint8_t> raw(48, 'x');
    LoginBlock block;
    block.Assign(raw.data());
    EXPECT_EQ(block.GetUserName(), std::string(17, 'x'));
    EXPECT_EQ(block.GetPassword(), std::string(15, 'x'));
}

TEST(LoginBlockTest, ATokenInTheNameFieldIsCutWithoutBeingShown)
{
    const std::string token = "tok3n-0123456789abcdefghijklmnopq"; // 33 bytes, longer than the field
    TestSupport::TraceCapture trace;
    LoginBlock block;
    block.SetUserName(token, "Assign", true);
    EXPECT_EQ(block.GetUserName(), token.substr(0, 16));
    EXPECT_TRUE(trace.ContainsFragment("String length overrun the buffer size"));
    EXPECT_TRUE(trace.ContainsFragment("  length: 33, maxLength: 16"));
    for (const std::string& line : trace.Texts()) {
        EXPECT_EQ(line.find(token.substr(0, 16)), std::string::npos) << line;
    }
}
