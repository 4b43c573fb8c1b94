// The picture verify-code client against verify servers on loopback, and
// its picture file read back with libpng.
#include "Tovera/components/VerifyCodeModel.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <set>
#include <utility>

#include "PlatformServer/VerifyServer.h"
#include "TestSupport/StepUntil.h"
#include "TestSupport/TempFolder.h"

using PlatformTest::Server;
using PlatformTest::VerifyServerOptions;
using PlatformTest::VerifyStep;
using Tovera::IVerifyCodeModel;
using Tovera::VerifyCodeModel;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Serves as both wait limits, so that a server which stalls costs a test about 300 ms for each
// wait.
constexpr std::chrono::milliseconds kShortWait{300};

struct CountingCallbacks : Tovera::VerifyCodeModelCallbacks {
    void ConnectFailedWithHSServer() override { ++failures; }
    int failures = 0;
};

// The bytes rise by 13 and wrap at 256: seed 1 gives 1, 14, 27 and so on up to 248, then 5. As 13
// is odd, a value comes back only after 256 bytes, so a picture moved by a few bytes does not
// compare equal.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return b;
}

// Two verify servers on loopback, each with its own script.
struct VerifyServers {
    explicit VerifyServers(const VerifyServerOptions& first, const VerifyServerOptions& second)
        : a(PlatformTest::VerifyCodeServer(first)), b(PlatformTest::VerifyCodeServer(second))
    {
    }
    explicit VerifyServers(const VerifyServerOptions& both = VerifyServerOptions()) : VerifyServers(both, both) {}

    std::vector<Tovera::VerifyConnectEntry> Entries() const
    {
        return {{"127.0.0.1", a.Port()}, {"127.0.0.1", b.Port()}};
    }
    // The model chooses a server at random, so tests count over both instead of asking which one
    // was used.
    int Connections() const { return a.Connections() + b.Connections(); }

    Server a;
    Server b;
};

// MainProcess is the step handed to StepUntil, so waiting for the condition is also what drives
// the model.
bool PumpUntil(VerifyCodeModel& model, const std::function<bool()>& condition)
{
    return TestSupport::StepUntil([&] { model.MainProcess(); }, condition);
}

// The state has to be one that lasts from one MainProcess to the next. STATE_VERIFY_FAILED does,
// but a single further call turns it into STATE_RESET.
bool PumpUntilState(VerifyCodeModel& model, int state)
{
    return PumpUntil(model, [&] { return model.GetState() == state; });
}

// The file as libpng reads it: RGB pixels, and whether the file has alpha.
struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    // Starts as true, the failing answer, like ok = false above: a file that was not read cannot
    // pass for an opaque picture.
    bool hasAlpha = true;
    Bytes rgb;
};

DecodedPng ReadPng(const std::string& path)
{
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return decoded;
    }
    // Has to be read before the next line, which overwrites the file's own format with the one
    // asked for.
    decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // From here on libpng converts to three bytes a pixel, whatever the file holds. PNG_IMAGE_SIZE
    // goes by this format, so it must be set before the buffer is sized: 64 x 24 x 3 = 4608 bytes
    // for a code picture.
    image.format = PNG_FORMAT_RGB;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed without gaps, from the top down. The tests rely on it
    // when they look for a pixel at (y * 64 + x) * 3.
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
    return decoded;
}

} // namespace

TEST(VerifyCodeModelTest, PictureAndARightCodeGiveTheResultRecord)
{
    VerifyServerOptions options;
    options.pictureBytes = Pattern(VerifyCodeModel::PICTURE_SIZE, 1);
    // Each part of the record has a value of its own, so a field taken from the wrong offset shows
    // up in the checks at the end.
    options.resultBytes = PlatformTest::VerifyResultPayload(0x5A, 0x11223344, std::string(64, 'q'), "end");
    VerifyServers servers(options);
    CountingCallbacks callbacks;
    VerifyCodeModel model(&callbacks, servers.Entries());
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_CREATED);
    model.MainProcess();
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_CREATED) << "nothing happens before the reset";

    model.Reset();
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED));
    EXPECT_EQ(Bytes(model.GetPicture(), model.GetPicture() + VerifyCodeModel::PICTURE_SIZE), options.pictureBytes);
    ASSERT_TRUE(model.RequestToVerifyPic("alice", options.acceptedCode));
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_VERIFY_PASSED));

    EXPECT_EQ(model.GetCheckKey(), 0x11223344u);
    const IVerifyCodeModel::Ticket ticket = model.GetTicket();
    EXPECT_EQ(ticket.result, 0x5A);
    // The 64 letters fill the array and leave no room for a closing zero, and the three of the
    // tail do the same. Both strings therefore take their length from sizeof.
    EXPECT_EQ(std::string(ticket.ticket, sizeof(ticket.ticket)), std::string(64, 'q'));
    EXPECT_EQ(std::string(ticket.tail, sizeof(ticket.tail)), "end");
    EXPECT_EQ(servers.Connections(), 1);
    EXPECT_EQ(callbacks.failures, 0);
}

