#include "Qv2/LoginTransferRequest.h"

#include <gtest/gtest.h>

#include <vector>

using QvLegacy::LOGIN_TRANSFER_REQUEST;

namespace {

std::vector<uint8_t> Written(const LOGIN_TRANSFER_REQUEST& request)
{
    std::vector<uint8_t> out(LOGIN_TRANSFER_REQUEST::kSize, 0xEE);
    request.WriteTo(out.data());
    return out;
}

} // namespace

TEST(LoginTransferRequestTest, WritesTheDocumentedLayout)
{
    struct Field {
        std::size_t offset;
        std::vector<uint8_t> bytes;
    };
    struct Case {
        const char* name;
        LOGIN_TRANSFER_REQUEST request;
        std::vector<Field> fields; // everything else is zero
    };
    LOGIN_TRANSFER_REQUEST defaults;
    LOGIN_TRANSFER_REQUEST filled;
    filled.loginType = 99;
    filled.verifyResult = 7;
    filled.verifyTicket[0] = 'T';
    filled.verifyTicket[63] = 'U';
    filled.verifyTail[2] = 'V';
    filled.gameId = -2;
    filled.userClientType = 0x421;
    filled.flag = 1;
    filled.SetApplicationVersion("1.2.3");
    filled.SetDeviceId("dev-42");
    LOGIN_TRANSFER_REQUEST cut;
    cut.SetApplicationVersion("0123456789abcdefXYZ");
    cut.SetDeviceId("0123456789abcdefghXYZ");

    const std::vector<Case> cases = {
        {"defaults", defaults, {{0x00, {1, 0, 0, 0}}, {0x4A, {0x01, 0x01}}}},
        {"filled",
         filled,
         {{0x00, {99, 0, 0, 0}},
          {0x04, {7}},
          {0x05, {'T'}},
          {0x44, {'U'}},
          {0x47, {'V'}},
          {0x48, {0xFE, 0xFF}},
          {0x4A, {0x21, 0x04}},
          {0x4C, {1}},
          {0x4D, {'1', '.', '2', '.', '3'}},
          {0x5D, {'d', 'e', 'v', '-', '4', '2'}}}},
        {"texts cut so the zero fits",
         cut,
         {{0x00, {1, 0, 0, 0}},
          {0x4A, {0x01, 0x01}},
          {0x4D, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e'}},
          {0x5D, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> expected(LOGIN_TRANSFER_REQUEST::kSize, 0);
        for (const Field& f : c.fields) {
            std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(f.offset));
        }
        EXPECT_EQ(Written(c.request), expected) << c.name;

        LOGIN_TRANSFER_REQUEST back;
        ASSERT_TRUE(back.ReadFrom(expected.data(), expected.size()));
        EXPECT_EQ(Written(back), expected) << c.name << ": read and written again";
    }
    LOGIN_TRANSFER_REQUEST none;
    EXPECT_FALSE(none.ReadFrom(Written(filled).data(), LOGIN_TRANSFER_REQUEST::kSize - 1));
}

TEST(LoginTransferRequestTest, ReadRefusesTextsThatRunPastTheirField)
{
    LOGIN_TRANSFER_REQUEST filled;
    filled.loginType = 5;
    filled.SetApplicationVersion("1.0");
    filled.SetDeviceId("dev");
    struct Case {
        const char* name;
        std::size_t fieldOffset;
        std::size_t fieldSize;
    };
    const Case cases[] = {
        {"application version without its zero", 0x4D, 16},
        {"device id without its zero", 0x5D, 19},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Written(filled);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.fieldOffset), c.fieldSize, 'x');
        LOGIN_TRANSFER_REQUEST kept;
        kept.loginType = 42;
        EXPECT_FALSE(kept.ReadFrom(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(42u, kept.loginType) << c.name << ": the record stays as it was";

        // A text that fills its field but for the last byte is still taken.
        bytes[c.fieldOffset + c.fieldSize - 1] = 0;
        EXPECT_TRUE(kept.ReadFrom(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(5u, kept.loginType) << c.name;
    }
}
