#include "support/FrameworkRun.h"

#include "Tovera/core/Baal.h"
#include "Tovera/core/CoreStrategy.h"
#include "Tovera/core/ModuleMgr.h"

#include "Engine/Director.h"
#include "Engine/EngineCaches.h"
#include "Engine/Event.h"
#include "LuaBind/LuaException.h"

#include <gtest/gtest.h>

#include <map>

using namespace TestSupport;

namespace {

typedef std::vector<std::string> Lines;
typedef std::map<int, Lines> LinesByFrame;

// The real framework on the "startup" scripts: scene 1 lists components
// 11, 13 and modules 1, 2; scene 2 lists components 13, 16 and modules 2, 3.
class SceneChangeTest : public ::testing::Test {
protected:
    SceneChangeTest() : run("startup")
    {
        Kind<RecordingComp>(11);
        Kind<RecordingComp>(13);
        Kind<NotifyComp>(16);
    }

    template <class T>
    void Kind(int id)
    {
        auto log = run.log;
        run.factory->kinds[id] = RecordingFactory::Kind{2, [log](int made) { return std::make_shared<T>(made, log); }};
    }

    // Runs frames first..last and gives what each frame logged (frames that
    // logged nothing are left out).
    LinesByFrame Record(int first, int last)
    {
        LinesByFrame byFrame;
        for (int frame = first; frame <= last; ++frame) {
            run.log->Clear();
            run.Frame();
            if (!run.log->lines.empty()) {
                byFrame[frame] = run.log->lines;
            }
        }
        return byFrame;
    }

    // Starts the framework and runs the first scene up to its last module's entry.
    void UpToFirstScene()
    {
        run.Start();
        ASSERT_TRUE(run.FramesUntil("lua enter module 2 A"));
        ASSERT_TRUE(RunsIdle());
    }

    bool RunsIdle()
    {
        for (int i = 0; i < 3 && Core()->GetState() != Tovera::CoreStrategy::STRATEGY_IDLE; ++i) {
            run.Frame();
        }
        return Core()->GetState() == Tovera::CoreStrategy::STRATEGY_IDLE;
    }

    std::shared_ptr<Tovera::CoreStrategy> Core() { return Tovera::Baal::GetInstance()->GetCoreStrategy(); }
    std::shared_ptr<Tovera::ModuleMgr> Modules() { return Tovera::Baal::GetInstance()->GetModuleMgr(); }

    FrameworkRun run;
};

TEST_F(SceneChangeTest, StartUpRunsTheScriptsInTheFirstFrameAndEntersTheFirstScene)
{
    // Settings that are there at once, so that frames count from start-up.
    Kind<RecordingComp>(4);
    run.Start();
    // Frame 1: the start-up components start, all but the patches, which
    // wait for the databases (17) to have started; frame 2: the patches start,
    // the strategy sees them all started and runs PreLoad.lua and main.lua;
    // main asks for scene 1. One strategy state per frame after that.
    LinesByFrame expected = {
        {1, {"start 4", "lua 4"}},
        {2, {"lua preload", "lua main"}},
        {9, {"start 11", "lua 11", "start 13", "lua 13"}},
        {11, {"lua start module 1 A"}},
        {12, {"lua start module 2 A"}},
        {13, {"enter 4", "enter 11", "enter 13"}},
        {15, {"lua enter module 1 A"}},
        {16, {"lua enter module 2 A"}},
    };
    EXPECT_EQ(Record(1, 20), expected);
    EXPECT_EQ(Core()->GetCurrentSceneId(), 1);
    EXPECT_EQ(Core()->GetState(), Tovera::CoreStrategy::STRATEGY_IDLE);
    auto* scene = Engine::Director::GetInstance().GetRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Engine::EngineCaches::GetPurgeCount(Engine::EngineCaches::Kind::Textures), 1u);
    // The first change sends no scene notices.
    EXPECT_TRUE(run.log->With("scene-").empty());
}

