// The natives, called by our own Java classes from java.lang.Threads on a
// real VM (-Xcheck:jni), and their effects on the main thread.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "Engine/Director.h"
#include "Engine/EngineCaches.h"
#include "Engine/JavaBridge.h"
#include "Engine/LuaEngine.h"
#include "Engine/UserDefault.h"
#include "JvmSupport/JvmRun.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/core/Baal.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/PictureCross.h"
#include "jvm/support/JavaFakes.h"
#include "support/FrameworkRun.h"

using namespace Tovera;
using TestSupport::Drive;
using TestSupport::Lines;

namespace {

// Four UTF-8 bytes for one character above U+FFFF. Java holds such a character as two UTF-16
// units, and JNI's modified UTF-8 spells it in six bytes, so text passed on without a proper
// conversion would not compare equal in these tests.
const std::string EMOJI = "\xF0\x9F\x98\x80";

// Each test drives natives through Java and then looks at what the engine side shows. Where an
// effect belongs to the main thread, the tests look twice: before run.Frame() nothing may have
// happened, after it the effect must be there. The test's own thread plays the main thread, since
// it is the one that steps the frames.
class JavaNativesTest : public TestSupport::JvmTest {
protected:
    void SetUp() override
    {
        TestSupport::JvmTest::SetUp();
        TestSupport::AddJavaFacingComps(run);
        run.Start();
        // The globals only log what they were given. select("#", ...) counts nil arguments too, so
        // "window 0" means the call really passed none. IsMainThread is registered further down,
        // which is early enough because Lua looks a global up when the function runs.
        ASSERT_TRUE(run.Lua(R"(
            function OnRequestEmail(text) TestLog("mail " .. text .. " main " .. tostring(IsMainThread())) end
            function OnNotifyPictureInPictureModeChanged(on) TestLog("pip " .. tostring(on)) end
            function OnWindowChange(...) TestLog("window " .. select("#", ...)) end
        )"));
        // The id is copied into the lambda, because Lua keeps the function long after SetUp has
        // returned.
        const std::thread::id main = std::this_thread::get_id();
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState())
            .AddFunction("IsMainThread", [main] { return std::this_thread::get_id() == main; });
        // Starting up logs lines of its own; the tests compare against a log that begins here.
        run.log->Clear();
    }

    // What the test's Lua globals logged (the fixture's own scripts log too).
    std::vector<std::string> LuaLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : run.log->lines) {
            // TestLog's text shows up behind "lua ". rfind with position 0 matches only at the
            // start of the line, and a line can match just one of the three prefixes, so none is
            // taken twice.
            for (const char* prefix : {"lua mail ", "lua pip ", "lua window "}) {
                if (line.rfind(prefix, 0) == 0) lines.push_back(line);
            }
        }
        return lines;
    }

    TestSupport::FrameworkRun run{"startup"};
};

TEST_F(JavaNativesTest, ActivityNativesReachLuaOnTheMainThreadAtALaterFrame)
{
    // A native without a result makes Drive answer the empty string, so these checks also fail if
    // Drive reports anything else.
    EXPECT_EQ("", Drive("OnRequestMail", "me@example.org " + EMOJI));
    EXPECT_EQ("", Drive("OnNotifyPictureInPictureModeChanged", "", "", 0, 0, true));
    EXPECT_EQ("", Drive("onWindowInteractive"));
    EXPECT_EQ(Lines(), LuaLines()); // nothing on the Java threads

    run.Frame();
    // One frame delivers all three calls, in the order in which Java made them.
    EXPECT_EQ(Lines({"lua mail me@example.org " + EMOJI + " main true", "lua pip true", "lua window 0"}), LuaLines());
}

TEST_F(JavaNativesTest, ANullTextFromJavaArrivesEmpty)
{
    EXPECT_EQ("", Drive("OnRequestMailNull"));
    run.Frame();
    // Two spaces: the empty text stands between "mail " and " main". Had a nil arrived, the Lua
    // concatenation would have raised an error and logged nothing.
    EXPECT_EQ(Lines({"lua mail  main true"}), LuaLines());
}

