// A method call through LuaBind against a hand-written lua_CFunction doing the same
// work (check self, read an integer, add it). Prints the time ratio at the end.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include "LuaBind/LuaBind.h"

namespace {

// Times one Lua loop that calls Counter::Add, with the method bound through LuaBind in one
// benchmark and through a plain C function in the other. RunCalls holds everything the two share,
// and the push callable it receives decides which kind of object the script sees. The reporter
// keeps the measured times, from which main prints the ratio.
constexpr int kCallsPerRun = 1000;
// These must equal the function names given to BENCHMARK: the reporter stores times under those
// names, and a mismatch makes Time answer 0 and the ratio disappear.
const char* const kBound = "BoundMethodCall";
const char* const kHand = "HandWrittenMethodCall";

class Counter {
public:
    void Add(int n) { total_ += n; }
    long long Total() const { return total_; }

private:
    long long total_ = 0;
};

const char* const kHandMeta = "HandCounter";

int HandAdd(lua_State* L)
{
    // The userdata holds a pointer to the counter, not the counter, hence the extra dereference.
    auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, kHandMeta));
    counter->Add(static_cast<int>(luaL_checkinteger(L, 2)));
    return 0;
}

void PushHandCounter(lua_State* L, Counter* counter)
{
    *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = counter;
    // Fills the metatable only when it is new in this state. Either way it is left on top of the
    // stack for lua_setmetatable.
    if (luaL_newmetatable(L, kHandMeta)) {
        lua_newtable(L);
        lua_pushcfunction(L, &HandAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

// Runs `for i = 1, kCallsPerRun do counter:Add(1) end` with counter set by push.
template <class PushCounter>
void RunCalls(benchmark::State& state, PushCounter push)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    LuaBind::GetGlobalNamespace(L).BeginClass<Counter>("Counter").AddFunction("Add", &Counter::Add).EndClass();
    // Lua gets only a pointer to this local, which stays alive until after lua_close.
    Counter counter;
    push(L, &counter);
    lua_setglobal(L, "counter");
    std::string code = "local c = counter\nfor i = 1, " + std::to_string(kCallsPerRun) + " do c:Add(1) end";
    luaL_loadstring(L, code.c_str());
    // luaL_ref pops the compiled chunk, so the timed loop fetches it without compiling again.
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            // The message belongs to Lua, so it is read before the state closes.
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    benchmark::DoNotOptimize(counter.Total());
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    lua_close(L);
}

void BoundMethodCall(benchmark::State& state)
{
    RunCalls(state, [](lua_State* L, Counter* c) { LuaBind::Push(L, c); });
}
void HandWrittenMethodCall(benchmark::State& state)
{
    RunCalls(state, [](lua_State* L, Counter* c) { PushHandCounter(L, c); });
}

BENCHMARK(BoundMethodCall);
BENCHMARK(HandWrittenMethodCall);

// Keeps each benchmark's time per iteration so main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Skips aggregate rows such as means. With repetitions, the last one's time stays.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const
    {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double bound = reporter.Time(kBound);
    double hand = reporter.Time(kHand);
    // Skips the ratio, and a division by zero, when a filter left one benchmark out. Times of 60
    // and 40 print 1.50 x.
    if (bound > 0 && hand > 0) std::printf("LuaBind method call / hand-written lua_CFunction: %.2f x\n", bound / hand);
    benchmark::Shutdown();
    return 0;
}
