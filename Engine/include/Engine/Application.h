#pragma once

#include <functional>
#include <string>

#include "Nodrik/ThreadChecker.h"

namespace Engine {

// When the engine's frame loop ends besides Director::End(): after a number of
// frames or of seconds (0: no limit). Paced frames keep the director's frame
// interval and measure their time step; unpaced ones run back to back, each
// with the frame interval as its time step (for tests and tools).
struct FrameLoopLimits {
    unsigned long frames = 0;
    double seconds = 0;
    bool paced = true;
    // Called before each turn of the loop, also while the frames are stopped
    // (the host plays the phone's activity there: back from the background).
    std::function<void()> eachTurn;
};

// The engine's language numbers; the app maps them to its own locale codes.
enum class LanguageType : int {
    English = 0,
    Chinese = 1, // simplified script unless the app refines it
    TraditionalChinese = 2,
    Japanese = 3,
    Korean = 4,
    Other = 99,
};

// The app's side of the engine: the engine calls these as the process lives.
// Exactly one application exists at a time; its constructor makes it the
// instance and its destructor clears that.
//
//   class AppDelegate : public Engine::Application {
//       bool OnLaunchFinished() override { ... return true; }
//       void OnEnterBackground() override { Director::GetInstance().StopAnimation(); }
//       void OnEnterForeground() override { Director::GetInstance().StartAnimation(); }
//   };
//
// The host program plays the phone: it calls Run(), or Launch() and then the
// director's frames, and calls the callbacks below when the platform would.
// Main thread only.
class Application {
public:
    static Application* GetInstance();

    virtual ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Asked before the view exists; an app that wants other drawing context
    // attributes sets them here (View::SetContextAttributes).
    virtual void InitContextAttributes() {}
    // Once, when the engine is up. Answer false to end the program.
    virtual bool OnLaunchFinished() = 0;
    virtual void OnEnterBackground() = 0;
    virtual void OnEnterForeground() = 0;
    virtual void OnScreenSizeChanged(int width, int height);
    // The engine's answer is the system language that the host set.
    virtual LanguageType GetCurrentLanguage();

    // The device's language as the engine sees it (English until set).
    static void SetSystemLanguage(LanguageType language);
    static LanguageType GetSystemLanguage();

    // Opens the address in the device's browser. Headless, the address is
    // only recorded; an empty one opens nothing and answers false.
    bool OpenURL(const std::string& url);
    const std::string& GetLastOpenedURL() const { return m_lastOpenedURL; }

    // InitContextAttributes() then OnLaunchFinished(); later calls answer
    // the first result without calling again.
    bool Launch();
    // Launch(), then the engine's frame loop: frames at the director's frame
    // interval until Director::End() or a limit; answers 0, or 1 when the
    // launch failed.
    int Run(const FrameLoopLimits& limits = FrameLoopLimits());

protected:
    Application();

private:
    Nodrik::ThreadChecker m_threadChecker;
    bool m_launched = false;
    bool m_launchResult = false;
    std::string m_lastOpenedURL;
};

} // namespace Engine
