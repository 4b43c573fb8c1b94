#pragma once

#include <functional>

namespace Engine {

// The native start-up entry. On the phone the Java side calls into the
// native library once at start; the app supplies what happens then (usually:
// a log line and the creation of its Application). The host program plays
// the Java side and calls Start().
//
//   Engine::NativeEntry::SetInitHook([] { static AppDelegate app; });
//   Engine::NativeEntry::Start();
//   return Engine::Application::GetInstance()->Run();
class NativeEntry {
public:
    using InitHook = std::function<void()>;

    static void SetInitHook(InitHook hook);
    // Runs the hook once per process; later calls do nothing. Answers false
    // when no hook is set.
    static bool Start();
    static bool IsStarted();

    NativeEntry() = delete;
};

} // namespace Engine
