#pragma once

#include "Engine/Application.h"

#include <string>

namespace Wistmoor {

// The game's side of the engine: opens the view, sets the frame interval and
// the design resolution, and starts and ends the framework root.
//
//   Engine::NativeEntry::SetInitHook(&Wistmoor::AppDelegate::CreateFromNativeEntry);
//   Engine::NativeEntry::Start();
//   Engine::Application::GetInstance()->Run();
//   Wistmoor::AppDelegate::DestroyFromNativeEntry();
//
// Destroying the delegate finalises the root. Every callback keeps the
// framework's exceptions to itself, so none reaches the engine's loop.
class AppDelegate : public Engine::Application {
public:
    static const char* const WINDOW_TITLE; // "Pelanbo"
    static constexpr float DESIGN_WIDTH = 1136;
    static constexpr float DESIGN_HEIGHT = 640;
    static constexpr double FRAME_INTERVAL = 1.0 / 60;

    AppDelegate();
    ~AppDelegate() override;

    void InitContextAttributes() override;
    bool OnLaunchFinished() override;
    void OnEnterBackground() override;
    void OnEnterForeground() override;
    void OnScreenSizeChanged(int width, int height) override;
    Engine::LanguageType GetCurrentLanguage() override;

    // The answer for an engine answer and the device's language text: a
    // Chinese answer becomes traditional Chinese when the text names
    // Taiwan or the traditional script.
    static Engine::LanguageType RefineLanguage(Engine::LanguageType engineAnswer, const std::string& deviceLanguage);

    // What the phone's native start-up entry does: a log line and the
    // delegate. The host program calls these around its run.
    static void CreateFromNativeEntry();
    static void DestroyFromNativeEntry();
};

} // namespace Wistmoor
