#include "Nodrik/Concurrent/ConcurrentDualQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(ConcurrentDualQueueTest, FlipKeepsPushOrderAndLaterPushesComeAfter)
{
    Nodrik::ConcurrentDualQueue<int> queue;
    int value = -1;
    EXPECT_FALSE(queue.Pop(value));
    EXPECT_EQ(-1, value);

    queue.Push(1);
    queue.Push(2);
    queue.Push(3);
    ASSERT_TRUE(queue.Pop(value)); // flips: 2 and 3 wait in the reader deque
    EXPECT_EQ(1, value);
    queue.Push(4);
    EXPECT_EQ(3u, queue.Size());
    std::vector<int> rest;
    while (queue.Pop(value)) {
        rest.push_back(value);
    }
    EXPECT_EQ((std::vector<int>{2, 3, 4}), rest);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(ConcurrentDualQueueTest, ClearEmptiesBothDeques)
{
    Nodrik::ConcurrentDualQueue<int> queue;
    queue.Push(1);
    queue.Push(2);
    int value = 0;
    queue.Pop(value);
    queue.Push(3);
    queue.Clear();
    EXPECT_EQ(0u, queue.Size());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Pop(value));
    queue.Push(5);
    ASSERT_TRUE(queue.Pop(value));
    EXPECT_EQ(5, value);
}

TEST(ConcurrentDualQueueTest, ProducersAndConsumersLoseNothingAndKeepEachProducersOrder)
{
    struct Item {
        int producer;
        int sequence;
    };
    Nodrik::ConcurrentDualQueue<Item> queue;
    const int producers = 4, perProducer = 5000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < perProducer; ++i) {
                queue.Push(Item{p, i});
            }
        });
    }
    std::vector<int> next(producers, 0);
    int received = 0;
    Item item;
    while (received < producers * perProducer) {
        if (queue.Pop(item)) {
            EXPECT_EQ(next[item.producer], item.sequence);
            next[item.producer] = item.sequence + 1;
            ++received;
        }
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(ConcurrentDualQueueTest, SeveralConsumersShareTheWork)
{
    Nodrik::ConcurrentDualQueue<int> queue;
    for (int i = 0; i < 20000; ++i) {
        queue.Push(1);
    }
    std::atomic<int> sum{0};
    std::vector<std::thread> consumers;
    for (int c = 0; c < 4; ++c) {
        consumers.emplace_back([&] {
            int value = 0;
            while (queue.Pop(value)) {
                sum += value;
            }
        });
    }
    for (std::thread& t : consumers) {
        t.join();
    }
    EXPECT_EQ(20000, sum.load());
}

} // namespace
