/*
 * Checks that a worker thread runs its queued works one after another, survives a work that
 * throws, and stops on Abort or destruction even with works still queued. The tests wait with
 * Eventually for a visible effect before checking results.
 */
#include "Nodrik/WorkerThread.h"

#include "TestSupport/Eventually.h"
#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace Nodrik;
using TestSupport::Eventually;
using TestSupport::TraceCapture;

namespace {

// Works add names on the worker thread while the test polls from its own, so both go through the
// mutex, and Get returns a copy.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> names;
    void Add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        names.push_back(name);
    }
    std::vector<std::string> Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return names;
    }
};

} // namespace

TEST(WorkerThreadTest, RunsWorksInSubmissionOrderIncludingWorksAddedByWorks)
{
    Recorder recorder;
    WorkerThread worker;
    worker.Start("Worker", 3600 * 1000); // only wakes make it run
    // "c" is queued by "a" only once "b" has been queued, so that "b" is
    // submitted first however early the worker starts on "a".
    std::atomic<bool> bQueued{false};
    worker.AddWork(
        [&] {
            recorder.Add("a");
            Eventually([&] { return bQueued.load(); });
            worker.AddWork([&] { recorder.Add("c"); }, "c");
        },
        "a");
    worker.AddWork([&] { recorder.Add("b"); }, "b");
    // Lets "a" go on and queue "c", now that "b" is in the queue.
    bQueued = true;
    EXPECT_TRUE(Eventually([&] { return recorder.Get().size() == 3; }));
    EXPECT_EQ(recorder.Get(), (std::vector<std::string>{"a", "b", "c"}));
    worker.Abort();
    EXPECT_TRUE(worker.TimedJoin(20000));
}

TEST(WorkerThreadTest, AThrowingWorkIsReportedAndTheNextWorksStillRun)
{
    TraceCapture capture;
    Recorder recorder;
    WorkerThread worker;
    worker.Start("Callbacks", 1);
    worker.AddWork([] { throw std::runtime_error("bad"); }, "Thrower");
    worker.AddWork([&] { recorder.Add("after"); }, "After");
    // Works run in order, so once "After" has run the throwing work has already been handled and
    // its reports can be checked.
    EXPECT_TRUE(Eventually([&] { return recorder.Get().size() == 1; }));
    EXPECT_TRUE(capture.Contains("WARNING: Execute - Work function thrown"));
    EXPECT_TRUE(capture.Contains("  threadName: Callbacks, workName: Thrower"));
    EXPECT_TRUE(capture.Contains("WARNING: Run - Thread throws an exception and is ignored"));
    EXPECT_TRUE(worker.IsAlive());
}

TEST(WorkerThreadTest, AbortDropsTheWorksStillQueued)
{
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    WorkerThread worker;
    worker.Start("Dropping", 1);
    worker.AddWork(
        [&] {
            ++ran;
            // Holds the worker inside the first work, so the second is surely still queued when
            // Abort is called.
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        "first");
    ASSERT_TRUE(Eventually([&] { return ran.load() == 1; }));
    worker.AddWork([&] { ++ran; }, "second");
    worker.Abort();
    // Must follow Abort; released earlier, the worker could go on to the second work.
    release = true;
    EXPECT_TRUE(worker.TimedJoin(20000));
    EXPECT_EQ(ran.load(), 1);
    // The dropped work is not run but still counts as queued.
    EXPECT_EQ(worker.GetNumWorks(), 1u);
}

TEST(WorkerThreadTest, AWorkerDestroyedWithPendingWorksStopsCleanly)
{
    std::atomic<int> ran{0};
    {
        WorkerThread worker;
        worker.Start("Short-lived", 1);
        for (int i = 0; i < 100; ++i) {
            worker.AddWork([&] { ++ran; }, "count");
        }
    }
    // How many works ran before destruction depends on timing, so only the upper limit is fixed.
    EXPECT_LE(ran.load(), 100);
}
