#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <thread>

namespace TestSupport {

// A main-thread piece bound by onMain on the test's thread: offThread, run
// on another thread, must abort with message ("FAIL: <call> - Called off its
// thread").
struct OffThreadCase {
    const char* name;
    std::function<void()> onMain;
    std::function<void()> offThread;
    const char* message;
};

// A piece that handOver lets go of: use binds it, so it must serve the test's
// thread, then another thread, then the test's thread again.
struct HandOverCase {
    const char* name;
    std::function<void()> use;
    std::function<void()> handOver;
};

// Call from a death test (death_test_style "threadsafe", as other threads run).
template <std::size_t N>
void ExpectOffThreadCallsAbort(const OffThreadCase (&cases)[N])
{
    for (const OffThreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.onMain();
        EXPECT_DEATH(std::thread(c.offThread).join(), c.message);
    }
}

template <std::size_t N>
void ExpectHandOversRebind(const HandOverCase (&cases)[N])
{
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.use();
        c.handOver();
        std::thread([&] {
            c.use();
            c.handOver();
        }).join();
        c.use();
        c.handOver();
    }
}

} // namespace TestSupport
