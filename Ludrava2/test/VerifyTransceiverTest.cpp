#include "UserClient/Transport/VerifyTransceiver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "PlatformServer/VerifyServer.h"
#include "TestSupport/StepUntil.h"

using namespace Qv2;
using PlatformTest::Server;
using PlatformTest::VerifyServerOptions;
using PlatformTest::VerifyStep;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(std::size_t size, uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return b;
}

bool Step(VerifyTransceiver& verify, const std::function<bool()>& condition)
{
    return TestSupport::StepUntil([&] { verify.MainProcess(); }, condition);
}

bool ResultIs(VerifyTransceiver& verify, int32_t result)
{
    return Step(verify, [&] { return verify.GetResultState() == result; });
}

} // namespace

TEST(VerifyTransceiverTest, RequestHoldsTheAccountCutTo19BytesAndTheCodeLittleEndian)
{
    const auto golden = VerifyTransceiver::MakeVerifyRequest("alice", 0x01020304);
    const Bytes expected = {'a', 'l', 'i', 'c', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(Bytes(golden.begin(), golden.end()), expected);

    struct Case {
        std::string account;
        int32_t code;
        std::size_t kept;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwxy", -1, 19}, // 25 characters
        {"abcdefghijklmnopqrst", INT_MAX, 19}, // exactly the field
        {"abcdefghijklmnopqrs", INT_MIN, 19},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const auto payload = VerifyTransceiver::MakeVerifyRequest(c.account, c.code);
        EXPECT_EQ(std::string(payload.begin(), payload.begin() + c.kept), c.account.substr(0, c.kept));
        for (std::size_t i = c.kept; i < 20; ++i) {
            EXPECT_EQ(payload[i], 0) << c.account << " byte " << i;
        }
        int32_t code = 0;
        std::memcpy(&code, payload.data() + 20, 4); // the test host is little-endian, as the wire
        EXPECT_EQ(code, c.code) << c.account;
    }
}

TEST(VerifyTransceiverTest, ResultRecordFieldsSitAtTheirOffsets)
{
    const Bytes bytes = PlatformTest::VerifyResultPayload(0x9C, 0xA1B2C3D4, std::string(63, 'k') + "K", "xyz");
    ASSERT_EQ(bytes.size(), VerifyResultRecord::kSize);
    EXPECT_EQ(bytes[4], 0xD4);
    uint8_t raw[VerifyResultRecord::kSize];
    std::memcpy(raw, bytes.data(), sizeof(raw));
    raw[1] = raw[2] = raw[3] = raw[75] = 0xEE; // unused bytes are not read
    const VerifyResultRecord record = VerifyResultRecord::Read(raw);
    EXPECT_EQ(record.result, 0x9C);
    EXPECT_EQ(record.checkKey, 0xA1B2C3D4u);
    EXPECT_EQ(std::string(record.ticket.begin(), record.ticket.end()), std::string(63, 'k') + "K");
    EXPECT_EQ(std::string(record.tail.begin(), record.tail.end()), "xyz");
}

TEST(VerifyTransceiverTest, PictureCodeAndResultOverTheWire)
{
    VerifyServerOptions options;
    options.pictureBytes = Pattern(VerifyTransceiver::kPictureSize, 3);
    options.resultBytes = Pattern(VerifyResultRecord::kSize, 40);
    options.acceptedCode = -77;
    Server server(PlatformTest::VerifyCodeServer(options));

    VerifyTransceiver verify;
    EXPECT_EQ(verify.GetResultState(), VerifyTransceiver::RESULT_CREATED);
    ASSERT_TRUE(verify.DoProceedConnect("127.0.0.1", server.Port()));
    ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_PICTURE));
    EXPECT_EQ(Bytes(verify.GetPicture(), verify.GetPicture() + VerifyTransceiver::kPictureSize), options.pictureBytes);

    ASSERT_TRUE(verify.RequestToVerifyPic("bob", -77));
    ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_VERIFIED));
    EXPECT_EQ(Bytes(verify.GetResultRecord(), verify.GetResultRecord() + VerifyResultRecord::kSize),
              options.resultBytes);
    PlatformTest::Packet packet;
    ASSERT_TRUE(server.WaitForPacket(11, 10000, &packet));
    PlatformTest::VerifyRequestRecord request;
    ASSERT_TRUE(PlatformTest::ParseVerifyRequest(packet.payload, request));
    EXPECT_EQ(request.code, -77);
    EXPECT_EQ(std::string(request.accountField.begin(), request.accountField.begin() + 4), std::string("bob\0", 4));

    // The result closes the connection from our side.
    ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_CLOSED));
    EXPECT_TRUE(server.WaitForFinishedScripts(1, 10000));
}

