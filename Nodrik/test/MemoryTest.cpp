#include "Nodrik/Memory.h"
#include "Nodrik/Interlocked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class Counted : public Nodrik::ReferenceCounted, public Nodrik::InstanceCounted<Counted> {
public:
    explicit Counted(std::atomic<int>* disposals) : m_disposals(disposals) {}

protected:
    void Dispose() override
    {
        ++*m_disposals;
        ReferenceCounted::Dispose();
    }

private:
    std::atomic<int>* m_disposals;
};

TEST(ReferenceCountedTest, LastReleaseFromAnyThreadDisposesExactlyOnce)
{
    std::atomic<int> disposals{0};
    for (int round = 0; round < 50; ++round) {
        boost::intrusive_ptr<Counted> shared(new Counted(&disposals));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([copy = shared]() mutable {
                for (int i = 0; i < 100; ++i) {
                    boost::intrusive_ptr<Counted> local = copy;
                }
            });
        }
        shared.reset();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(50, disposals.load());
    EXPECT_EQ(0u, Counted::GetInstanceCount());
}

TEST(ReferenceCountedTest, AddRefAndReleaseReturnTheNewCount)
{
    std::atomic<int> disposals{0};
    Counted* object = new Counted(&disposals);
    EXPECT_EQ(0u, object->GetReferenceCount());
    EXPECT_EQ(1u, object->AddRef());
    EXPECT_EQ(2u, object->AddRef());
    EXPECT_EQ(1u, object->Release());
    EXPECT_EQ(1u, Counted::GetInstanceCount());
    EXPECT_EQ(0u, object->Release());
    EXPECT_EQ(1, disposals.load());
}

struct First : Nodrik::AutoNumbered<First> {};
struct Second : Nodrik::AutoNumbered<Second> {};

TEST(AutoNumberedTest, NumbersStartAtOnePerType)
{
    First a, b;
    Second c;
    First d(a);
    EXPECT_EQ(1u, a.GetNumber());
    EXPECT_EQ(2u, b.GetNumber());
    EXPECT_EQ(1u, c.GetNumber());
    EXPECT_EQ(3u, d.GetNumber());
}

TEST(InterlockedTest, CounterReturnsNewValues)
{
    Nodrik::InterlockedUint32 counter;
    EXPECT_EQ(1u, counter.Increment());
    EXPECT_EQ(2u, counter.Increment());
    EXPECT_EQ(1u, counter.Decrement());
    EXPECT_EQ(1u, counter.Get());
}

TEST(InterlockedTest, ScopedRefAppliesItsChangeOnceOnEveryPath)
{
    struct Case {
        Nodrik::ScopedUint32Ref::Mode mode;
        bool applyEarly;
        Nodrik::Uint32 expected;
    };
    const Case cases[] = {
        {Nodrik::ScopedUint32Ref::MODE_SET, false, 9},
        {Nodrik::ScopedUint32Ref::MODE_INCREMENT, false, 6},
        {Nodrik::ScopedUint32Ref::MODE_DECREMENT, false, 4},
        {Nodrik::ScopedUint32Ref::MODE_DECREMENT, true, 4},
    };
    for (const Case& c : cases) {
        Nodrik::Uint32 value = 5;
        {
            Nodrik::ScopedUint32Ref ref(value, c.mode, 9);
            if (c.applyEarly) {
                ref.Apply();
                EXPECT_EQ(c.expected, value);
                ref.Apply();
            }
        }
        EXPECT_EQ(c.expected, value) << c.mode;
    }
}

TEST(InterlockedSmartPtrTest, ReadersAlwaysSeeAWholePointerWhileAWriterSwaps)
{
    std::atomic<int> disposals{0};
    Nodrik::InterlockedSmartPtr<Counted> slot(new Counted(&disposals));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            boost::intrusive_ptr<Counted> seen = slot.Get();
            EXPECT_TRUE(seen);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        slot = new Counted(&disposals);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(2000, disposals.load());
    slot.Reset();
    EXPECT_FALSE(slot.Get());
    EXPECT_EQ(2001, disposals.load());
}

TEST(InterlockedSharedPtrTest, ResetDropsTheReference)
{
    auto value = std::make_shared<int>(3);
    Nodrik::InterlockedSharedPtr<int> slot(value);
    EXPECT_EQ(2, value.use_count());
    slot.Reset();
    EXPECT_EQ(1, value.use_count());
}

} // namespace
