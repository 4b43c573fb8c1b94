/*
 * Checks the app delegate and its component factory, first as plain calls and then by running the
 * sample app on a fresh engine. The SampleAppRun fixture builds the engine, points the settings at
 * a refusing server, and leaves it to each test to call Launch or not. Tests then step frames by
 * hand and look at the director, the root and the Lua engine, which are process-wide, so the
 * fixture tears everything down after each test.
 */
#include "Wistmoor/AppDelegate.h"
#include "Wistmoor/PlatformCompFactory.h"

#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/CoreStrategy.h"

#include "Engine/Director.h"
#include "Engine/LuaEngine.h"
#include "Engine/View.h"
#include "LuaBind/LuaBind.h"
#include "TestSupport/FreshEngine.h"

#include "support/RefusingSettings.h"

#include <gtest/gtest.h>

#include <memory>

using Engine::LanguageType;
using Wistmoor::AppDelegate;

namespace {

using TestSupport::PointSettingsAtARefusingServer;
using TestSupport::StepUntilSettingsLoaded;

TEST(AppDelegateTest, ChineseIsRefinedByTheDeviceLanguage)
{
    // The English row proves that the device's text is ignored unless the engine said Chinese. The
    // mixed-case rows cover the lowering step and the different marks.
    struct Case {
        LanguageType engine;
        const char* device;
        LanguageType expected;
    } cases[] = {
        {LanguageType::Chinese, "zh-TW", LanguageType::TraditionalChinese},
        {LanguageType::Chinese, "zh-Hant-HK", LanguageType::TraditionalChinese},
        {LanguageType::Chinese, "ZH_HT", LanguageType::TraditionalChinese},
        {LanguageType::Chinese, "zh-CN", LanguageType::Chinese},
        {LanguageType::Chinese, "", LanguageType::Chinese},
        {LanguageType::English, "zh-TW", LanguageType::English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDelegate::RefineLanguage(c.engine, c.device), c.expected) << c.device;
    }
}

TEST(AppDelegateTest, FactoryLeavesUnknownGameIdsToTheBuiltInTable)
{
    Wistmoor::PlatformCompFactory factory;
    // CreateCompById knows only the game's own ids, so 77 falls to its default case and comes back
    // without a component.
    EXPECT_EQ(factory.CreateCompById(77).comp, nullptr);
    EXPECT_NE(factory.GetCompById(Tovera::COMP_ID_TASK_QUEUE).comp, nullptr);
    // CreateCompById labels its results as scene components, so the system category shows that
    // this answer came from the built-in table.
    EXPECT_EQ(factory.GetCompById(Tovera::COMP_ID_TASK_QUEUE).category, Tovera::COMP_CATEGORY_SYSTEM);
    // Ids neither table knows answer none, so the manager skips them.
    EXPECT_EQ(factory.GetCompById(42).comp, nullptr);
    EXPECT_NE(factory.GetCompById(Tovera::COMP_ID_DEPOSIT).comp, nullptr);
}

// The delegate on the sample app, as the host program runs it.
class SampleAppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.reset(new TestSupport::FreshEngine(ORVANTIX_SAMPLE_APP));
        // Needs the engine's writable path, so it follows the engine's creation, and it must
        // precede Launch, which waits for the settings to load.
        PointSettingsAtARefusingServer(engine->Writable());
    }

    void TearDown() override
    {
        // The delegate goes first because its destructor finalises the root, which still needs the
        // engine.
        app.reset();
        engine.reset();
    }

    void Launch()
    {
        app.reset(new AppDelegate());
        ASSERT_TRUE(app->Launch());
        ASSERT_TRUE(StepUntilSettingsLoaded());
        // Registered after launch because the Lua state has to exist by then; it gives the
        // sample's script a way to end the director.
        LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState()).AddFunction("HostQuit", [] {
            Engine::Director::GetInstance().End();
        });
    }

    std::unique_ptr<TestSupport::FreshEngine> engine;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(SampleAppRun, LaunchOpensTheViewAndStartsTheRoot)
{
    Launch();
    Engine::Director& director = Engine::Director::GetInstance();
    ASSERT_NE(director.GetView(), nullptr);
    EXPECT_EQ(director.GetView()->GetTitle(), "Pelanbo");
    EXPECT_EQ(director.GetView()->GetDesignResolutionSize(), (Engine::Size{1136, 640}));
    EXPECT_EQ(director.GetView()->GetResolutionPolicy(), Engine::ResolutionPolicy::ShowAll);
    // Depth and stencil bits come from InitContextAttributes, so these checks show that its values
    // reached the created view.
    EXPECT_EQ(director.GetView()->GetContextAttributes().depthBits, 24);
    EXPECT_EQ(director.GetView()->GetContextAttributes().stencilBits, 8);
    EXPECT_DOUBLE_EQ(director.GetAnimationInterval(), 1.0 / 60);
    EXPECT_TRUE(Tovera::Baal::GetInstance()->IsInitialized());
}

TEST_F(SampleAppRun, SampleGoesThroughBothScenesAndAsksToQuit)
{
    Launch();
    Engine::Director& director = Engine::Director::GetInstance();
    // The cap of 300 frames, five seconds at 1/60, makes a sample that never quits fail the checks
    // below instead of hanging the run.
    for (int frame = 0; frame < 300 && !director.IsEnding(); ++frame) {
        director.StepFrame(1.0f / 60);
    }
    EXPECT_TRUE(director.IsEnding());
    EXPECT_EQ(Tovera::Baal::GetInstance()->GetCoreStrategy()->GetCurrentSceneId(), 2);
}

TEST_F(SampleAppRun, BackgroundBeforeTheRootIsUpOnlyStopsTheLoop)
{
    Engine::Director& director = Engine::Director::GetInstance();
    // Before the root is up: only the loop stops.
    AppDelegate early;
    early.OnEnterBackground();
    EXPECT_FALSE(director.IsAnimating());
    early.OnEnterForeground();
    EXPECT_TRUE(director.IsAnimating());
}

TEST_F(SampleAppRun, ScriptErrorsInEngineCallbacksDoNotEscape)
{
    Launch();
    Engine::Director& director = Engine::Director::GetInstance();
    for (int frame = 0; frame < 40; ++frame) {
        director.StepFrame(1.0f / 60);
    }
    // The sample's handlers all log through SampleLog: make them raise.
    ASSERT_EQ(Engine::LuaEngine::GetInstance()->ExecuteString("function SampleLog() error('broken log') end"), 0);
    EXPECT_NO_THROW(app->OnEnterBackground());
    // The loop has stopped although the handler raised an error, so the notice and the stop are
    // independent.
    EXPECT_FALSE(director.IsAnimating());
    EXPECT_NO_THROW(app->OnEnterForeground());
    EXPECT_TRUE(director.IsAnimating());
    EXPECT_NO_THROW(app->OnScreenSizeChanged(1280, 720));
}

TEST_F(SampleAppRun, DestroyingTheDelegateFinalisesTheRoot)
{
    Launch();
    Engine::Director::GetInstance().StepFrame(1.0f / 60);
    // Destroys the delegate early; the reset in TearDown then finds a null pointer and does
    // nothing.
    app.reset();
    // The root object still answers after Finalize; its initialised state, component manager and
    // Lua engine are what go away.
    EXPECT_FALSE(Tovera::Baal::GetInstance()->IsInitialized());
    EXPECT_EQ(Tovera::Baal::GetInstance()->GetCompMgr(), nullptr);
    EXPECT_FALSE(Engine::LuaEngine::HasInstance());
}

} // namespace
