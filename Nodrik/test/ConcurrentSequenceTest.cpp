#include "Nodrik/Concurrent/ConcurrentSequence.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

template <class Sequence>
class ConcurrentSequenceTest : public ::testing::Test {
};

typedef ::testing::Types<Nodrik::ConcurrentDeque<int>, Nodrik::ConcurrentList<int>> SequenceTypes;
TYPED_TEST_SUITE(ConcurrentSequenceTest, SequenceTypes);

TYPED_TEST(ConcurrentSequenceTest, PopsInPushOrderAndLeavesTheValueWhenEmpty)
{
    TypeParam sequence;
    int value = 99;
    EXPECT_FALSE(sequence.TryPopFront(value));
    EXPECT_EQ(99, value);

    sequence.PushBack(1);
    sequence.PushBack(2);
    sequence.PushFront(0);
    EXPECT_EQ(3u, sequence.Size());
    for (int expected : {0, 1, 2}) {
        ASSERT_TRUE(sequence.TryPopFront(value));
        EXPECT_EQ(expected, value);
    }
    EXPECT_TRUE(sequence.IsEmpty());
}

TYPED_TEST(ConcurrentSequenceTest, EraseFirstRemovesOnlyTheFirstEqualElement)
{
    TypeParam sequence;
    for (int v : {1, 2, 1, 3}) {
        sequence.PushBack(v);
    }
    auto before = sequence.GetSnapshot();
    EXPECT_TRUE(sequence.GetSnapshot().SharesArrayWith(before));
    EXPECT_TRUE(sequence.EraseFirst(1));
    EXPECT_FALSE(sequence.EraseFirst(7));
    auto after = sequence.GetSnapshot();
    EXPECT_EQ((std::vector<int>{2, 1, 3}), std::vector<int>(after.begin(), after.end()));
    EXPECT_EQ((std::vector<int>{1, 2, 1, 3}), std::vector<int>(before.begin(), before.end()));
}

TEST(ConcurrentDequeTest, EveryPushedElementIsPoppedExactlyOnceAcrossThreads)
{
    Nodrik::ConcurrentDeque<int> sequence;
    const int perProducer = 5000;
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p) {
        producers.emplace_back([&sequence, p] {
            for (int i = 0; i < perProducer; ++i) {
                sequence.PushBack(p * perProducer + i);
            }
        });
    }
    std::vector<std::vector<int>> popped(2);
    std::atomic<int> total{0};
    std::vector<std::thread> consumers;
    for (std::size_t c = 0; c < popped.size(); ++c) {
        consumers.emplace_back([&, c] {
            int value = 0;
            while (total.load() < 3 * perProducer) {
                if (sequence.TryPopFront(value)) {
                    popped[c].push_back(value);
                    ++total;
                }
            }
        });
    }
    for (std::thread& t : producers) {
        t.join();
    }
    for (std::thread& t : consumers) {
        t.join();
    }
    std::set<int> all;
    for (const auto& part : popped) {
        all.insert(part.begin(), part.end());
    }
    EXPECT_EQ(static_cast<std::size_t>(3 * perProducer), all.size());
    EXPECT_TRUE(sequence.IsEmpty());
}

} // namespace
