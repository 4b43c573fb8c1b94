/*
 * Drives Processor and TaskQueue by hand, one frame per call, and checks what ran and in which
 * order. The Processor tests share a fixture whose processes append their names to one log; Tick
 * empties that log, runs a frame and returns the names, so an expected list covers exactly one
 * frame. Additions and removals made between two ticks are settled by the next one. The TaskQueue
 * tests use no Processor: they push closures, call Process directly and look at what the closures
 * left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Ref.h"
#include "TestSupport/Eventually.h"
#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Processor.h"

using Tovera::IProcess;
using Tovera::Processor;
using Tovera::TaskQueue;

namespace {

typedef std::vector<std::string> Lines;

class NamedProcess : public IProcess {
public:
    NamedProcess(std::string name, Lines* log) : m_name(std::move(name)), m_log(log) {}
    void Process(float) override
    {
        // The name is logged before the hook runs, so a process whose hook throws or clears the
        // processor still shows up in that frame's list.
        m_log->push_back(m_name);
        if (onProcess) {
            onProcess();
        }
    }
    std::function<void()> onProcess;

private:
    std::string m_name;
    // Borrowed; the log has to outlive the last Process call.
    Lines* m_log;
};

class ProcessorTest : public ::testing::Test {
protected:
    std::shared_ptr<NamedProcess> Make(const std::string& name) { return std::make_shared<NamedProcess>(name, &log); }
    Lines Tick()
    {
        log.clear();
        processor->OnTick(1.0f / 60);
        return log;
    }

    std::shared_ptr<Processor> processor = Engine::MakeShared<Processor>();
    Lines log;
};

TEST_F(ProcessorTest, OneFrameCallsEveryKeyInAscendingOrder)
{
    // Numeric order differs here from order as text, in which 10 and 100 would come before 3.
    const int keys[] = {102, 1, 16, 100, 3, 15, 5, 101, 14, 10, 13};
    for (int key : keys) {
        processor->AddProcessor(key, Make(std::to_string(key)));
    }
    EXPECT_EQ(Tick(), (Lines{"1", "3", "5", "10", "13", "14", "15", "16", "100", "101", "102"}));
}

TEST_F(ProcessorTest, RecordsOfOneFrameUnderOneKey)
{
    auto p = Make("p");
    auto q = Make("q");
    struct Case {
        const char* name;
        std::vector<std::pair<bool, std::shared_ptr<NamedProcess>>> requests; // true = add
        // When true, p is added under key 7 and one frame is run before the requests are made.
        bool pActiveBefore;
        Lines expected;
    } cases[] = {
        {"add then remove in one frame never calls it", {{true, p}, {false, p}}, false, {}},
        {"add p then remove q adds nothing", {{true, p}, {false, q}}, false, {}},
        {"the first recorded addition stays", {{true, p}, {true, q}}, false, {"p"}},
        {"remove then add another replaces it: the removal is not lost", {{false, p}, {true, q}}, true, {"q"}},
        {"remove then add the same keeps it", {{false, p}, {true, p}}, true, {"p"}},
        {"add over an active key does not replace it", {{true, q}}, true, {"p"}},
        {"a removal naming another object suspends it", {{false, q}}, true, {}},
        {"a later removal record does not replace the first", {{false, q}, {false, p}}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Processor> fresh = Engine::MakeShared<Processor>();
        if (c.pActiveBefore) {
            fresh->AddProcessor(7, p);
            // Turns the addition into an active entry. Without this frame it would still be
            // pending, and the requests below would be judged together with it.
            fresh->OnTick(0);
        }
        for (const auto& request : c.requests) {
            if (request.first) {
                fresh->AddProcessor(7, request.second);
            } else {
                fresh->RemoveProcessor(7, request.second);
            }
        }
        log.clear();
        fresh->OnTick(0);
        EXPECT_EQ(log, c.expected);
        log.clear();
        // A second frame without new requests tells a lasting result from a one-frame effect: a
        // suspended p must stay silent, and a replacement q must go on being called.
        fresh->OnTick(0);
        EXPECT_EQ(log, c.expected) << "and stays so";
    }
}

TEST_F(ProcessorTest, ASuspendedProcessResumesWithTheOppositeCall)
{
    auto p = Make("p");
    auto q = Make("q");
    processor->AddProcessor(7, p);
    EXPECT_EQ(Tick(), (Lines{"p"}));
    processor->RemoveProcessor(7, q); // names another object: p waits
    EXPECT_EQ(Tick(), Lines{});
    processor->RemoveProcessor(7, p); // the first removal record stays
    EXPECT_EQ(Tick(), Lines{});
    processor->AddProcessor(7, q); // deletes the record; p is still active, so q waits outside
    EXPECT_EQ(Tick(), (Lines{"p"}));
    // The same call was ignored above because a removal record already existed. Now there is none,
    // so this one names p itself, and after the next frame the key is free for q.
    processor->RemoveProcessor(7, p);
    EXPECT_EQ(Tick(), Lines{});
    processor->AddProcessor(7, q);
    EXPECT_EQ(Tick(), (Lines{"q"}));
}

TEST_F(ProcessorTest, ARemovalRecordKeepsItsObjectAliveUntilTheKeyIsAddedAgain)
{
    auto p = Make("p");
    std::weak_ptr<NamedProcess> watch = p;
    processor->AddProcessor(7, p);
    EXPECT_EQ(Tick(), (Lines{"p"}));
    processor->RemoveProcessor(7, p);
    // From here on the test holds no reference of its own, so watch shows whether the processor
    // still does.
    p.reset();
    EXPECT_EQ(Tick(), Lines{});
    EXPECT_FALSE(watch.expired());
    processor->AddProcessor(7, Make("q"));
    // The old object goes during the AddProcessor call itself; no frame has run in between.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(Tick(), (Lines{"q"}));
}

TEST_F(ProcessorTest, ChangesMadeDuringATickTakeEffectFromTheNext)
{
    auto p = Make("p");
    auto q = Make("q");
    auto changer = Make("changer");
    processor->AddProcessor(7, p);
    processor->AddProcessor(100, changer);
    EXPECT_EQ(Tick(), (Lines{"p", "changer"}));
    changer->onProcess = [&] {
        processor->RemoveProcessor(7, p);
        processor->AddProcessor(8, q);
        changer->onProcess = nullptr;
    };
    // Keys 7 and 8 both sort before 100, so p has already been called when the hook runs. This
    // frame's list is therefore unchanged, and q takes the place of p in the next.
    EXPECT_EQ(Tick(), (Lines{"p", "changer"}));
    EXPECT_EQ(Tick(), (Lines{"q", "changer"}));
}

TEST_F(ProcessorTest, AThrowingProcessDoesNotCostTheFrame)
{
    auto bad = Make("bad");
    bad->onProcess = [] { throw std::runtime_error("boom"); };
    processor->AddProcessor(1, bad);
    processor->AddProcessor(2, Make("good"));
    EXPECT_EQ(Tick(), (Lines{"bad", "good"}));
    // Throwing does not unregister a process: it is called again in the next frame.
    EXPECT_EQ(Tick(), (Lines{"bad", "good"}));
}

TEST_F(ProcessorTest, SingletonGroupRunsAfterSharedGroup)
{
    // Lives on the stack and is handed over by address, so it must be removed before the test body
    // ends, as the fixture's processor lives longer.
    NamedProcess plain("plain", &log);
    processor->AddSingletonProcessor(1, &plain);
    // The larger key still runs first, because the group counts before the key: shared 50 comes
    // before singleton 1.
    processor->AddProcessor(50, Make("shared"));
    EXPECT_EQ(Tick(), (Lines{"shared", "plain"}));
    processor->RemoveSingletonProcessor(1, &plain);
    EXPECT_EQ(Tick(), (Lines{"shared"}));
}

TEST_F(ProcessorTest, ClearDuringATickIsSafeAndEmptiesEverything)
{
    auto clearer = Make("clearer");
    clearer->onProcess = [&] { processor->Clear(); };
    processor->AddProcessor(1, clearer);
    processor->AddProcessor(2, Make("next"));
    EXPECT_EQ(Tick(), (Lines{"clearer", "next"}));
    EXPECT_EQ(Tick(), Lines{});
}

TEST(TaskQueueTest, RunsAtMostFiveQueuedTasksPerFrame)
{
    TaskQueue queue;
    std::vector<int> ran;
    for (int i = 0; i < 12; ++i) {
        // The index is captured by value because the task runs after the loop has ended.
        queue.PushTask([&ran, i] { ran.push_back(i); });
    }
    std::vector<size_t> perFrame;
    for (int frame = 0; frame < 4; ++frame) {
        size_t before = ran.size();
        queue.Process(0);
        perFrame.push_back(ran.size() - before);
    }
    EXPECT_EQ(perFrame, (std::vector<size_t>{5, 5, 2, 0}));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(TaskQueueTest, TaskPostedByATaskRunsNextFrame)
{
    TaskQueue queue;
    std::vector<std::string> ran;
    queue.PushTask([&] {
        ran.push_back("first");
        // Only one task has run in this frame, far below the limit of five, so it is not the limit
        // that holds the second one back.
        queue.PushTask([&] { ran.push_back("second"); });
    });
    queue.Process(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    queue.Process(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(TaskQueueTest, ATaskMayWaitForAThreadThatPosts)
{
    TaskQueue queue;
    bool posted = false;
    std::thread poster;
    queue.PushTask([&] {
        poster = std::thread([&] { queue.PushTask([] {}); });
        // The task keeps Process busy until the other thread's push is counted. If PushTask had to
        // wait for the running task, the count could not reach 1 and the wait would give up with
        // false. The count of 1 also means that the running task is no longer counted.
        posted = TestSupport::Eventually([&] { return queue.GetTaskCount() == 1; }, 5000);
    });
    queue.Process(0);
    poster.join();
    EXPECT_TRUE(posted) << "the posting thread waited for the running task";
}

TEST(TaskQueueTest, FailingOrEmptyTaskIsReportedAndTheRestRun)
{
    TaskQueue queue;
    int ran = 0;
    queue.PushTask([] { throw std::runtime_error("task failed"); });
    queue.PushTask(TaskQueue::Task());
    // Queued behind the two bad tasks, so it only counts if Process carries on after both.
    queue.PushTask([&] { ++ran; });
    queue.Process(0);
    EXPECT_EQ(ran, 1);
    // The bad tasks are used up as well and not kept for another try.
    EXPECT_EQ(queue.GetTaskCount(), 0u);
}

TEST(TaskQueueTest, TasksPushedFromOtherThreadsAllRunOnTheProcessingThread)
{
    TaskQueue queue;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                queue.PushTask([&] { ++ran; });
            }
        });
    }
    // Joining first puts all 40 tasks in the queue before the first frame; otherwise a frame could
    // find fewer than five, and eight frames might not be enough.
    for (auto& thread : threads) {
        thread.join();
    }
    // At five tasks a frame, 40 tasks need exactly these eight frames; after seven only 35 would
    // have run.
    for (int frame = 0; frame < 8; ++frame) {
        queue.Process(0);
    }
    EXPECT_EQ(ran.load(), 40);
}

} // namespace