TEST_F(JavaNativesTest, ALuaErrorOrAMissingGlobalIsTracedAndTheAppGoesOn)
{
    // One handler now raises an error and another is gone; the picture-in-picture handler from
    // SetUp stays and serves as the control.
    ASSERT_TRUE(run.Lua("function OnWindowChange() error('broken window') end OnRequestEmail = nil"));
    Drive("onWindowInteractive");
    Drive("OnRequestMail", "x");
    Drive("OnNotifyPictureInPictureModeChanged", "", "", 0, 0, false);
    // Empties the trace, so that both messages looked for below must come from the frame that runs
    // the queued calls.
    run.TakeTrace();
    run.Frame();
    // This call was queued last, so its line shows that neither failure before it stopped the rest
    // of the queue.
    EXPECT_EQ(Lines({"lua pip false"}), LuaLines());
    bool tracedError = false;
    bool tracedMissing = false;
    for (const std::string& line : run.TakeTrace()) {
        tracedError = tracedError || line.find("broken window") != std::string::npos;
        tracedMissing = tracedMissing || line.find("OnRequestEmail") != std::string::npos;
    }
    EXPECT_TRUE(tracedError);
    EXPECT_TRUE(tracedMissing);
    // A further frame has to run through after the failures; reaching the end of the test is the
    // check.
    run.Frame();
}

TEST_F(JavaNativesTest, LowMemoryAndLaunchAddressAreAppliedAtTheNextFrame)
{
    // The counts are static and may hold purges from earlier tests.
    Engine::EngineCaches::ResetPurgeCounts();
    Drive("OnLowMemery");
    Drive("LaunchAppFromURL", "orvantix://room/7?" + EMOJI);
    // The Java calls have returned, yet neither effect may be visible until the main thread steps
    // a frame.
    EXPECT_EQ(0u, Engine::EngineCaches::GetPurgeCount(Engine::EngineCaches::Kind::Textures));
    EXPECT_EQ("", Baal::GetInstance()->GetSchemesData());
    run.Frame();
    EXPECT_EQ(1u, Engine::EngineCaches::GetPurgeCount(Engine::EngineCaches::Kind::Textures));
    EXPECT_EQ("orvantix://room/7?" + EMOJI, Baal::GetInstance()->GetSchemesData());
    // Baal is reached through a shared instance, so the address is taken out again before another
    // test looks at it.
    Baal::GetInstance()->SetSchemesData("");
}

TEST_F(JavaNativesTest, AccountIdsOfTwoToThe31AndAboveStayPositiveInJava)
{
    auto session = TestSupport::Made<TestSupport::FakeSession>(run, 5);
    ASSERT_TRUE(session);
    EXPECT_EQ("0", Drive("GetAccountId"));
    // The ids sit on both sides of the signed 32-bit limit. Squeezed through a Java int,
    // 2147483648 would come back as -2147483648 and 4294967295 as -1.
    for (std::uint32_t id : {1u, 2147483647u, 2147483648u, 4000000000u, 4294967295u}) {
        session->SetFacts({true, "user", "nick", id});
        EXPECT_EQ(std::to_string(id), Drive("GetAccountId"));
        EXPECT_EQ(std::to_string(id), Drive("ConfigGetAccountId"));
    }
}

TEST_F(JavaNativesTest, AccountIdWithoutTheSessionComponentIsZero)
{
    // Ending the run takes the session component away while the VM goes on, so the natives must
    // cope with finding no session.
    run.Finalize();
    EXPECT_EQ("0", Drive("GetAccountId"));
    EXPECT_EQ("0", Drive("ConfigGetAccountId"));
    EXPECT_EQ("", Drive("GetNickname"));
}

