// Throughput of the work pool against boost::asio::thread_pool of the same size in
// the same run, at 1, 2, 4, 8 and the machine's thread count; one order barrier
// against a strand; and the start latency of an idle pool. Works complete through
// an atomic counter (the last one wakes the benchmark thread), so the figure is the
// pools' own cost and not that of a lock both sides would share. The ratios printed
// at the end are throughputs (pool / asio; 1 means as fast, higher is faster), once
// from runs one after the other and once from batches taken in turns.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Nodrik/Barrier.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadPool.h"

namespace {

using namespace Nodrik;

const int BATCH = 1000;
const std::string WORK_NAME = "Trivial";
const std::string CALLER_NAME = "Bench";

// The thread counts compared, smallest first, without repeats.
std::vector<int> ThreadCounts()
{
    std::set<int> counts = {1, 2, 4, 8, int(ThisThread::GetHardwareConcurrency())};
    return std::vector<int>(counts.begin(), counts.end());
}

// Serialized works run on this many threads on both sides.
int OrderedThreads()
{
    return int(std::max<Uint32>(2, std::min<Uint32>(4, ThisThread::GetHardwareConcurrency())));
}

// Each work takes one off; the one that reaches zero wakes the waiter, once per batch.
class Countdown {
public:
    void Reset(int count) { m_left.store(count, std::memory_order_relaxed); }
    void Done()
    {
        if (m_left.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_condition.notify_one();
        }
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_done; });
        m_done = false;
    }

private:
    std::atomic<int> m_left{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
};

// Both pools at one size. Serialized works on the asio side go through the
// io_context strand: the strand over thread_pool of Boost 1.74 was seen here to
// lose handlers and hang the run. The io_context runs on as many threads.
struct Pools {
    explicit Pools(int threads)
        : size(threads), asio(std::size_t(threads)), work(boost::asio::make_work_guard(service)), strand(service)
    {
        ThreadPool::Startup(Uint32(threads));
        for (int i = 0; i < threads; ++i) {
            serviceThreads.emplace_back([this] { service.run(); });
        }
    }
    ~Pools()
    {
        work.reset();
        service.stop();
        for (std::thread& thread : serviceThreads) {
            thread.join();
        }
        asio.join();
        ThreadPool::Shutdown();
    }
    int size;
    boost::asio::thread_pool asio;
    boost::asio::io_context service;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    boost::asio::io_context::strand strand;
    std::vector<std::thread> serviceThreads;
};

// Stopped by main() before exit, while the pool's singletons still live.
std::unique_ptr<Pools> g_pools;

Pools& GetPools(int threads)
{
    if (!g_pools || g_pools->size != threads) {
        g_pools.reset();
        g_pools.reset(new Pools(threads));
    }
    return *g_pools;
}

template <class Submit>
void RunBatch(Countdown& countdown, Submit& submit)
{
    countdown.Reset(BATCH);
    for (int i = 0; i < BATCH; ++i) {
        submit([&countdown] { countdown.Done(); });
    }
    countdown.Wait();
}