TEST_F(SceneChangeTest, ChangeFromOneSceneToTheNextFrameByFrame)
{
    UpToFirstScene();
    Engine::Scene* engineScene = Engine::Director::GetInstance().GetRunningScene();
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(2, {tag = 'B'})"));
    // Stop module 1, then component 11; the notices of the start (13 twice,
    // both old modules); the engine scene is reused; start 16, then module 3;
    // the notices of the completion (13 twice, module 2); enter 16, then 3.
    LinesByFrame expected = {
        {2, {"lua ready? 1", "lua stop module 1"}},
        {4,
         {"stop 11", "scene-start 13 1 2", "scene-start 13 1 2", "lua module scene-start 1 1 2",
          "lua module scene-start 2 1 2"}},
        {9, {"start 16", "lua 16"}},
        {11, {"lua start module 3 B"}},
        {12, {"scene-complete 13 2", "scene-complete 13 2", "lua module scene-complete 2 2"}},
        {13, {"enter 16"}},
        {15, {"lua enter module 3 B"}},
    };
    EXPECT_EQ(Record(1, 20), expected);
    EXPECT_EQ(Core()->GetCurrentSceneId(), 2);
    EXPECT_EQ(Engine::Director::GetInstance().GetRunningScene(), engineScene);
    EXPECT_EQ(Engine::EngineCaches::GetPurgeCount(Engine::EngineCaches::Kind::Textures), 2u);
}

TEST_F(SceneChangeTest, OfTwoRequestsDuringAChangeOnlyTheLaterRunsAfterIt)
{
    UpToFirstScene();
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(2, {tag = 'B'})"));
    run.Frames(3);
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(7, {tag = 'C'})"));
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(1, {tag = 'D'})"));
    ASSERT_TRUE(run.FramesUntil("lua enter module 3 B"));
    ASSERT_TRUE(run.FramesUntil("lua enter module 1 D"));
    EXPECT_EQ(Core()->GetCurrentSceneId(), 1);
    EXPECT_TRUE(run.log->With("lua start module 2 C").empty());
    EXPECT_EQ(run.log->With("lua start module 1"), (Lines{"lua start module 1 A", "lua start module 1 D"}));
}

TEST_F(SceneChangeTest, ChangeToSceneZeroWhileIdleStopsEverythingOfTheScene)
{
    UpToFirstScene();
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(0, {})"));
    run.Frames(20);
    EXPECT_EQ(run.log->With("stop"), (Lines{"stop 11", "stop 13"}));
    EXPECT_EQ(run.log->With("lua stop module"), (Lines{"lua stop module 1", "lua stop module 2"}));
    EXPECT_EQ(Core()->GetCurrentSceneId(), 0);
    EXPECT_EQ(Core()->GetState(), Tovera::CoreStrategy::STRATEGY_IDLE);
}

TEST_F(SceneChangeTest, ModuleStopAnswers)
{
    UpToFirstScene();
    struct Case {
        const char* answer;   // IsReadyToStop's answer for module 1
        Lines stoppedInFrame; // what the first stop frame stops
        bool allStopped;
    } cases[] = {
        {"{false, true}", {"lua stop module 2"}, false}, // skip 1, look at 2
        {"{false, false}", {}, false},                   // stop looking this frame
        {"{false}", {}, false},
        {"'not a table'", {}, false},
        {"{1}", {"lua stop module 1", "lua stop module 2"}, true}, // any true value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(run.Lua(std::string("StopAnswers[1] = ") + c.answer));
        Modules()->RemoveModule(1);
        Modules()->RemoveModule(2);
        run.log->Clear();
        run.Frame();
        EXPECT_EQ(run.log->With("lua stop"), c.stoppedInFrame);
        EXPECT_EQ(Modules()->IsAllStopped(), c.allStopped);
        // Put both modules back for the next case.
        ASSERT_TRUE(run.Lua("StopAnswers[1] = nil"));
        run.Frame();
        EXPECT_TRUE(Modules()->IsAllStopped());
        Modules()->AddModule(1);
        Modules()->AddModule(2);
        run.Frames(4);
    }
}