TEST(VerifyCodeModelTest, AWrongCodeFailsAndTheModelStartsOver)
{
    VerifyServers servers;
    CountingCallbacks callbacks;
    VerifyCodeModel model(&callbacks, servers.Entries());
    model.Reset();
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED));
    // The default server script does not accept 999; the tests below pass with 1234.
    ASSERT_TRUE(model.RequestToVerifyPic("alice", 999));
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_VERIFY_FAILED));
    // One more call leaves the failed state without a Reset from outside. It also clears the
    // result record, so nothing of the refused attempt can be read as a ticket.
    model.MainProcess();
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_RESET);
    EXPECT_TRUE(std::all_of(model.GetResultRecord(), model.GetResultRecord() + VerifyCodeModel::RESULT_RECORD_SIZE,
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(VerifyCodeModelTest, ARefusedConnectMarksTheServerFailedAndTheOtherIsTriedNext)
{
    Server live(PlatformTest::VerifyCodeServer(VerifyServerOptions()));
    // Whichever server the random choice takes first, the live one is reached
    // by the second connect attempt and the dead one is never tried twice.
    for (int run = 0; run < 8; ++run) {
        // With an even choice, all eight runs start with the same server in only about 1 of 128
        // cases (2 / 256), so both ways through the branch below are normally taken.
        CountingCallbacks callbacks;
        VerifyCodeModel model(&callbacks,
                              {{"127.0.0.1", PlatformTest::UnusedLoopbackPort()}, {"127.0.0.1", live.Port()}});
        model.Reset();
        model.MainProcess(); // 0 -> 1
        model.MainProcess(); // the first choice
        // If the live server came first, the model is waiting for its picture already. Otherwise
        // entry 0 has been marked as failed and the model is back at choosing, with the live
        // server as the only entry left.
        if (model.GetState() != IVerifyCodeModel::STATE_WAIT_PICTURE) {
            EXPECT_TRUE(model.IsServerFailed(0));
            EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_CHOOSE_SERVER);
            model.MainProcess();
        }
        EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_WAIT_PICTURE) << run;
        EXPECT_TRUE(model.IsActive());
        EXPECT_FALSE(model.IsServerFailed(1));
        ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED)) << run;
        // One refused server is not reported while the other can still be tried.
        EXPECT_EQ(callbacks.failures, 0);
    }
}

TEST(VerifyCodeModelTest, EveryWaitEndsInAnOutcome)
{
    VerifyServerOptions good;
    VerifyServerOptions refusing;
    refusing.permission = 5;
    VerifyServerOptions silentPicture;
    silentPicture.picture = VerifyStep::STALL;
    VerifyServerOptions closingPicture;
    closingPicture.picture = VerifyStep::CLOSE;
    VerifyServerOptions shortPicture;
    shortPicture.pictureBytes.resize(VerifyCodeModel::PICTURE_SIZE - 1);
    VerifyServerOptions silentVerdict;
    silentVerdict.verdict = VerifyStep::STALL;
    VerifyServerOptions closingVerdict;
    closingVerdict.verdict = VerifyStep::CLOSE;
    VerifyServerOptions shortResult;
    shortResult.resultBytes.resize(VerifyCodeModel::RESULT_RECORD_SIZE - 1);

    // The outcome depends on when the trouble comes. Before the picture the other server is tried,
    // and if both fail there is one report and STATE_CONNECT_FAILED. After the code there is no
    // second try and no report, just STATE_VERIFY_FAILED.
    struct Case {
        const char* name;
        VerifyServerOptions first;
        VerifyServerOptions second;
        int outcome; // a picture means the code goes out next and the verdict is awaited
        int failures;
    };
    // The mixed case has to pass whichever server is chosen first: the good one answers at once,
    // or the silent one uses up its wait and the good one is tried after it.
    const Case cases[] = {
        {"both refuse the login", refusing, refusing, IVerifyCodeModel::STATE_CONNECT_FAILED, 1},
        {"both stay silent before the picture", silentPicture, silentPicture, IVerifyCodeModel::STATE_CONNECT_FAILED,
         1},
        {"both close before the picture", closingPicture, closingPicture, IVerifyCodeModel::STATE_CONNECT_FAILED, 1},
        {"both send a short picture", shortPicture, shortPicture, IVerifyCodeModel::STATE_CONNECT_FAILED, 1},
        {"one is silent, the other answers", silentPicture, good, IVerifyCodeModel::STATE_VERIFY_PASSED, 0},
        {"no verdict after the code", silentVerdict, silentVerdict, IVerifyCodeModel::STATE_VERIFY_FAILED, 0},
        {"a close after the code", closingVerdict, closingVerdict, IVerifyCodeModel::STATE_VERIFY_FAILED, 0},
        {"a short result", shortResult, shortResult, IVerifyCodeModel::STATE_VERIFY_FAILED, 0},
    };
    for (const Case& c : cases) {
        VerifyServers servers(c.first, c.second);
        CountingCallbacks callbacks;
        VerifyCodeModel model(&callbacks, servers.Entries());
        // A stalling server neither answers nor closes, so in those cases the limits alone end the
        // wait.
        model.SetWaitLimits(kShortWait, kShortWait);
        model.Reset();
        // Both ends of the first phase are accepted here, so a wrong one is named by the
        // comparison with c.outcome and does not look like a timeout.
        ASSERT_TRUE(PumpUntil(model, [&] {
            return model.GetState() == IVerifyCodeModel::STATE_CONNECT_FAILED ||
                   model.GetState() == IVerifyCodeModel::STATE_PICTURE_RECEIVED;
        })) << c.name;
        if (model.GetState() == IVerifyCodeModel::STATE_PICTURE_RECEIVED) {
            ASSERT_TRUE(model.RequestToVerifyPic("alice", 1234)) << c.name;
            // The state stays at STATE_PICTURE_RECEIVED while the verdict is awaited and then goes
            // straight to the outcome. Waiting for any change, and not for c.outcome, leaves a
            // wrong verdict to the comparison below.
            ASSERT_TRUE(PumpUntil(model, [&] { return model.GetState() != IVerifyCodeModel::STATE_PICTURE_RECEIVED; }))
                << c.name;
        }
        EXPECT_EQ(model.GetState(), c.outcome) << c.name;
        EXPECT_EQ(callbacks.failures, c.failures) << c.name;
    }
}

