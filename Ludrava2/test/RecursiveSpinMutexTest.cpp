/*
 * Checks that the owning thread can lock again without blocking and that another thread gets in
 * only after a matching number of unlocks. One test steps through this by hand, the other uses it
 * under contention.
 */
#include "UserClient/Transport/RecursiveSpinMutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using QvLegacy::RecursiveSpinMutex;

TEST(RecursiveSpinMutexTest, TheOwnerTakesItAgainAndOthersWaitUntilTheLastRelease)
{
    RecursiveSpinMutex mutex;
    int shared = 0;
    mutex.lock();
    mutex.lock(); // recursive: no deadlock
    std::thread other([&] {
        std::lock_guard<RecursiveSpinMutex> lock(mutex);
        shared = 2;
    });
    // Written under both holds, so the other thread's 2 can only come later.
    shared = 1;
    mutex.unlock();
    // Still held once: the other thread cannot have written yet.
    EXPECT_EQ(shared, 1);
    mutex.unlock();
    other.join();
    EXPECT_EQ(shared, 2);
}

TEST(RecursiveSpinMutexTest, GuardsACounterAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    RecursiveSpinMutex mutex;
    long counter = 0; // plain: only the lock orders the increments
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<RecursiveSpinMutex> outer(mutex);
                std::lock_guard<RecursiveSpinMutex> inner(mutex);
                ++counter;
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // 4 threads times 20000 rounds is 80000; an increment lost to a race would leave less.
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}
