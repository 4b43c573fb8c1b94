#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

// Runs one step of whatever the test drives (a connection's MainProcess, an
// engine frame) until a condition holds or a generous deadline passes, with a
// short sleep between steps as the real owner would. Sanitizer builds are
// slow, so tests check outcomes here, never durations.
//
//   ASSERT_TRUE(TestSupport::StepUntil([&] { link.MainProcess(); },
//                                      [&] { return link.GetState() == S_READY; }));
constexpr int kStepLimitMs = 20000;

inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& condition,
                      int limitMs = kStepLimitMs, int pauseMs = 2)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return condition();
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// Steps for a while regardless, for checks that something does NOT happen.
inline void StepFor(const std::function<void()>& step, int ms, int pauseMs = 2)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

} // namespace TestSupport
