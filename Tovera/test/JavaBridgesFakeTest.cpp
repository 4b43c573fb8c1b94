// The bridges over the engine's fake Java side, for unit tests without a VM.
#include <gtest/gtest.h>

#include <set>

#include "Engine/JavaBridge.h"
#include "Tovera/core/Baal.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/PictureCross.h"

using namespace Tovera;

namespace {

class JavaBridgesFakeTest : public ::testing::Test {
protected:
    // The fake notes the method name and the integer field of each argument. It captures this
    // fixture, so the destructor has to remove it.
    JavaBridgesFakeTest()
    {
        Engine::JavaBridge::SetFake([this](const Engine::JavaCall& call) {
            std::string line = call.methodName;
            for (const Engine::JavaArgument& argument : call.arguments) line += " " + std::to_string(argument.integer);
            calls.push_back(line);
            Engine::JavaAnswer answer;
            answer.found = !missing.count(call.methodName);
            return answer;
        });
    }
    ~JavaBridgesFakeTest() override
    {
        Engine::JavaBridge::SetFake(nullptr);
        // The waiting callbacks are static as well and may refer to a test's locals, so they are
        // cleared with the fake.
        PictureCross::ClearCallbacks();
        FacebookCross::ClearCallbacks();
    }

    std::vector<std::string> calls;
    // Methods named here are answered as not found; while it is empty, every call succeeds.
    std::set<std::string> missing;
};

TEST_F(JavaBridgesFakeTest, TheRootsVibrationAndThePickersCallTheFake)
{
    Baal::GetInstance()->Vibrate(250);
    std::string got;
    PictureCross::PickAndClipImage(150, 150,
                                   [&](bool ok, const std::string& path) { got = std::to_string(ok) + path; });
    // Plays the part of the Java side's answer. The first delivery uses up the callback, so the
    // second finds none and got keeps "1/p.png", where the 1 stands for true.
    PictureCross::DeliverClipResult(true, "/p.png");
    PictureCross::DeliverClipResult(false, ""); // answered already
    EXPECT_EQ((std::vector<std::string>{"vibrate 250", "PickAndClipImage 150 150"}), calls);
    EXPECT_EQ("1/p.png", got);
}

TEST_F(JavaBridgesFakeTest, FacebookLoginReportsAMissingJavaMethod)
{
    missing.insert("startFacebookLogin");
    // The result follows whether the Java method was found. A missing state method likewise gives
    // LOGIN_STATE_UNKNOWN.
    EXPECT_FALSE(FacebookCross::startLogin({}, {}, {}));
    missing.clear();
    EXPECT_TRUE(FacebookCross::startLogin({}, {}, {}));
    missing.insert("getFacebookLoginState");
    EXPECT_EQ(FacebookCross::LOGIN_STATE_UNKNOWN, FacebookCross::getLoginState());
}

} // namespace
