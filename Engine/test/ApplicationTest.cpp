#include "Engine/Application.h"
#include "Engine/Director.h"
#include "Engine/NativeEntry.h"
#include "Engine/PlatformLog.h"
#include "Engine/Ref.h"
#include "Engine/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// An app that does what a game's delegate does at launch, and writes the
// engine's calls into a log.
class TestApp : public Application {
public:
    std::vector<std::string> log;
    bool launchResult = true;

    void InitContextAttributes() override
    {
        log.push_back("attributes");
        ContextAttributes attributes;
        attributes.depthBits = 16;
        View::SetContextAttributes(attributes);
    }
    bool OnLaunchFinished() override
    {
        log.push_back("launched");
        Director& director = Director::GetInstance();
        if (!director.GetView()) director.SetView(View::Create("Title"));
        director.GetView()->SetDesignResolutionSize(1136, 640, ResolutionPolicy::ShowAll);
        director.SetAnimationInterval(1.0 / 60);
        return launchResult;
    }
    void OnEnterBackground() override { log.push_back("background"); }
    void OnEnterForeground() override { log.push_back("foreground"); }
};

class Target : public Ref {
public:
    Target() = default;
};

struct ApplicationTest : ::testing::Test {
    ApplicationTest() { Director::GetInstance().Reset(); }
    ~ApplicationTest() override
    {
        Director::GetInstance().Reset();
        View::SetContextAttributes(ContextAttributes());
        Application::SetSystemLanguage(LanguageType::English);
    }
};

TEST_F(ApplicationTest, LaunchAsksForAttributesThenLaunchesOnce)
{
    TestApp app;
    EXPECT_EQ(&app, Application::GetInstance());

    EXPECT_TRUE(app.Launch());
    EXPECT_TRUE(app.Launch());

    EXPECT_EQ((std::vector<std::string>{"attributes", "launched"}), app.log);
    auto view = Director::GetInstance().GetView();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("Title", view->GetTitle());
    EXPECT_EQ(16, view->GetContextAttributes().depthBits);
    EXPECT_EQ(8, view->GetContextAttributes().stencilBits);
    EXPECT_EQ((Size{1136, 640}), view->GetDesignResolutionSize());
    EXPECT_EQ(ResolutionPolicy::ShowAll, view->GetResolutionPolicy());
}

TEST_F(ApplicationTest, InstanceGoesWithTheApplication)
{
    {
        TestApp app;
        EXPECT_EQ(&app, Application::GetInstance());
    }
    EXPECT_EQ(nullptr, Application::GetInstance());
}

TEST_F(ApplicationTest, FailedLaunchEndsRunAtOnce)
{
    TestApp app;
    app.launchResult = false;
    EXPECT_EQ(1, app.Run());
    EXPECT_EQ(0u, Director::GetInstance().GetFrameCount());
}

TEST_F(ApplicationTest, RunStepsFramesUntilTheDirectorIsAskedToEnd)
{
    TestApp app;
    Target* target = new Target();
    int frames = 0;
    Director::GetInstance().GetScheduler().Schedule(
        [&](float dt) {
            EXPECT_GT(dt, 0.0f);
            if (++frames == 3) Director::GetInstance().End();
        },
        target, 0.0f, false, "count");
    target->Release();

    EXPECT_EQ(0, app.Run());
    EXPECT_EQ(3, frames);
}

TEST_F(ApplicationTest, RunEndsAtItsFrameLimitUnpacedFramesStepByTheInterval)
{
    TestApp app;
    Target* target = new Target();
    std::vector<float> steps;
    ASSERT_TRUE(app.Launch()); // the app sets its own interval there
    Director::GetInstance().SetAnimationInterval(0.25);
    Director::GetInstance().GetScheduler().Schedule([&](float dt) { steps.push_back(dt); }, target, 0.0f, false,
                                                    "count");
    target->Release();

    FrameLoopLimits limits;
    limits.frames = 4;
    limits.paced = false;
    EXPECT_EQ(0, app.Run(limits));
    EXPECT_EQ((std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}), steps);

    // A time limit ends a loop that would otherwise run on.
    limits.frames = 0;
    limits.seconds = 0.05;
    Director::GetInstance().SetAnimationInterval(0.01);
    EXPECT_EQ(0, app.Run(limits));
    EXPECT_GT(steps.size(), 4u);
}