TEST_F(JavaNativesTest, PictureAnswersReachTheWaitingCallbackOnceOnTheJavaThread)
{
    // The callbacks run on Java threads, so the list they share with the test is guarded.
    std::mutex mutex;
    std::vector<std::string> answers;
    const std::thread::id main = std::this_thread::get_id();
    // Adds the thread to each answer; the suffix " java" means any thread other than the test's.
    const auto note = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(text + (std::this_thread::get_id() == main ? " main" : " java"));
    };

    // Never answered: the request right after it takes over the one waiting place, so no "first"
    // line may appear.
    PictureCross::PickAndClipImage(
        150, 150, [&](bool ok, const std::string& path) { note("first " + std::to_string(ok) + path); });
    PictureCross::PickAndClipImage(
        150, 150, [&](bool ok, const std::string& path) { note("clip " + std::to_string(ok) + " " + path); });
    Drive("picSavedCallBack", "/pics/" + EMOJI + ".png");
    Drive("picSavedCallBack", "/pics/again.png"); // nobody waits any more
    PictureCross::PickAndClipImage(
        150, 150, [&](bool ok, const std::string& path) { note("clip " + std::to_string(ok) + " [" + path + "]"); });
    // Cancelling answers the waiting callback with false and an empty path, and uses it up. The
    // late picture that follows finds nobody.
    Drive("cancelCapturePic");
    Drive("picSavedCallBack", "/pics/late.png");

    PictureCross::PickImageFromGallery([&](bool ok, const std::string& path, int w, int h) {
        note("gallery " + std::to_string(ok) + " " + path + " " + std::to_string(w) + "x" + std::to_string(h));
    });
    Drive("onImagePick", "/pics/g.jpg", "", 640, 480);
    PictureCross::PickImageFromGallery([&](bool ok, const std::string& path, int w, int h) {
        note("gallery " + std::to_string(ok) + " [" + path + "] " + std::to_string(w) + "x" + std::to_string(h));
    });
    Drive("onCancelPickImage");
    // The first cancel has already used up the callback, so this one must add no second "gallery
    // 0" line.
    Drive("onCancelPickImage");

    EXPECT_EQ(Lines({"clip 1 /pics/" + EMOJI + ".png java", "clip 0 [] java", "gallery 1 /pics/g.jpg 640x480 java",
                     "gallery 0 [] 0x0 java"}),
              answers);
}

TEST_F(JavaNativesTest, ADeliveredPictureCallbackIsDestroyedOnTheMainThread)
{
    // Notes the thread on which its last owner let go of it, by writing through a pointer to a
    // variable that outlives it.
    struct Held {
        std::thread::id* destroyedOn = nullptr;
        ~Held()
        {
            if (destroyedOn) *destroyedOn = std::this_thread::get_id();
        }
    };
    std::thread::id destroyedOn;
    auto held = std::make_shared<Held>();
    held->destroyedOn = &destroyedOn;
    PictureCross::PickAndClipImage(1, 1, [held](bool, const std::string&) {});
    // From here on only the stored callback keeps the object alive. With this reference left in
    // place, it would die at the end of the test, whatever the bridge did.
    held.reset();
    Drive("picSavedCallBack", "/p.png");
    // A default id stands for no thread: the callback has been answered, but the object it holds
    // has not been destroyed yet.
    EXPECT_EQ(std::thread::id(), destroyedOn);
    run.Frame();
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn);
}

TEST_F(JavaNativesTest, CallbacksClearedByTheirOwnerOrByShutdownAreNotCalled)
{
    int calls = 0;
    PictureCross::PickAndClipImage(1, 1, [&](bool, const std::string&) { ++calls; });
    FacebookCross::startLogin([&](bool, const std::string&, const std::string&) { ++calls; }, {}, {});
    // Clearing drops the callbacks without answering them, so the two results driven next must not
    // count.
    PictureCross::ClearCallbacks();
    FacebookCross::ClearCallbacks();
    Drive("picSavedCallBack", "/p.png");
    Drive("OnFBLoginResult", "m", "c", 0, 0, true);

    PictureCross::PickImageFromGallery([&](bool, const std::string&, int, int) { ++calls; });
    FacebookCross::PostToFBWall("1", "2", "3", "4", "5", [&](bool) { ++calls; });
    // Shutdown has to drop waiting callbacks just as the explicit clearing above does.
    run.Finalize();
    Drive("onImagePick", "/p.png", "", 1, 1);
    Drive("OnFBPostResult", "", "", 0, 0, true);
    EXPECT_EQ(0, calls);
}

