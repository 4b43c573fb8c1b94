// A patch folder of many files fetched over loopback: time from the
// manifest request to the end of the run, against the bytes moved, and
// against the engine downloader fetching the same files alone (the floor
// the patch road adds its checks and records to). The ratio is printed.
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "Engine/Director.h"
#include "Engine/Downloader.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompFactory.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/utils/DownloadMgr.h"
#include "WebServer/TestWebServer.h"

namespace {

constexpr int kFiles = 120;
constexpr int kFileBytes = 16 * 1024;

struct Setup {
    TestSupport::TestWebServer server;
    std::filesystem::path writable = std::filesystem::temp_directory_path() / "tovera-patch-bench";
    double patchSeconds = 0;
    double rawSeconds = 0;
    int patchRuns = 0;
    int rawRuns = 0;

    Setup()
    {
        std::filesystem::remove_all(writable);
        std::filesystem::create_directories(writable / "ToveraLua");
        std::FILE* environment = std::fopen((writable / Tovera::Environment::ENVIRONMENT_FILE).c_str(), "w");
        std::fputs("<e><name>testing</name></e>", environment);
        std::fclose(environment);
        Tovera::Environment::Servers servers;
        servers.testingCdnBase = "http://127.0.0.1:1";
        Tovera::Environment::SetServers(servers);
        Engine::FileUtils::GetInstance().SetResourceRoot(writable.string());
        Engine::FileUtils::GetInstance().SetWritablePath(writable.string());
        Tovera::Baal::GetInstance()->Initailize(std::make_shared<Tovera::CompFactory>());
        Engine::HttpClient::GetInstance()->SetSslCaFile(TestSupport::TestWebServer::CaFile());
        StepUntil([] { return Tovera::Baal::GetInstance()->GetCompMgr()->IsStartUp(Tovera::COMP_ID_ENVIRONMENT); });

        Json::Value manifest;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            server.Route("/patch/" + name, {TestSupport::WebReply{200, std::string(kFileBytes, char('a' + i % 26))}});
            manifest[name] = 1;
        }
        server.Route("/patch/Version.json",
                     {TestSupport::WebReply{200, Json::writeString(Json::StreamWriterBuilder(), manifest)}});
    }

    ~Setup()
    {
        if (patchRuns > 0 && rawRuns > 0) {
            std::printf("patch road / downloader alone: %.2f\n", (patchSeconds / patchRuns) / (rawSeconds / rawRuns));
        }
        if (Tovera::Baal* baal = Tovera::Baal::GetInstance()) baal->Finalize(); // gone when exit ran it first
        Engine::Director::GetInstance().Reset();
        std::filesystem::remove_all(writable);
    }

    template <class Condition>
    static void StepUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            Engine::Director::GetInstance().StepFrame(1.0f / 60);
        }
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void BM_PatchFolder(benchmark::State& state)
{
    Setup& setup = Shared();
    auto patches = std::make_shared<Tovera::DownloadMgr>();
    const std::string base = setup.server.Url("/patch/");
    for (auto _ : state) {
        std::filesystem::remove_all(setup.writable / "patch");
        const auto start = std::chrono::steady_clock::now();
        patches->UpdateVersion(base, "patch/", false, false, nullptr, 0);
        Setup::StepUntil([&] { return patches->IsFinish(); });
        patches->UpdateGameData(base, "patch/", false, false, nullptr);
        Setup::StepUntil([&] { return patches->IsFinish(); });
        setup.patchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++setup.patchRuns;
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_PatchFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloaderAlone(benchmark::State& state)
{
    Setup& setup = Shared();
    Engine::DownloaderHints hints;
    hints.countOfMaxProcessingTasks = Tovera::DownloadMgr::MAX_FILES_AT_ONCE;
    for (auto _ : state) {
        std::filesystem::remove_all(setup.writable / "raw");
        Engine::Downloader downloader(hints);
        int done = 0;
        downloader.onFileTaskSuccess = [&](const Engine::DownloadTask&) { ++done; };
        downloader.onTaskError = [&](const Engine::DownloadTask&, int, int, const std::string&) { ++done; };
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            downloader.CreateDownloadFileTask(setup.server.Url("/patch/" + name),
                                              (setup.writable / "raw" / name).string(), name);
        }
        Setup::StepUntil([&] { return done == kFiles; });
        setup.rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++setup.rawRuns;
    }
    state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_DownloaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0; // the shared setup prints the ratio when it goes, at exit
}
