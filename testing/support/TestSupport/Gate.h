#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

// Holds a pooled work on its thread until the test opens it:
//
//   Gate gate;
//   WorkPtr work = SubmitWork("Held", "Test", gate.Work());
//   EXPECT_TRUE(Eventually([&] { return gate.entered.load(); }));
//   gate.open = true;
//
// The gate must outlive every work made from it.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};

    std::function<void()> Work()
    {
        return [this] {
            entered = true;
            while (!open) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
    }
};

} // namespace TestSupport
