#include "Nodrik/Mutex.h"
#include "Nodrik/Lockable.h"

#include <boost/thread/condition_variable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(SpinMutexTest, SerialisesIncrementsFromManyThreads)
{
    Nodrik::SpinMutex spin;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                Nodrik::SpinMutex::scoped_lock lock(spin);
                ++counter;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(8 * 20000, counter);
    EXPECT_TRUE(spin.try_lock());
    EXPECT_FALSE(spin.try_lock());
    spin.unlock();
}

TEST(MutexTest, IsRecursiveAndTimed)
{
    Nodrik::Mutex mutex;
    Nodrik::Mutex::scoped_lock outer(mutex);
    Nodrik::Mutex::scoped_lock inner(mutex);
    bool other = true;
    std::thread([&] { other = mutex.timed_lock(boost::posix_time::milliseconds(10)); }).join();
    EXPECT_FALSE(other);
}

// Every timed form gives up on a lock another thread holds, and takes one that
// is free or already the caller's.
TEST(MutexTest, EveryTimedFormWaitsForItsTimeThenGivesUp)
{
    using Attempt = std::function<bool(Nodrik::Mutex&)>;
    const std::vector<std::pair<const char*, Attempt>> forms = {
        {"posix_time duration", [](Nodrik::Mutex& m) { return m.timed_lock(boost::posix_time::milliseconds(20)); }},
        {"system_time",
         [](Nodrik::Mutex& m) { return m.timed_lock(boost::get_system_time() + boost::posix_time::milliseconds(20)); }},
        {"boost::chrono duration", [](Nodrik::Mutex& m) { return m.try_lock_for(boost::chrono::milliseconds(20)); }},
        {"std::chrono duration", [](Nodrik::Mutex& m) { return m.try_lock_for(std::chrono::milliseconds(20)); }},
        {"std::chrono deadline",
         [](Nodrik::Mutex& m) {
             return m.try_lock_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
         }},
        {"unique_lock::timed_lock",
         [](Nodrik::Mutex& m) {
             boost::unique_lock<Nodrik::Mutex> lock(m, boost::defer_lock);
             return lock.timed_lock(boost::posix_time::milliseconds(20)) && (lock.release(), true);
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.first);
        Nodrik::Mutex mutex;
        // Free: taken, and again by its owner.
        ASSERT_TRUE(form.second(mutex));
        ASSERT_TRUE(form.second(mutex));
        bool other = true;
        auto begin = std::chrono::steady_clock::now();
        std::thread([&] { other = form.second(mutex); }).join();
        EXPECT_FALSE(other);
        EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(19));
        mutex.unlock();
        mutex.unlock();
        std::thread([&] {
            other = form.second(mutex);
            if (other) {
                mutex.unlock();
            }
        }).join();
        EXPECT_TRUE(other);
    }
}

TEST(MutexTest, ATimedWaiterGetsTheLockWhenTheOwnerLetsGo)
{
    Nodrik::Mutex mutex;
    mutex.lock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        taken = mutex.timed_lock(boost::posix_time::seconds(30));
        if (taken) {
            mutex.unlock();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mutex.unlock();
    waiter.join();
    EXPECT_TRUE(taken);
}

// A condition waits on the lock taken once; the notifier gets the lock while
// the waiter sleeps.
TEST(MutexTest, AConditionReleasesTheLockWhileItWaits)
{
    Nodrik::Mutex mutex;
    boost::condition_variable_any condition;
    bool ready = false;
    std::thread notifier([&] {
        Nodrik::Mutex::scoped_lock lock(mutex);
        ready = true;
        condition.notify_all();
    });
    {
        Nodrik::Mutex::scoped_lock lock(mutex);
        while (!ready) {
            condition.wait(lock);
        }
    }
    notifier.join();
    EXPECT_TRUE(ready);
}

struct Record : Nodrik::Lockable<Nodrik::Mutex> {
    int value = 0;
};

TEST(LockableTest, MutualLocksInOppositeOrdersDoNotDeadlock)
{
    Record records[3];
    auto work = [&records](bool reversed) {
        for (int i = 0; i < 5000; ++i) {
            std::vector<Record*> set = {&records[0], &records[1], &records[2]};
            if (reversed) {
                set = {&records[2], &records[1], &records[0], &records[1]};
            }
            Nodrik::LockableMutualLock<Nodrik::Mutex> lock(set.begin(), set.end());
            for (Record& record : records) {
                ++record.value;
            }
        }
    };
    std::thread a(work, false), b(work, true);
    a.join();
    b.join();
    for (Record& record : records) {
        EXPECT_EQ(10000, record.value);
    }
}

TEST(LockableTest, AUniqueLockHoldsTheRecordUntilItIsDestroyed)
{
    Record record;
    {
        Nodrik::LockableUniqueLock<Nodrik::Mutex> lock(record);
        bool other = true;
        std::thread([&] { other = record.GetMutex().try_lock(); }).join();
        EXPECT_FALSE(other);
    }
    bool other = false;
    std::thread([&] {
        other = record.GetMutex().try_lock();
        if (other) {
            record.GetMutex().unlock();
        }
    }).join();
    EXPECT_TRUE(other);
}

} // namespace
