// The picture verify code through the real session component and its real
// verify-code client, driven by scripts, against the platform test servers.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "PlatformServer/VerifyServer.h"
#include "Tovera/components/VerifyCodeModel.h"
#include "support/SessionRun.h"

using namespace TestSupport;
using PlatformTest::VerifyServerOptions;
using PlatformTest::VerifyStep;
using Tovera::NetComp;

namespace {

const char* const kPassword = "pw-Quartz-77";
const std::string kTicket = std::string(60, 'V') + "tick";

std::string LoginCall(const std::string& code)
{
    return "net:StartLoginByAccount('alice', '" + std::string(kPassword) + "', '" + code + "')";
}

// The picture: the top row's rightmost 16 columns in ink.
VerifyServerOptions VerifyOptions()
{
    VerifyServerOptions options;
    std::fill(options.pictureBytes.begin(), options.pictureBytes.begin() + 16, 255);
    options.acceptedCode = 4711;
    options.resultBytes = PlatformTest::VerifyResultPayload(0x42, 0xBEEF0042, kTicket, "abc");
    return options;
}

// The account login refuses the first attempt with reason 34 (straight to the
// verify code) and grants the ones after it.
PlatformTest::AccountLoginOptions RefusingOnce()
{
    PlatformTest::AccountLoginOptions options;
    options.permission = 34;
    options.refusedLogins = 1;
    return options;
}

class NetCompVerifyTest : public ::testing::Test {
protected:
    ~NetCompVerifyTest() override { NetComp::SetVerifyCodeModelFactory(nullptr); }

    // Starts the session with both verify addresses on the one verify server,
    // logs in, and waits for the picture.
    void StartUntilPicture(PlatformServers& platform, PlatformTest::Server& verify)
    {
        s.settings["verifyPort"] = std::to_string(verify.Port());
        s.settings["verifyIp1"] = "127.0.0.1";
        s.settings["verifyIp2"] = "127.0.0.1";
        s.Start(platform.account.Port());
        ASSERT_TRUE(s.Lua(LoginCall("0")));
        ASSERT_TRUE(s.FramesUntil(PictureLine()));
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_VERIFY_CODE_INPUT; }));
    }

    std::string PictureLine() const { return "lua OnAccessDenied 34 true " + s.run.writable + "verifyCode.png"; }

    SessionRun s;
};

} // namespace

