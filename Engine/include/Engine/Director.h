#pragma once

#include "Engine/EventDispatcher.h"
#include "Engine/Scheduler.h"
#include "Engine/View.h"

#include "Nodrik/ThreadChecker.h"

#include <chrono>
#include <memory>

namespace Engine {

class Scene;

// The frame loop. Headless, a frame is one call: tests call StepFrame(dt);
// the host program calls MainLoop() at the frame interval (Application::Run
// does that).
//
//   Director& director = Director::GetInstance();
//   director.SetAnimationInterval(1.0 / 60);
//   director.RunWithScene(scene);
//   director.StepFrame(1.0f / 60);   // scene enters here
//
// A frame: the scheduler's update (main-thread functions first), then the
// switch to a scene set since the last frame (old scene exits, new one
// enters), then the release pool is cleared. So a scene set inside a callback
// enters after that callback has returned, never inside it. A stopped loop
// runs no frames at all. Main thread only (checked in checking builds: the
// first frame or scene call binds it; Reset() unbinds).
class Director {
public:
    static Director& GetInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    void SetView(std::shared_ptr<View> view);
    std::shared_ptr<View> GetView() const { return m_view; }

    // Seconds between frames; 1/60 until set.
    void SetAnimationInterval(double seconds);
    double GetAnimationInterval() const { return m_animationInterval; }

    void StopAnimation();
    void StartAnimation();
    bool IsAnimating() const { return m_animating; }

    // The scene on show; null before the first scene has entered.
    Scene* GetRunningScene() const { return m_runningScene; }
    // Both set the scene that enters at the next frame, replacing one set
    // earlier that has not entered yet. Null is ignored.
    void RunWithScene(Scene* scene);
    void ReplaceScene(Scene* scene);

    // One frame with the given delta time; nothing when stopped.
    void StepFrame(float dt);
    // One frame with the time measured since the last one.
    void MainLoop();
    unsigned long GetFrameCount() const { return m_frameCount; }

    // Lets go of every cache the renderer and the file look-ups keep
    // (EngineCaches and FileUtils::PurgeCachedEntries), as on low memory.
    void PurgeCachedData();

    Scheduler& GetScheduler() { return m_scheduler; }
    EventDispatcher& GetEventDispatcher() { return m_eventDispatcher; }

    // Asks the host's loop to end after the current frame.
    void End() { m_ending = true; }
    bool IsEnding() const { return m_ending; }

    // Back to the state of a fresh process: the running and next scenes exit
    // and go, every callback and listener is dropped, the release pool is
    // cleared and the settings return to their defaults. For shutdown and
    // tests.
    void Reset();

private:
    Director() = default;
    ~Director();

    void SwitchToNextScene();

    std::shared_ptr<View> m_view;
    double m_animationInterval = 1.0 / 60;
    bool m_animating = true;
    bool m_ending = false;
    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    unsigned long m_frameCount = 0;
    bool m_haveLastFrame = false;
    std::chrono::steady_clock::time_point m_lastFrame;
    Scheduler m_scheduler;
    EventDispatcher m_eventDispatcher;
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Engine