// The loop's own hook runs on every turn, also while the frames are stopped,
// so that the host can bring a stopped app back; it may end the loop too.
TEST_F(ApplicationTest, EachTurnRunsWhileTheFramesAreStopped)
{
    TestApp app;
    Target* target = new Target();
    int frames = 0;
    ASSERT_TRUE(app.Launch());
    Director::GetInstance().SetAnimationInterval(0.001);
    Director::GetInstance().GetScheduler().Schedule(
        [&](float) {
            if (++frames == 2) Director::GetInstance().StopAnimation();
        },
        target, 0.0f, false, "count");
    target->Release();

    int turns = 0;
    int stoppedTurns = 0;
    FrameLoopLimits limits;
    limits.eachTurn = [&] {
        ++turns;
        if (!Director::GetInstance().IsAnimating() && ++stoppedTurns == 5) Director::GetInstance().StartAnimation();
        if (frames == 4) Director::GetInstance().End();
    };
    EXPECT_EQ(0, app.Run(limits));
    EXPECT_EQ(4, frames) << "two frames, five stopped turns, two frames more";
    EXPECT_EQ(5, stoppedTurns);
    EXPECT_EQ(4 + 5, turns);
}

TEST_F(ApplicationTest, CurrentLanguageIsTheSystemLanguage)
{
    TestApp app;
    EXPECT_EQ(LanguageType::English, app.GetCurrentLanguage());
    Application::SetSystemLanguage(LanguageType::Chinese);
    EXPECT_EQ(1, static_cast<int>(app.GetCurrentLanguage()));
    EXPECT_EQ(2, static_cast<int>(LanguageType::TraditionalChinese));
}

TEST_F(ApplicationTest, ViewKeepsItsSettingsForBadSizes)
{
    auto view = View::Create("v");
    view->SetDesignResolutionSize(1136, 640, ResolutionPolicy::ShowAll);
    view->SetDesignResolutionSize(0, 640, ResolutionPolicy::NoBorder);
    view->SetFrameSize(-1, 10);
    EXPECT_EQ((Size{1136, 640}), view->GetDesignResolutionSize());
    EXPECT_EQ(ResolutionPolicy::ShowAll, view->GetResolutionPolicy());
    EXPECT_EQ((Size{1136, 640}), view->GetFrameSize());
}

// One process, one start: the hook runs at the first Start() only.
TEST(NativeEntry, RunsTheAppsHookOnceAndTheHookMayLog)
{
    std::vector<std::string> lines;
    PlatformLog::SetSink([&](PlatformLog::Priority priority, const std::string& tag, const std::string& text) {
        lines.push_back(std::to_string(static_cast<int>(priority)) + " " + tag + " " + text);
    });
    EXPECT_FALSE(NativeEntry::Start()) << "no hook yet";
    EXPECT_FALSE(NativeEntry::IsStarted());

    static std::unique_ptr<TestApp> app;
    int runs = 0;
    NativeEntry::SetInitHook([&] {
        ++runs;
        PlatformLog::Write(PlatformLog::Priority::Debug, "main", "native start");
        app = std::make_unique<TestApp>();
    });
    EXPECT_TRUE(NativeEntry::Start());
    EXPECT_TRUE(NativeEntry::Start());

    EXPECT_EQ(1, runs);
    EXPECT_TRUE(NativeEntry::IsStarted());
    EXPECT_EQ(app.get(), Application::GetInstance());
    EXPECT_EQ((std::vector<std::string>{"3 main native start"}), lines);
    app.reset();
    NativeEntry::SetInitHook(nullptr);
    PlatformLog::SetSink(nullptr);
}

} // namespace