TEST_F(SceneChangeTest, FailingStartModuleIsReportedAndRetriedNextFrame)
{
    Kind<RecordingComp>(4); // settings at once, so that frames count from start-up
    run.Start();
    run.Frames(2);
    ASSERT_TRUE(run.Lua("FailStart[1] = 2"));
    run.TakeTrace();
    // Module 1 would start in frame 11; it fails there and in frame 12, then
    // starts in frame 13, and module 2 follows in the next frame.
    LinesByFrame starts;
    for (int frame = 3; frame <= 15; ++frame) {
        run.log->Clear();
        run.Frame();
        Lines started = run.log->With("lua start module");
        if (!started.empty()) {
            starts[frame] = started;
        }
    }
    EXPECT_EQ(starts, (LinesByFrame{{13, {"lua start module 1 A"}}, {14, {"lua start module 2 A"}}}));
    int reports = 0;
    for (const std::string& line : run.TakeTrace()) {
        reports += line.find("WARNING: ModuleMgr::StartModule - ") == 0 ? 1 : 0;
    }
    EXPECT_EQ(reports, 2);
}

TEST_F(SceneChangeTest, PlatformEventsReachLuaFirstThenEnteredComponents)
{
    UpToFirstScene();
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(2, {tag = 'B'})"));
    ASSERT_TRUE(run.FramesUntil("lua enter module 3 B"));
    run.log->Clear();
    Engine::EventKeyboard released(Engine::KeyCode::Back, false);
    Engine::Director::GetInstance().GetEventDispatcher().DispatchEvent(released);
    Core()->NotifyOnAppEnterBackground();
    Core()->NotifyOnAppEnterForeground();
    EXPECT_EQ(run.log->lines,
              (Lines{"lua back", "back 16", "lua background", "background 16", "lua foreground", "foreground 16"}));
}

TEST_F(SceneChangeTest, NotificationsBeforeTheTableIsRegisteredAreDropped)
{
    run.Start();
    Modules()->NotifyOnBackClick();
    Modules()->AddModule(5);
    Modules()->RemoveModule(1);
    ASSERT_TRUE(run.FramesUntil("lua enter module 2 A"));
    run.Frames(5);
    EXPECT_TRUE(run.log->With("lua back").empty());
    EXPECT_TRUE(run.log->With("lua start module 5").empty());
}

TEST_F(SceneChangeTest, NotificationErrorsReachTheCallerExceptScreenSize)
{
    UpToFirstScene();
    ASSERT_TRUE(run.Lua("Callbacks.NotifyOnBackClick = nil"));
    EXPECT_THROW(Modules()->NotifyOnBackClick(), LuaBind::LuaException);
    ASSERT_TRUE(run.Lua("Callbacks.NotifyOnAppEnterBackground = function() error('bad handler') end"));
    EXPECT_THROW(Modules()->NotifyOnAppEnterBackground(), LuaBind::LuaException);
    // The table has no screen-size entry: nothing happens.
    EXPECT_NO_THROW(Modules()->NotifyOnAppScreenSizeChanged(800, 600));
    ASSERT_TRUE(run.Lua("function Callbacks:NotifyOnAppScreenSizeChanged(w, h) TestLog('size ' .. w .. 'x' .. h) end"));
    Modules()->NotifyOnAppScreenSizeChanged(800, 600);
    EXPECT_EQ(run.log->With("lua size"), (Lines{"lua size 800x600"}));
}

TEST_F(SceneChangeTest, SceneListsMustHoldNumbers)
{
    UpToFirstScene();
    EXPECT_FALSE(run.Lua("Tovera.GetCore():AddSceneModules(7, {1, 'x'}, {})"));
    EXPECT_TRUE(run.Lua("Tovera.GetCore():AddSceneModules(7, {1, 2}, {})"));
}

TEST_F(SceneChangeTest, ShutdownStopsComponentsBeforeReleasingThem)
{
    UpToFirstScene();
    std::weak_ptr<RecordingComp> eleven = run.factory->made[11];
    run.factory->made.clear();
    run.log->Clear();
    run.Finalize();
    EXPECT_EQ(run.log->lines, (Lines{"stop 13", "stop 11"}));
    EXPECT_TRUE(eleven.expired());
    Tovera::Baal* root = Tovera::Baal::GetInstance();
    EXPECT_FALSE(root->IsInitialized());
    EXPECT_EQ(root->GetCompMgr(), nullptr);
    EXPECT_EQ(root->GetModuleMgr(), nullptr);
    EXPECT_EQ(root->GetCoreStrategy(), nullptr);
    EXPECT_EQ(root->GetProcessor(), nullptr);
    // Frames after the shutdown reach nothing of the framework.
    run.Frames(2);
    EXPECT_EQ(run.log->lines, (Lines{"stop 13", "stop 11"}));
}

} // namespace
