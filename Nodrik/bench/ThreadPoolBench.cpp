// Throughput and latency of the work pool, each against boost::asio's own
// thread pool doing the same works in the same run. Prints the ratios
// (pool time / asio time; above 1 means the pool is slower) after the table.

#include "Nodrik/Barrier.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace Nodrik;

const int BATCH = 1000;

Uint32 NumThreads()
{
    return std::max<Uint32>(2, std::min<Uint32>(4, ThisThread::GetHardwareConcurrency()));
}

// Counts finished works; the benchmark thread waits for a whole batch.
class Countdown {
public:
    void Reset(int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_left = count;
    }
    void Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_left == 0) {
            m_condition.notify_all();
        }
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_left = 0;
};

// Serialized works on the asio side go through the io_context strand: the
// strand over thread_pool of Boost 1.74 was seen here to lose handlers and
// hang the run. The io_context runs on as many threads as the pools.
struct Pools {
    Pools() : asio(NumThreads()), work(boost::asio::make_work_guard(service)), strand(service)
    {
        ThreadPool::Startup(NumThreads());
        for (Uint32 i = 0; i < NumThreads(); ++i) {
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
    boost::asio::thread_pool asio;
    boost::asio::io_context service;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    boost::asio::io_context::strand strand;
    std::vector<std::thread> serviceThreads;
};

// Stopped by main() before exit, while the pool's singletons still live.
std::unique_ptr<Pools> g_pools;

Pools& GetPools()
{
    if (!g_pools) {
        g_pools.reset(new Pools);
    }
    return *g_pools;
}

void BM_PoolTrivialWorks(benchmark::State& state)
{
    GetPools();
    Countdown countdown;
    for (auto _ : state) {
        countdown.Reset(BATCH);
        for (int i = 0; i < BATCH; ++i) {
            ThreadPool::SubmitWork("Trivial", "Bench", [&countdown] { countdown.Done(); });
        }
        countdown.Wait();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_AsioTrivialWorks(benchmark::State& state)
{
    Pools& pools = GetPools();
    Countdown countdown;
    for (auto _ : state) {
        countdown.Reset(BATCH);
        for (int i = 0; i < BATCH; ++i) {
            boost::asio::post(pools.asio, [&countdown] { countdown.Done(); });
        }
        countdown.Wait();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_PoolOrderedWorks(benchmark::State& state)
{
    GetPools();
    ThreadPool::Schedulable token;
    Countdown countdown;
    for (auto _ : state) {
        countdown.Reset(BATCH);
        for (int i = 0; i < BATCH; ++i) {
            ThreadPool::SubmitWork("Ordered", "Bench", [&countdown] { countdown.Done(); },
                                   ThreadPool::Barriers{std::make_shared<ThreadPool::OrderBarrier>(token)});
        }
        countdown.Wait();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

void BM_AsioStrandWorks(benchmark::State& state)
{
    Pools& pools = GetPools();
    Countdown countdown;
    for (auto _ : state) {
        countdown.Reset(BATCH);
        for (int i = 0; i < BATCH; ++i) {
            boost::asio::post(pools.strand, [&countdown] { countdown.Done(); });
        }
        countdown.Wait();
    }
    state.SetItemsProcessed(state.iterations() * BATCH);
}

// From the submission to the start of the work, on a pool left idle first.
template <class Submit>
void MeasureStartLatency(benchmark::State& state, Submit submit)
{
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // every thread idle again
        std::chrono::steady_clock::time_point begin;
        std::chrono::steady_clock::time_point start;
        Countdown countdown;
        countdown.Reset(1);
        begin = std::chrono::steady_clock::now();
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
    GetPools();
    MeasureStartLatency(state, [](std::function<void()> work) { ThreadPool::SubmitWork("Latency", "Bench", work); });
}

void BM_AsioStartLatency(benchmark::State& state)
{
    Pools& pools = GetPools();
    MeasureStartLatency(state, [&pools](std::function<void()> work) { boost::asio::post(pools.asio, work); });
}

BENCHMARK(BM_PoolTrivialWorks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AsioTrivialWorks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PoolOrderedWorks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AsioStrandWorks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PoolStartLatency)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_AsioStartLatency)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Keeps each benchmark's time per iteration to print the pairs' ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const char* pairs[][3] = {
            {"trivial works", "BM_PoolTrivialWorks/real_time", "BM_AsioTrivialWorks/real_time"},
            {"one order barrier vs a strand", "BM_PoolOrderedWorks/real_time", "BM_AsioStrandWorks/real_time"},
            {"start latency on an idle pool", "BM_PoolStartLatency/manual_time", "BM_AsioStartLatency/manual_time"},
        };
        std::printf("\npool / boost::asio::thread_pool (time ratio, %u threads):\n", NumThreads());
        for (const auto& pair : pairs) {
            auto pool = m_times.find(pair[1]);
            auto asio = m_times.find(pair[2]);
            if (pool != m_times.end() && asio != m_times.end() && asio->second > 0) {
                std::printf("  %-32s %.2f\n", pair[0], pool->second / asio->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pools.reset();
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
