#pragma once
// Steps a connection until a condition holds, the way its owner would (a short sleep
// between steps). The limit is generous on purpose: sanitizer builds are slow, and the
// tests check outcomes, never durations.
//
//   ASSERT_TRUE(StepUntil(connection, [&] { return connection.GetState() == S_READY; }));

#include <chrono>
#include <functional>
#include <thread>

#include "UserClient/Transport/Transmitter.h"

constexpr int kStepLimitMs = 20000;

inline bool StepUntil(QvLegacy::Transmitter& connection, const std::function<bool()>& condition,
                      int limitMs = kStepLimitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        connection.MainProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Steps for a while regardless, for checks that something does NOT happen.
inline void StepFor(QvLegacy::Transmitter& connection, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        connection.MainProcess();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