TEST(VerifyCodeModelTest, ThePlayerMayTakeLongerThanTheWaitsBeforeSendingTheCode)
{
    VerifyServers servers;
    CountingCallbacks callbacks;
    VerifyCodeModel model(&callbacks, servers.Entries());
    model.SetWaitLimits(kShortWait, kShortWait);
    model.Reset();
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED));
    // Three waits make 900 ms. The limits must not run while the player is looking at the picture,
    // or the model would have left this state by now.
    TestSupport::StepFor([&] { model.MainProcess(); }, 3 * static_cast<int>(kShortWait.count()));
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_PICTURE_RECEIVED);
    ASSERT_TRUE(model.RequestToVerifyPic("alice", 1234));
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_VERIFY_PASSED));
}

TEST(VerifyCodeModelTest, ACodeForAClosedConnectionStartsOverWithANewPicture)
{
    VerifyServerOptions closing;
    closing.request = VerifyStep::CLOSE; // closes once the picture is out
    VerifyServers servers(closing);
    CountingCallbacks callbacks;
    VerifyCodeModel model(&callbacks, servers.Entries());
    model.Reset();
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED));
    // Pumped on past the server's close, the picture stays for the player.
    ASSERT_TRUE(PumpUntil(model, [&] { return servers.a.FinishedScripts() + servers.b.FinishedScripts() == 1; }));
    // The server's script is finished, so the connection is closed at its end. These 200 ms give
    // the model time to notice and, wrongly, drop the picture.
    TestSupport::StepFor([&] { model.MainProcess(); }, 200);
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_PICTURE_RECEIVED);

    // The closed connection matters only now that a code has to go out. The call answers false and
    // puts the model into the reset state, from where pumping alone brings a new picture; that is
    // the second connection counted below.
    EXPECT_FALSE(model.RequestToVerifyPic("alice", 1234));
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_RESET);
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_PICTURE_RECEIVED));
    EXPECT_EQ(servers.Connections(), 2);
    EXPECT_EQ(servers.a.CountReceived(11) + servers.b.CountReceived(11), 0u) << "no code was sent";
}

TEST(VerifyCodeModelTest, BothServersFailedAgainAfterTheReportStartsOver)
{
    CountingCallbacks callbacks;
    // The two entries fail in different ways, one by a port on which nothing listens and the other
    // by an empty address. Both have to count as a failed server.
    VerifyCodeModel model(
        &callbacks, {{"127.0.0.1", PlatformTest::UnusedLoopbackPort()}, {"", PlatformTest::UnusedLoopbackPort()}});
    model.Reset();
    ASSERT_TRUE(PumpUntilState(model, IVerifyCodeModel::STATE_CONNECT_FAILED));
    EXPECT_EQ(callbacks.failures, 1);
    EXPECT_FALSE(model.IsActive());
    // Going back to the reset state also clears the failure marks; if they stayed, no server would
    // be left to choose.
    model.MainProcess();
    EXPECT_EQ(model.GetState(), IVerifyCodeModel::STATE_RESET);
    EXPECT_FALSE(model.IsServerFailed(0));
}

