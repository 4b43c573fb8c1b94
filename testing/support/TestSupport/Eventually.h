#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

// Polls a condition until it holds or a generous time-out passes; tests of
// threads wait on outcomes this way instead of sleeping fixed times, so a
// loaded or sanitized run is only slower, never wrong.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace TestSupport
