// Per-frame cost of the framework with the start-up components idle: the
// dispatcher, the task queue, the three managers and the engine's frame.
#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompFactory.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

void BM_IdleFrame(benchmark::State& state)
{
    const std::filesystem::path writable = std::filesystem::temp_directory_path() / "tovera-frame-bench";
    std::filesystem::create_directories(writable / "ToveraLua");
    // A main script that registers an empty module table and asks for one scene.
    {
        std::FILE* main = std::fopen((writable / "ToveraLua" / "main.lua").c_str(), "w");
        std::fputs("local t = {}\n"
                   "function t:StartModule() end\nfunction t:EnterModule() end\n"
                   "Tovera.GetModuleMgr():RegisterCallback(t)\n"
                   "Tovera.GetCore():AddSceneModules(1, {}, {1})\n"
                   "Tovera.GetCore():ChangeScene(1, {})\n",
                   main);
        std::fclose(main);
    }
    // Settings from a server that refuses at once: start-up ends in the
    // stored copy without leaving the machine.
    {
        std::FILE* environment = std::fopen((writable / Tovera::Environment::ENVIRONMENT_FILE).c_str(), "w");
        std::fputs("<e><name>testing</name></e>", environment);
        std::fclose(environment);
        Tovera::Environment::Servers servers;
        servers.testingCdnBase = "http://127.0.0.1:1";
        Tovera::Environment::SetServers(servers);
    }
    Engine::FileUtils::GetInstance().SetResourceRoot(writable.string());
    Engine::FileUtils::GetInstance().SetWritablePath(writable.string());
    Engine::Director& director = Engine::Director::GetInstance();
    Tovera::Baal::GetInstance()->Initailize(std::make_shared<Tovera::CompFactory>());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Tovera::Baal::GetInstance()->GetCompMgr()->IsStartUp(Tovera::COMP_ID_ENVIRONMENT) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        director.StepFrame(1.0f / 60);
    }
    for (int i = 0; i < 60; ++i) {
        director.StepFrame(1.0f / 60); // start-up and the first scene
    }
    for (auto _ : state) {
        director.StepFrame(1.0f / 60);
    }
    Tovera::Baal::GetInstance()->Finalize();
    director.Reset();
    std::filesystem::remove_all(writable);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
