#include "Nodrik/Mutex.h"
#include "Nodrik/Lockable.h"

#include <gtest/gtest.h>

#include <thread>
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