TEST(VerifyCodeModelTest, PictureFileIsAnRgbPngWithInkBytesBlack)
{
    typedef std::set<std::pair<int, int>> Pixels; // (x, y) of the black ones
    auto columns = [](int from, int to, int y) {
        Pixels p;
        for (int x = from; x <= to; ++x) p.insert({x, y});
        return p;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> inkRanges; // [first, last] byte indexes set to 255
        Pixels black;
    };
    // The 1536 bytes are four strips of 16 x 24 pixels, 384 bytes each, and the first strip is the
    // rightmost. Byte 383 is its row 23, column 15, so x = 48 + 15 = 63. Byte 384 + 5 x 16 + 3
    // lies in the second strip, at x = 32 + 3 = 35 and y = 5. Byte 1152 is 3 x 384, the start of
    // the last strip and the left edge of the picture.
    const Case cases[] = {
        {"first 16 bytes", {{0, 15}}, columns(48, 63, 0)},
        {"bytes 1152 to 1167", {{1152, 1167}}, columns(0, 15, 0)},
        {"last byte of the first strip", {{383, 383}}, {{63, 23}}},
        {"second strip, row 5", {{384 + 5 * 16 + 3, 384 + 5 * 16 + 3}}, {{35, 5}}},
        {"last byte", {{1535, 1535}}, {{15, 23}}},
        {"nothing", {}, {}},
    };
    TestSupport::TempFolder folder;
    const std::string path = folder.Path("verifyCode.png");
    // WritePicture has to replace what is there: if this text stayed in the file, the first case
    // would not decode. The later cases overwrite the picture of the case before.
    folder.Write("verifyCode.png", "an older file that is no picture");
    for (const Case& c : cases) {
        std::uint8_t picture[VerifyCodeModel::PICTURE_SIZE];
        for (std::size_t i = 0; i < sizeof(picture); ++i) {
            // Only 255 is ink. The values here run from 0 to 254, so even 254 has to come out
            // white.
            picture[i] = static_cast<std::uint8_t>(i % 255); // every value but 255
        }
        for (const auto& range : c.inkRanges) {
            // Both ends of a range are included, hence the + 1: {383, 383} sets one byte.
            std::memset(picture + range.first, 255, range.second - range.first + 1);
        }
        ASSERT_TRUE(VerifyCodeModel::WritePicture(picture, path)) << c.name;
        const DecodedPng png = ReadPng(path);
        ASSERT_TRUE(png.ok) << c.name;
        EXPECT_EQ(png.width, 64);
        EXPECT_EQ(png.height, 24);
        EXPECT_FALSE(png.hasAlpha) << c.name;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::uint8_t* pixel = &png.rgb[static_cast<std::size_t>((y * 64 + x) * 3)];
                const std::uint8_t shade = c.black.count({x, y}) ? 0 : 255;
                ASSERT_EQ(pixel[0], shade) << c.name << " at " << x << "," << y;
                ASSERT_EQ(pixel[1], shade) << c.name << " at " << x << "," << y;
                ASSERT_EQ(pixel[2], shade) << c.name << " at " << x << "," << y;
            }
        }
    }

    // Every pixel read back from where the layout puts it: strip 3 - x / 16,
    // row y, column x % 16.
    std::uint8_t scattered[VerifyCodeModel::PICTURE_SIZE];
    for (std::size_t i = 0; i < sizeof(scattered); ++i) {
        // Makes about a third of the bytes ink in an irregular order that does not change between
        // runs, so strips, rows or columns that are mixed up give a wrong pixel somewhere.
        scattered[i] = (i * 2654435761u >> 7) % 3 == 0 ? 255 : 0;
    }
    ASSERT_TRUE(VerifyCodeModel::WritePicture(scattered, path));
    const DecodedPng png = ReadPng(path);
    ASSERT_TRUE(png.ok);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Goes from the pixel back to its byte: x = 35, y = 5 gives (3 - 2) * 384 + 80 + 3 =
            // 467, the byte of the second strip case above.
            const std::size_t byte = static_cast<std::size_t>((3 - x / 16) * 384 + y * 16 + x % 16);
            const std::uint8_t shade = scattered[byte] == 255 ? 0 : 255;
            // One channel is enough here, since the cases above compared all three.
            ASSERT_EQ(png.rgb[static_cast<std::size_t>((y * 64 + x) * 3)], shade) << x << "," << y;
        }
    }
}