TEST_F(NetCompVerifyTest, ARightCodeLogsInWithTheVerifyTicket)
{
    PlatformServers platform(RefusingOnce());
    PlatformTest::Server verify(PlatformTest::VerifyCodeServer(VerifyOptions()));
    StartUntilPicture(platform, verify);

    // The picture as the scripts find it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (s.run.writable + "verifyCode.png").c_str()));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 24u);
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
    for (int x = 0; x < 64; ++x) {
        EXPECT_EQ(grey[static_cast<std::size_t>(x)], x >= 48 ? 0 : 255) << x;
        EXPECT_EQ(grey[static_cast<std::size_t>(64 + x)], 255) << x;
    }

    ASSERT_TRUE(s.Lua(LoginCall("4711")));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LOGGED_IN; }));
    PlatformTest::Packet code;
    ASSERT_TRUE(verify.WaitForPacket(11, 10000, &code));
    PlatformTest::VerifyRequestRecord request;
    ASSERT_TRUE(PlatformTest::ParseVerifyRequest(code.payload, request));
    EXPECT_EQ(request.code, 4711);
    EXPECT_EQ(std::string(request.accountField.begin(), request.accountField.begin() + 6), std::string("alice\0", 6));

    // The second account login carries the result: the check key in its login
    // block, the result byte, ticket and tail in its transfer request.
    std::vector<PlatformTest::Packet> logins;
    std::vector<PlatformTest::Packet> transfers;
    for (const PlatformTest::Packet& packet : platform.account.Received()) {
        (packet.type == 1 ? logins : transfers).push_back(packet);
    }
    ASSERT_GE(logins.size(), 2u);
    PlatformTest::LoginRecord second;
    ASSERT_TRUE(PlatformTest::LoginRecord::Parse(logins[1].payload, second));
    EXPECT_EQ(second.CheckKey(), 0xBEEF0042u);
    PlatformTest::TransferRequestRecord transfer;
    bool found = false;
    for (const PlatformTest::Packet& packet : transfers) {
        found = found || (packet.type == 0x1F && PlatformTest::ParseTransferRequest(packet.payload, transfer));
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(transfer.verifyResult, 0x42);
    EXPECT_EQ(transfer.verifyTicket, kTicket);
    EXPECT_EQ(transfer.verifyTail, "abc");
    for (const std::string& line : s.Trace()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(NetCompVerifyTest, AFailedVerifyIsRefusal29)
{
    struct Case {
        const char* name;
        VerifyStep verdict;
        std::string code;
    };
    const Case cases[] = {
        {"wrong code", VerifyStep::ANSWER, "1111"},
        {"no verdict", VerifyStep::STALL, "4711"},
        {"closed after the code", VerifyStep::CLOSE, "4711"},
    };
    for (const Case& c : cases) {
        SessionRun run;
        NetComp::SetVerifyCodeModelFactory(
            [](Tovera::VerifyCodeModelCallbacks* callbacks, const std::vector<Tovera::VerifyConnectEntry>& servers) {
                auto model = std::make_shared<Tovera::VerifyCodeModel>(callbacks, servers);
                model->SetWaitLimits(std::chrono::milliseconds(2000), std::chrono::milliseconds(300));
                return model;
            });
        PlatformServers platform(RefusingOnce());
        VerifyServerOptions options = VerifyOptions();
        options.verdict = c.verdict;
        PlatformTest::Server verify(PlatformTest::VerifyCodeServer(options));
        run.settings["verifyPort"] = std::to_string(verify.Port());
        run.settings["verifyIp1"] = "127.0.0.1";
        run.settings["verifyIp2"] = "127.0.0.1";
        run.Start(platform.account.Port());
        ASSERT_TRUE(run.Lua(LoginCall("0"))) << c.name;
        ASSERT_TRUE(run.FramesUntil([&] { return run.net->GetState() == Tovera::STATE_VERIFY_CODE_INPUT; })) << c.name;
        ASSERT_TRUE(run.Lua(LoginCall(c.code))) << c.name;
        // Reached through reason 34 with one refusal counted: the scripts hear 29 and the machine is idle.
        ASSERT_TRUE(run.FramesUntil("lua OnAccessDenied 29 false")) << c.name;
        ASSERT_TRUE(run.FramesUntil([&] { return run.net->GetState() == Tovera::STATE_IDLE; })) << c.name;
        EXPECT_EQ(platform.account.Connections(), 1) << c.name;
    }
}

TEST_F(NetCompVerifyTest, ACodeTypedAfterTheServerClosedFetchesANewPicture)
{
    PlatformServers platform(RefusingOnce());
    VerifyServerOptions options = VerifyOptions();
    options.request = VerifyStep::CLOSE;
    PlatformTest::Server verify(PlatformTest::VerifyCodeServer(options));
    StartUntilPicture(platform, verify);
    ASSERT_TRUE(s.FramesUntil([&] { return verify.FinishedScripts() == 1; }));
    s.Frames(20); // the close reaches the client

    ASSERT_TRUE(s.Lua(LoginCall("4711")));
    ASSERT_TRUE(s.FramesUntil([&] { return s.Count(PictureLine()) == 2; }));
    EXPECT_EQ(verify.Connections(), 2);
    EXPECT_EQ(verify.CountReceived(11), 0u);
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_VERIFY_CODE_INPUT; }));
}

TEST_F(NetCompVerifyTest, VerifyServersThatCannotBeReachedAreAConnectFailure)
{
    PlatformServers platform(RefusingOnce());
    s.settings["verifyPort"] = std::to_string(PlatformTest::UnusedLoopbackPort());
    s.Start(platform.account.Port());
    ASSERT_TRUE(s.Lua(LoginCall("0")));
    ASSERT_TRUE(s.FramesUntil("lua OnConnectFailed verifyCode OnConnectFailed"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_IDLE; }));
    EXPECT_FALSE(s.Logged(PictureLine()));
}
