/*
 * Connects the engine's application callbacks to the Tovera root. Launch prepares the view and
 * then starts the root with the game's component factory; background, foreground and resize events
 * are passed to the root's strategy through TellStrategy; destroying the delegate finalises the
 * root. Script errors raised on these paths are held back from the engine. The native entry
 * functions keep one delegate in a shared holder, and language detection refines the engine's
 * answer for Chinese.
 */
#include "Wistmoor/AppDelegate.h"

#include "Wistmoor/PlatformCompFactory.h"

#include "Tovera/core/Baal.h"
#include "Tovera/core/CoreStrategy.h"
#include "Tovera/cross/VibrateCross.h"

#include "Engine/Director.h"
#include "Engine/JavaBridge.h"
#include "Engine/PlatformLog.h"
#include "Engine/View.h"
#include "Nodrik/ExceptionCatcher.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace Wistmoor {

const char* const AppDelegate::WINDOW_TITLE = "Pelanbo";

namespace {

// Returns a reference so that creation and destruction act on the same pointer; the static is
// built on first use, whichever entry comes first.
std::unique_ptr<AppDelegate>& NativeEntryDelegate()
{
    static std::unique_ptr<AppDelegate> delegate;
    return delegate;
}

// Runs a framework notice when the root is up; a failing script handler is
// reported, never passed to the engine.
template <class Call>
void TellStrategy(Call call)
{
    Tovera::Baal* root = Tovera::Baal::GetInstance();
    if (!root || !root->IsInitialized()) {
        return;
    }
    // The local shared_ptr keeps the strategy alive until the call ends, even if a handler makes
    // the root drop it.
    if (std::shared_ptr<Tovera::CoreStrategy> strategy = root->GetCoreStrategy()) {
        Nodrik::ExceptionCatcher<void> tell([&] { call(*strategy); });
    }
}

} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    if (Tovera::Baal* root = Tovera::Baal::GetInstance()) {
        // Destructors are noexcept by default, so an exception leaving Finalize would terminate
        // the process.
        Nodrik::ExceptionCatcher<void> finalize([root] { root->Finalize(); });
    }
}

void AppDelegate::InitContextAttributes()
{
    Engine::ContextAttributes attributes;
    attributes.redBits = 8;
    attributes.greenBits = 8;
    attributes.blueBits = 8;
    attributes.alphaBits = 8;
    attributes.depthBits = 24;
    attributes.stencilBits = 8;
    attributes.multisamplingCount = 0;
    Engine::View::SetContextAttributes(attributes);
}

bool AppDelegate::OnLaunchFinished()
{
    Engine::Director& director = Engine::Director::GetInstance();
    // A view that is already set is kept; the calls below need one either way.
    if (!director.GetView()) {
        director.SetView(Engine::View::Create(WINDOW_TITLE));
    }
    director.SetAnimationInterval(FRAME_INTERVAL);
    director.GetView()->SetDesignResolutionSize(DESIGN_WIDTH, DESIGN_HEIGHT, Engine::ResolutionPolicy::ShowAll);

    Tovera::Baal* root = Tovera::Baal::GetInstance();
    auto factory = std::make_shared<PlatformCompFactory>();
    // An exception from the start is stopped here and launch still returns true. Until the root
    // reports itself initialised, TellStrategy drops its notices.
    Nodrik::ExceptionCatcher<void> start([&] { root->Initailize(factory); });
    return true;
}

void AppDelegate::OnEnterBackground()
{
    TellStrategy([](Tovera::CoreStrategy& strategy) { strategy.NotifyOnAppEnterBackground(); });
    // Kept outside TellStrategy so the loop stops even when the notice is dropped or a handler
    // fails.
    Engine::Director::GetInstance().StopAnimation();
}

void AppDelegate::OnEnterForeground()
{
    TellStrategy([](Tovera::CoreStrategy& strategy) { strategy.NotifyOnAppEnterForeground(); });
    Engine::Director::GetInstance().StartAnimation();
}

void AppDelegate::OnScreenSizeChanged(int width, int height)
{
    TellStrategy([=](Tovera::CoreStrategy& strategy) { strategy.NotifyOnAppScreenSizeChanged(width, height); });
}

Engine::LanguageType AppDelegate::GetCurrentLanguage()
{
    Engine::LanguageType answer = Engine::Application::GetCurrentLanguage();
    // Only Chinese needs refining, so other languages return without the Java call.
    if (answer != Engine::LanguageType::Chinese) {
        return answer;
    }
    std::string deviceLanguage = Engine::JavaBridge::CallStaticStringMethod(
        Tovera::VibrateCross::JAVA_CLASS, "GetDeviceLanguage", "()Ljava/lang/String;");
    return RefineLanguage(answer, deviceLanguage);
}

Engine::LanguageType AppDelegate::RefineLanguage(Engine::LanguageType engineAnswer, const std::string& deviceLanguage)
{
    if (engineAnswer != Engine::LanguageType::Chinese) {
        return engineAnswer;
    }
    std::string lowered = deviceLanguage;
    // The lambda takes unsigned char because std::tolower is undefined for negative values.
    // Lowering lets "zh-Hant-HK" match "hant" and "ZH_HT" match "ht".
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* mark : {"tw", "hant", "ht"}) {
        if (lowered.find(mark) != std::string::npos) {
            return Engine::LanguageType::TraditionalChinese;
        }
    }
    return engineAnswer;
}

void AppDelegate::CreateFromNativeEntry()
{
    Engine::PlatformLog::Write(Engine::PlatformLog::Priority::Debug, "main", "native entry: creating the app delegate");
    // A repeated call keeps the existing delegate and only logs.
    if (!NativeEntryDelegate()) {
        NativeEntryDelegate().reset(new AppDelegate());
    }
}

void AppDelegate::DestroyFromNativeEntry()
{
    // Runs the destructor, and so the root's Finalize; with no delegate held it does nothing.
    NativeEntryDelegate().reset();
}

} // namespace Wistmoor