TEST(VerifyTransceiverTest, AWrongCodeIsRefused)
{
    Server server(PlatformTest::VerifyCodeServer(VerifyServerOptions()));
    VerifyTransceiver verify;
    ASSERT_TRUE(verify.DoProceedConnect("127.0.0.1", server.Port()));
    ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_PICTURE));
    ASSERT_TRUE(verify.RequestToVerifyPic("bob", 4321));
    ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_REFUSED));
    EXPECT_EQ(verify.GetTransmitStatus(), QvLegacy::Transmitter::TS_CONNECTED);
}

TEST(VerifyTransceiverTest, AShortReplyClosesTheConnectionAndCopiesNothing)
{
    struct Case {
        const char* name;
        Bytes picture;
        Bytes result;
    };
    const Case cases[] = {
        {"short picture", Pattern(VerifyTransceiver::kPictureSize - 1, 9), Bytes()},
        {"empty picture", Bytes(), Bytes()},
        {"short result", Pattern(VerifyTransceiver::kPictureSize, 9), Pattern(VerifyResultRecord::kSize - 1, 5)},
    };
    for (const Case& c : cases) {
        VerifyServerOptions options;
        options.pictureBytes = c.picture;
        options.resultBytes = c.result;
        Server server(PlatformTest::VerifyCodeServer(options));
        VerifyTransceiver verify;
        ASSERT_TRUE(verify.DoProceedConnect("127.0.0.1", server.Port())) << c.name;
        const bool wholePicture = c.picture.size() == VerifyTransceiver::kPictureSize;
        if (wholePicture) {
            ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_PICTURE)) << c.name;
            ASSERT_TRUE(verify.RequestToVerifyPic("bob", options.acceptedCode)) << c.name;
        }
        ASSERT_TRUE(ResultIs(verify, VerifyTransceiver::RESULT_CLOSED)) << c.name;
        const uint8_t* record = verify.GetResultRecord();
        EXPECT_TRUE(std::all_of(record, record + VerifyResultRecord::kSize, [](uint8_t b) { return b == 0; }))
            << c.name;
        if (!wholePicture) {
            const uint8_t* picture = verify.GetPicture();
            EXPECT_TRUE(std::all_of(picture, picture + VerifyTransceiver::kPictureSize, [](uint8_t b) {
                return b == 0;
            })) << c.name;
        }
    }
}

TEST(VerifyTransceiverTest, AConnectThatCannotStartFails)
{
    VerifyTransceiver verify;
    EXPECT_FALSE(verify.DoProceedConnect("127.0.0.1", PlatformTest::UnusedLoopbackPort()));
    EXPECT_EQ(verify.GetResultState(), VerifyTransceiver::RESULT_CONNECT_FAILED);
    EXPECT_FALSE(verify.RequestToVerifyPic("bob", 1));
    VerifyTransceiver noAddress;
    EXPECT_FALSE(noAddress.DoProceedConnect("", 9100));
    EXPECT_EQ(noAddress.GetResultState(), VerifyTransceiver::RESULT_CONNECT_FAILED);
}