template <class Submit>
void RunBatches(benchmark::State& state, Submit submit)
{
    Countdown countdown;
    for (auto _ : state) {
        RunBatch(countdown, submit);
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

template <class Submit>
double TimeBatch(Countdown& countdown, Submit& submit)
{
    const auto start = std::chrono::steady_clock::now();
    RunBatch(countdown, submit);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The two sides take turns batch by batch, so that a slow spell of the shared
// machine falls on both alike; the ratio compares median batch times.
template <class Ours, class Theirs>
void RunInTurns(benchmark::State& state, Ours ours, Theirs theirs)
{
    Countdown countdown;
    std::vector<double> ourTimes, theirTimes;
    for (auto _ : state) {
        ourTimes.push_back(TimeBatch(countdown, ours));
        theirTimes.push_back(TimeBatch(countdown, theirs));
    }
    state.SetItemsProcessed(state.iterations() * 2 * BATCH);
    state.counters["ratio"] = Median(theirTimes) / Median(ourTimes);
}

auto PoolSubmit()
{
    return [](std::function<void()> work) { ThreadPool::SubmitWork(WORK_NAME, CALLER_NAME, std::move(work)); };
}

auto AsioSubmit(Pools& pools)
{
    return [&pools](std::function<void()> work) { boost::asio::post(pools.asio, std::move(work)); };
}

auto OrderedSubmit(ThreadPool::Schedulable& token)
{
    return [&token](std::function<void()> work) {
        ThreadPool::SubmitWork(WORK_NAME, CALLER_NAME, std::move(work),
                               ThreadPool::Barriers{std::make_shared<ThreadPool::OrderBarrier>(token)});
    };
}

auto StrandSubmit(Pools& pools)
{
    return [&pools](std::function<void()> work) { boost::asio::post(pools.strand, std::move(work)); };
}

void BM_PoolTrivialWorks(benchmark::State& state, int threads)
{
    GetPools(threads);
    RunBatches(state, PoolSubmit());
}

void BM_AsioTrivialWorks(benchmark::State& state, int threads)
{
    RunBatches(state, AsioSubmit(GetPools(threads)));
}

void BM_TrivialWorksInTurns(benchmark::State& state, int threads)
{
    Pools& pools = GetPools(threads);
    RunInTurns(state, PoolSubmit(), AsioSubmit(pools));
}

void BM_PoolOrderedWorks(benchmark::State& state)
{
    GetPools(OrderedThreads());
    ThreadPool::Schedulable token;
    RunBatches(state, OrderedSubmit(token));
}

void BM_AsioStrandWorks(benchmark::State& state)
{
    RunBatches(state, StrandSubmit(GetPools(OrderedThreads())));
}

void BM_OrderedWorksInTurns(benchmark::State& state)
{
    Pools& pools = GetPools(OrderedThreads());
    ThreadPool::Schedulable token;
    RunInTurns(state, OrderedSubmit(token), StrandSubmit(pools));
}

// From the submission to the start of the work, on a pool left idle first.
template <class Submit>
void MeasureStartLatency(benchmark::State& state, Submit submit)
{
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // every thread idle again
        std::chrono::steady_clock::time_point start;
        Countdown countdown;
        countdown.Reset(1);
        std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
        submit([&] {
            start = std::chrono::steady_clock::now();
            countdown.Done();
        });
        countdown.Wait();
        state.SetIterationTime(std::chrono::duration<double>(start - begin).count());
    }
}

void BM_PoolStartLatency(benchmark::State& state)
{
    GetPools(OrderedThreads());
    MeasureStartLatency(state, [](std::function<void()> work) { ThreadPool::SubmitWork("Latency", "Bench", work); });
}

void BM_AsioStartLatency(benchmark::State& state)
{
    Pools& pools = GetPools(OrderedThreads());
    MeasureStartLatency(state, [&pools](std::function<void()> work) { boost::asio::post(pools.asio, work); });
}

std::string Label(const char* name, int threads)
{
    return std::string(name) + "/" + std::to_string(threads);
}

// Pool and asio side by side at each size, so that each pair shares one start-up.
void RegisterBenchmarks()
{
    for (int threads : ThreadCounts()) {
        benchmark::RegisterBenchmark(Label("BM_PoolTrivialWorks", threads).c_str(), BM_PoolTrivialWorks, threads)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Label("BM_AsioTrivialWorks", threads).c_str(), BM_AsioTrivialWorks, threads)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(Label("BM_TrivialWorksInTurns", threads).c_str(), BM_TrivialWorksInTurns, threads)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_PoolOrderedWorks", BM_PoolOrderedWorks)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_AsioStrandWorks", BM_AsioStrandWorks)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_OrderedWorksInTurns", BM_OrderedWorksInTurns)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PoolStartLatency", BM_PoolStartLatency)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_AsioStartLatency", BM_AsioStartLatency)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
}

// Keeps each benchmark's time per iteration to print the pairs' ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark: on a busy
        // machine one slow repetition would swing the ratio.
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end() && run.run_type == Run::RT_Iteration) {
                m_inTurns[run.run_name.str()].push_back(ratio->second.value);
            }
            if (run.run_type == Run::RT_Iteration && m_medians.count(run.run_name.str()) == 0) {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
                m_medians.insert(run.run_name.str());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\npool / boost::asio (throughput ratio, higher is faster):\n");
        for (int threads : ThreadCounts()) {
            std::string arg = "/real_time";
            Print("trivial works, " + std::to_string(threads) + " threads", Label("BM_PoolTrivialWorks", threads) + arg,
                  Label("BM_AsioTrivialWorks", threads) + arg);
        }
        std::string ordered = std::to_string(OrderedThreads()) + " threads";
        Print("order barrier vs strand, " + ordered, "BM_PoolOrderedWorks/real_time", "BM_AsioStrandWorks/real_time");
        Print("start latency, " + ordered, "BM_PoolStartLatency/manual_time", "BM_AsioStartLatency/manual_time");
        std::printf("\nthe same, batches taken in turns (median batch times; steadier on a busy machine):\n");
        for (int threads : ThreadCounts()) {
            PrintInTurns("trivial works, " + std::to_string(threads) + " threads",
                         Label("BM_TrivialWorksInTurns", threads) + "/real_time");
        }
        PrintInTurns("order barrier vs strand, " + ordered, "BM_OrderedWorksInTurns/real_time");
    }

private:
    void Print(const std::string& what, const std::string& pool, const std::string& asio) const
    {
        auto ours = m_times.find(pool);
        auto theirs = m_times.find(asio);
        if (ours != m_times.end() && theirs != m_times.end() && ours->second > 0) {
            std::printf("  %-44s %.2f\n", what.c_str(), theirs->second / ours->second);
        }
    }

    void PrintInTurns(const std::string& what, const std::string& name) const
    {
        auto found = m_inTurns.find(name);
        if (found != m_inTurns.end() && !found->second.empty()) {
            // With repetitions, the median of the repetitions' ratios.
            std::printf("  %-44s %.2f\n", what.c_str(), Median(found->second));
        }
    }

    std::map<std::string, double> m_times;
    std::map<std::string, std::vector<double>> m_inTurns;
    std::set<std::string> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RegisterBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pools.reset();
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
