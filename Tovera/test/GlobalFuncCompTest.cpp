/*
 * Checks the helpers of GlobalFuncComp and its neighbours, partly by direct C++ calls and partly
 * through the Tovera tables that scripts use. Most tests start the whole framework, run a piece of
 * Lua and compare what it wrote with TestLog. Work that ends later, such as a picker's answer or
 * the release of an unretained object, shows only after further frames have run. The picture
 * pickers and the Java side are replaced through static hooks, which hold beyond one object and so
 * have to be reset.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Image.h"
#include "Engine/JavaBridge.h"
#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Base64.h"
#include "Nodrik/TickClock.h"
#include "TestSupport/TempFolder.h"
#include "Tovera/components/GlobalFuncComp.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Tovera::GlobalFuncComp;

namespace {

typedef std::vector<std::string> Lines;

class GlobalFuncCompTest : public ::testing::Test {
protected:
    // The three frames let the framework's own scripts run. They log "lua main", which is why that
    // line opens the expected lists of tests that do not clear the log.
    GlobalFuncCompTest() : run("local")
    {
        run.Start();
        run.Frames(3);
        comp = GlobalFuncComp::GetGlobalFuncComp();
    }
    // The scripts are shut down before the pickers are removed. One test has already called
    // Finalize by this point, so a second call must do no harm. The pickers are static and hold
    // references to a test's locals, so they may not stay for the next test.
    ~GlobalFuncCompTest() override
    {
        run.Finalize();
        GlobalFuncComp::SetPicturePickers(nullptr, nullptr);
    }

    Lines LuaLines() const { return run.log->With("lua "); }

    FrameworkRun run;
    std::shared_ptr<GlobalFuncComp> comp;
};

// These functions are static and need no framework, so this is a plain TEST without the fixture.
TEST(GlobalFuncStringsTest, TrimUpperAndThousands)
{
    struct Trim {
        std::string in;
        // Quotes go from both ends, however many there are, and stay inside: """a"b"" gives a"b. A
        // text of nothing but quotes becomes empty, and a quote at one end only is removed too.
        std::string out;
    } trims[] = {{"\"\"\"a\"b\"\"", "a\"b"}, {"", ""}, {"\"\"\"", ""}, {"plain", "plain"}, {"\"x", "x"}};
    for (const Trim& c : trims) {
        EXPECT_EQ(GlobalFuncComp::StringTrimDoubleQuote(c.in), c.out) << c.in;
    }
    // Only a to z change; a byte above the ASCII range such as E9 passes through as it is.
    EXPECT_EQ(GlobalFuncComp::ToUpperCase("abc xyz-09 \xE9"), "ABC XYZ-09 \xE9");
    // The length of 5 is given because the zero byte would otherwise end the literal after "ab".
    // Letters behind that byte must be raised too.
    EXPECT_EQ(GlobalFuncComp::ToUpperCase(std::string("ab\0cd", 5)), std::string("AB\0cd", 5));
    EXPECT_EQ(GlobalFuncComp::ToUpperCase(""), "");
    struct Thousands {
        Nodrik::Uint32 n;
        // Groups are counted from the right, and inner zeros must be kept: 1001 is "1,001", not
        // "1,1". The largest 32-bit value needs three commas.
        const char* text;
    } numbers[] = {{0, "0"},
                   {999, "999"},
                   {1000, "1,000"},
                   {1000000, "1,000,000"},
                   {1234567, "1,234,567"},
                   {4294967295u, "4,294,967,295"},
                   {1001, "1,001"}};
    for (const Thousands& c : numbers) {
        EXPECT_EQ(GlobalFuncComp::ConvertThousands(c.n), c.text) << c.n;
    }
}

TEST_F(GlobalFuncCompTest, UnsignedNumbersFromLuaFollowOneRule)
{
    // Lua numbers are cut to a whole number and then wrapped to 32 bits: -1 becomes 4294967295,
    // 1234.9 becomes 1234, and 4294967296, which is 2 to the power 32, becomes 0. Random ranges
    // include both ends, so (5, 5) can only give 5, and (9, 3) is taken as 3 to 9.
    ASSERT_TRUE(run.Lua(R"(
        local S = Tovera.StringUtils
        TestLog(S.ConvertThousands(-1) .. " " .. S.ConvertThousands(1234.9) .. " " .. S.ConvertThousands(4294967296))
        TestLog(tostring(Tovera.Nodrik.GenRandomUint(5, 5)))
        local ok = true
        for i = 1, 50 do
            local n = Tovera.Nodrik.GenRandomUint(9, 3)   -- ends the wrong way round
            ok = ok and n >= 3 and n <= 9
        end
        TestLog(tostring(ok) .. " " .. tostring(Tovera.IsBuildDebug()))
    )")) << ::testing::PrintToString(run.TakeTrace());
    EXPECT_EQ(LuaLines(), (Lines{"lua main", "lua 4,294,967,295 1,234 0", "lua 5", "lua true false"}));
}

TEST_F(GlobalFuncCompTest, TickClockInMillisecondsAndSeconds)
{
    const double before = double(Nodrik::TickClock::Now());
    // The two clocks are read one after the other, so their values can't be compared exactly. The
    // script allows the seconds to be up to one second ahead.
    ASSERT_TRUE(run.Lua("TickMs = Tovera.GetTickClock() TickS = Tovera.GetTickSecond()"
                        " TestLog(tostring(TickS * 1000 >= TickMs - 1 and TickS * 1000 <= TickMs + 1000))"));
    const double after = double(Nodrik::TickClock::Now());
    EXPECT_EQ(run.log->lines.back(), "lua true");
    const float seconds = GlobalFuncComp::GetTickSecond();
    // A float holds about seven digits, so rounding may put the value slightly under the start
    // time. The thousandth taken off here covers small differences.
    EXPECT_GE(seconds, float(before / 1000.0) - 0.001f);
    EXPECT_LE(seconds, float((after + 1000) / 1000.0));
}

TEST_F(GlobalFuncCompTest, RandomObjectsSeedRetainAndGo)
{
    // Next and Generate draw from the same kind of sequence: with equal seeds, twenty draws from
    // each agree. NextFloat stays below 1, and NextUint accepts its ends in reverse. Only the
    // object in Kept is retained; Dropped holds a Lua reference, which alone does not keep the
    // native object.
    ASSERT_TRUE(run.Lua(R"(
        local a = Tovera.Random.Random.CreateWithSeed(7)
        local b = Tovera.Random.Random.CreateWithSeed(7)
        local same = true
        for i = 1, 20 do same = same and a:Next() == b:Generate() end
        local f = a:NextFloat()
        local u = a:NextUint(10, 1)
        TestLog(tostring(same) .. " " .. tostring(f >= 0 and f < 1) .. " " .. tostring(u >= 1 and u <= 10))
        Kept = a
        Kept:retain()
        Dropped = b
        Fresh = Tovera.Random.Random.Create()
        Fresh:Next()
    )")) << ::testing::PrintToString(run.TakeTrace());
    run.Frame(); // the frame's release pool lets go of the unretained ones
    // A call on an object that has gone raises a Lua error, which pcall turns into false. After
    // Kept:release() the object goes at once, with no further frame needed.
    ASSERT_TRUE(run.Lua(R"(
        TestLog("kept " .. tostring(pcall(function() return Kept:Next() end)))
        TestLog("dropped " .. tostring(pcall(function() return Dropped:Next() end)))
        Kept:release()
        TestLog("released " .. tostring(pcall(function() return Kept:Next() end)))
    )")) << ::testing::PrintToString(run.TakeTrace());
    EXPECT_EQ(LuaLines(),
              (Lines{"lua main", "lua true true true", "lua kept true", "lua dropped false", "lua released false"}));
}

// Builds a 2 by 2 picture of four RGBA pixels with alpha 255, 128, 0 and 255, and returns its PNG
// bytes. The image is written to a file and read back, in binary mode so that no byte is
// translated.
std::string FixturePng()
{
    Engine::Image image;
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    image.InitWithRawData(pixels, sizeof pixels, 2, 2, false);
    TestSupport::TempFolder folder;
    std::string path = folder.Path() + "p.png";
    image.SaveToFile(path, false);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(GlobalFuncCompTest, SaveToPngWritesTheDecodedPictureWithoutAlpha)
{
    const std::string png = FixturePng();
    const std::string base64 = Nodrik::Base64Encode(png.data(), Nodrik::Uint32(png.size()));
    const std::string path = comp->SaveToPng(base64, "pic.png");
    EXPECT_EQ(path, run.writable + "pic.png");
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator matter: without them the line would declare a
    // function instead of a string.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Engine::Image back;
    ASSERT_TRUE(back.InitWithImageData(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
    EXPECT_FALSE(back.HasAlpha());
    EXPECT_EQ(back.GetWidth(), 2);

    // Inputs that must give an empty path: no data, text that can't be decoded, data that is no
    // picture, an unsupported extension, a folder that doesn't exist, and a name that leads out of
    // the writable folder.
    struct Case {
        std::string base64;
        std::string name;
    } failures[] = {
        {"", "a.png"},
        {"not base64 !!", "b.png"},
        {Nodrik::Base64Encode("hello", 5), "c.png"}, // Base64, but of no picture
        {base64, "d.gif"},
        {base64, "none/e.png"},
        {base64, "../f.png"},
    };
    for (const Case& c : failures) {
        EXPECT_EQ(comp->SaveToPng(c.base64, c.name), "") << c.name;
    }
    // An empty result is not enough by itself; these refused names must leave no file behind
    // either.
    for (const char* name : {"b.png", "c.png", "d.gif", "../f.png"}) {
        EXPECT_FALSE(std::filesystem::exists(run.writable + name)) << name;
    }
    // Base64 text contains no quote or backslash, so it can be pasted into a quoted Lua string.
    // This call also shows that a .jpg name is accepted.
    ASSERT_TRUE(run.Lua("TestLog(Tovera.GetGlobalFuncComp():SaveToPng('" + base64 + "', 'lua.jpg'))"));
    EXPECT_EQ(run.log->lines.back(), "lua " + run.writable + "lua.jpg");
}

TEST_F(GlobalFuncCompTest, PickerAnswersFromAnotherThreadReachLuaOnTheMainThread)
{
    // Each answer comes from a thread of its own, one after the other.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Each thread takes its own copy of the answer function and is joined at once, so the answer
    // has been given before the picker returns. That makes the order certain, while the call still
    // comes from a thread other than the main one.
    GlobalFuncComp::SetPicturePickers(
        [&](int width, int height, GlobalFuncComp::ClipAnswer answer) {
            std::thread([=] { answer(width == 150, "clip/" + std::to_string(height) + ".png"); }).join();
        },
        [&](GlobalFuncComp::GalleryAnswer answer) { std::thread([=] { answer(false, "", 0, 0); }).join(); });
    run.log->Clear();
    // Lets the Lua callback report which thread it runs on, by comparing with the id taken at the
    // start of the test.
    LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState())
        .AddFunction("OnMainThread", [mainThread] { return std::this_thread::get_id() == mainThread; });
    // The last pick passes a string where a function belongs. The script must still succeed, and
    // that pick adds no line to the log.
    ASSERT_TRUE(run.Lua(R"(
        Tovera.PictureCross.PickAndClipImage(150, 120, function(ok, path)
            TestLog("clip " .. tostring(ok) .. " " .. path .. " " .. tostring(OnMainThread()))
        end)
        Tovera.PictureCross.PickImageFromGallery(function(ok, path, w, h)
            TestLog("gallery " .. tostring(ok) .. " [" .. path .. "] " .. w .. " " .. h)
        end)
        Tovera.PictureCross.PickAndClipImage(150, 150, "not a function")
    )")) << ::testing::PrintToString(run.TakeTrace());
    EXPECT_TRUE(run.log->lines.empty()); // nothing before the next frame
    run.Frames(2);
    EXPECT_EQ(run.log->lines, (Lines{"lua clip true clip/120.png true", "lua gallery false [] 0 0"}));
}

TEST_F(GlobalFuncCompTest, WithoutABridgeEveryPickIsCancelledAndLuaErrorsAreReported)
{
    // No pickers are set, so both picks are answered as cancelled: false, an empty path and zero
    // sizes. The first callback fails on purpose to show that the second is still called.
    ASSERT_TRUE(run.Lua(R"(
        Tovera.PictureCross.PickAndClipImage(1, 1, function(ok, path) error("script broke") end)
        Tovera.PictureCross.PickImageFromGallery(function(ok, path, w, h)
            TestLog("gallery " .. tostring(ok) .. " [" .. path .. "] " .. w .. " " .. h)
        end)
    )"));
    // Drops the trace so far, so "script broke" can only be found below if the frames report it.
    run.TakeTrace();
    run.Frames(2);
    EXPECT_EQ(run.log->lines.back(), "lua gallery false [] 0 0");
    const Lines trace = run.TakeTrace();
    EXPECT_NE(::testing::PrintToString(trace).find("script broke"), std::string::npos)
        << ::testing::PrintToString(trace);
}

TEST_F(GlobalFuncCompTest, AnAnswerAfterTheScriptsHaveGoneDoesNothing)
{
    GlobalFuncComp::ClipAnswer late;
    // The picker keeps the answer function instead of calling it, so the test can answer after
    // Finalize.
    GlobalFuncComp::SetPicturePickers([&](int, int, GlobalFuncComp::ClipAnswer answer) { late = answer; }, nullptr);
    ASSERT_TRUE(run.Lua("Tovera.PictureCross.PickAndClipImage(1, 1, function() TestLog('late') end)"));
    run.Finalize();
    std::thread([&] { late(true, "x.png"); }).join();
    // Drops the kept answer, and whatever it holds, while the fixture still exists.
    late = nullptr;
    EXPECT_TRUE(run.log->With("lua late").empty());
}

} // namespace

namespace {

// The scripts' analytics, notification and sharing tables reach the Java
// side by the method names and signatures the activity offers.
TEST_F(GlobalFuncCompTest, TheScriptsJavaTablesCallTheJavaSide)
{
    std::vector<std::string> calls;
    // Records each call as method name, signature and arguments in one line. Every call gets the
    // same answer, but only GetUID shows its text to the script.
    Engine::JavaBridge::SetFake([&](const Engine::JavaCall& call) {
        std::string line = call.methodName + call.signature;
        for (const Engine::JavaArgument& argument : call.arguments) {
            line += " " + (argument.kind == Engine::JavaArgument::Kind::Text ? argument.text
                                                                             : std::to_string(argument.integer));
        }
        calls.push_back(line);
        Engine::JavaAnswer answer;
        answer.found = true;
        answer.text = "uid-1";
        return answer;
    });
    ASSERT_TRUE(run.Lua(R"(
        Tovera.GoogleAnalytics.SendViewTracker("Lobby")
        Tovera.GoogleAnalytics.SetUserID(77)
        Tovera.LocalPushCross.AddNoticfy("title", "text", 1, 60, 0)
        Tovera.LocalPushCross.CancelNotify(1)
        TestLog("uid " .. Tovera.AppsFlyerCross.GetUID())
    )")) << ::testing::PrintToString(run.TakeTrace());
    Engine::JavaBridge::SetFake(nullptr);
    // The signatures are compared too because Java finds a method by name and signature together.
    // In AddNoticfy's, two String entries and III mean two texts and three ints, and V means no
    // result.
    EXPECT_EQ(calls,
              (Lines{"SendGoogleAnalyticsViewTracker(Ljava/lang/String;)V Lobby", "SetGoogleAnalyticsUserID(I)V 77",
                     "AddNoticfy(Ljava/lang/String;Ljava/lang/String;III)V title text 1 60 0", "CancelNotify(I)V 1",
                     "getAppsFlyerUID()Ljava/lang/String;"}));
    EXPECT_EQ(run.log->lines.back(), "lua uid uid-1");
}

} // namespace