TEST_F(JavaNativesTest, FacebookResultsReachTheFunctionsOfTheLastRequest)
{
    std::mutex mutex;
    std::vector<std::string> seen;
    const auto note = [&](const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(text);
    };
    Drive("OnFBLoginResult", "before", "any", 0, 0, true); // no slot yet: dropped
    // All three functions are replaced by the next login request, so none of the "old" texts may
    // turn up.
    FacebookCross::startLogin(
        [&](bool, const std::string& m, const std::string&) { note("old login " + m); },
        [&](const std::vector<std::string>&, const std::vector<std::string>&) { note("old friends"); },
        [&](int) { note("old invite"); });
    FacebookCross::startLogin([&](bool ok, const std::string& m,
                                  const std::string& c) { note("login " + std::to_string(ok) + " " + m + " " + c); },
                              [&](const std::vector<std::string>& names, const std::vector<std::string>& urls) {
                                  std::string text = "friends";
                                  for (std::size_t i = 0; i < names.size(); ++i) text += " " + names[i] + "=" + urls[i];
                                  note(text);
                              },
                              [&](int count) { note("invite " + std::to_string(count)); });
    FacebookCross::PostToFBWall("t1", "t2", "t3", "t4", "t5", [&](bool ok) { note("post " + std::to_string(ok)); });
    // Both login requests reached Java although the second replaced the functions of the first.
    EXPECT_EQ(Lines({"startFacebookLogin", "startFacebookLogin", "PostToFBWall|t1|t2|t3|t4|t5"}),
              TestSupport::TakeJavaCalls());

    Drive("OnFBLoginResult", "error " + EMOJI, "190", 0, 0, false);
    Drive("OnFBLoginResult", "", "", 0, 0, true); // a slot serves every later result
    Drive("OnFBInviteFriendSuccess", "", "", 3);
    Drive("OnFBPostResult", "", "", 0, 0, true);
    const char* const DRIVER = "org/orvantix/cpp/NativeDriver";
    // Each kind makes the Java driver send another friend list. Five are sent but only two lines
    // are expected, so the other three must not reach the function.
    for (int kind : {0, 1, 2, 3, 4}) Engine::JavaBridge::CallStaticVoidMethod(DRIVER, "friends", "(I)V", kind);

    EXPECT_EQ(Lines({"login 0 error " + EMOJI + " 190", "login 1  ", "invite 3", "post 1",
                     "friends ann=u1 bo=u2",   // three names, two addresses: two pairs
                     "friends ann=u1 cy=u3"}), // the pair with a null name is skipped
              seen);
    // The stored functions refer to this test's local variables, so they must be gone before it
    // returns.
    FacebookCross::ClearCallbacks();
}

TEST_F(JavaNativesTest, LineLoginResultReachesTheSessionOnTheMainThreadAtALaterFrame)
{
    auto session = TestSupport::Made<TestSupport::FakeSession>(run, 5);
    ASSERT_TRUE(session);
    Drive("OnStartLineLogin", "token-" + EMOJI, "0", 0, 0, true);
    EXPECT_EQ(Lines(), run.log->With("line-login"));
    run.Frame();
    EXPECT_EQ(Lines({"line-login 5 true token-" + EMOJI + " 0"}), run.log->With("line-login"));
    EXPECT_EQ(std::this_thread::get_id(), session->lineThread);

    // Without the session component by then, the result is dropped.
    Drive("OnStartLineLogin", "late", "1", 0, 0, false);
    // The result is still queued when the session goes away, so the next frame has to run it
    // without a session to give it to.
    run.Finalize();
    Engine::Director::GetInstance().StepFrame(1.0f / 60);
    // Still the one line from the first login; "late" added none.
    EXPECT_EQ(1u, run.log->With("line-login").size());
}

TEST_F(JavaNativesTest, ConfigurationNativesReadSettingsSessionAndStore)
{
    auto environment = TestSupport::Made<TestSupport::FakeEnvironment>(run, 4);
    auto device = TestSupport::Made<TestSupport::FakeDevice>(run, 2);
    auto session = TestSupport::Made<TestSupport::FakeSession>(run, 5);
    ASSERT_TRUE(environment && device && session);

    const auto& tags = TestSupport::CONFIG_TAG_NATIVES;
    std::map<std::string, std::string> settings;
    // Each value ends in its own tag, so a native that reads the wrong tag gives a visibly
    // different address.
    for (const auto& tag : tags) settings[tag.second] = std::string("https://cdn.example/") + tag.second;
    settings.erase("androidAPNS"); // a tag the settings lack
    environment->Set("cloudTesting", settings);
    for (const auto& tag : tags) {
        const auto found = settings.find(tag.second);
        EXPECT_EQ(found == settings.end() ? "" : found->second, Drive(tag.first)) << tag.first;
    }

    struct EnvironmentCase {
        const char* name;
        const char* number;
    };
    // Names are matched exactly, including case. "Production" and the empty name fall back to 0,
    // the number "program" has as well.
    for (const EnvironmentCase& c :
         {EnvironmentCase{"program", "0"}, EnvironmentCase{"development", "1"}, EnvironmentCase{"testing", "2"},
          EnvironmentCase{"cloudTesting", "3"}, EnvironmentCase{"iostesting", "4"}, EnvironmentCase{"production", "5"},
          EnvironmentCase{"Production", "0"}, EnvironmentCase{"", "0"}}) {
        environment->Set(c.name);
        EXPECT_EQ(c.number, Drive("GetSystemEnvironment")) << c.name;
    }

    EXPECT_EQ("", Drive("GetIpFromWebService"));
    device->SetIp("203.0.113.9");
    EXPECT_EQ("203.0.113.9", Drive("GetIpFromWebService"));

    EXPECT_EQ("", Drive("GetNickname"));
    EXPECT_EQ("", Drive("GetUserName"));
    EXPECT_EQ("0", Drive("ConfigGetAccountId"));
    session->SetFacts({true, "player1", "Nick " + EMOJI, 4000000000u});
    EXPECT_EQ("Nick " + EMOJI, Drive("GetNickname"));
    EXPECT_EQ("player1", Drive("GetUserName"));
    EXPECT_EQ("4000000000", Drive("ConfigGetAccountId"));

    // A key that was never stored reads as false, and so does the empty key below.
    EXPECT_EQ("false", Drive("GetBoolByKey", "never-stored"));
    Engine::UserDefault::GetInstance().SetBoolForKey("push-on", true);
    EXPECT_EQ("true", Drive("GetBoolByKey", "push-on"));
    EXPECT_EQ("false", Drive("GetBoolByKey", ""));
}

TEST_F(JavaNativesTest, ConfigurationNativesWithoutTheirComponentsAnswerFallbacks)
{
    run.Finalize();
    for (const char* native : {"GetFacebookRegisterUrl", "GetFacebookApplicationId", "GetAPNUrl", "GetIpFromWebService",
                               "GetNickname", "GetUserName"})
        EXPECT_EQ("", Drive(native)) << native;
    EXPECT_EQ("0", Drive("GetSystemEnvironment"));
    EXPECT_EQ("0", Drive("ConfigGetAccountId"));
}

TEST_F(JavaNativesTest, ConfigurationNativesRaceNoMainThreadWrites)
{
    auto environment = TestSupport::Made<TestSupport::FakeEnvironment>(run, 4);
    auto session = TestSupport::Made<TestSupport::FakeSession>(run, 5);
    // Must stay above the start of the thread: a failed ASSERT returns at once, and destroying a
    // thread that was not joined ends the process.
    ASSERT_TRUE(environment && session);
    std::atomic<bool> done{false};
    // Reads without pause while the main thread replaces the same strings and settings. The
    // answers are not compared, as they change under the reads; the test is that both sides
    // survive.
    std::thread java([&] {
        while (!done) {
            Drive("GetNickname");
            Drive("GetPayDataUrl");
        }
    });
    for (int i = 0; i < 200; ++i) {
        session->SetFacts({true, "u" + std::to_string(i), "n" + std::to_string(i), std::uint32_t(i)});
        // Even rounds set "testing", odd ones "production", each with a new settings map, so name
        // and map both change during the reads.
        environment->Set(i % 2 ? "production" : "testing", {{"payDataUrl", "https://pay/" + std::to_string(i)}});
        run.Frame();
    }
    // Has to come before join, which would otherwise wait forever for the loop to end.
    done = true;
    java.join();
}

} // namespace
