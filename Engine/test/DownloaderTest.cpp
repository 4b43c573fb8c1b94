#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "Engine/Director.h"
#include "Engine/Downloader.h"
#include "TestSupport/StepUntil.h"
#include "TestSupport/TempFolder.h"
#include "WebServer/TestWebServer.h"

using TestSupport::TestWebServer;
using TestSupport::WebReply;

namespace {

void Frame()
{
    Engine::Director::GetInstance().GetScheduler().Update(0.0f);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DownloaderTest : public ::testing::Test {
protected:
    DownloaderTest()
    {
        Engine::DownloaderHints hints;
        hints.caFile = TestWebServer::CaFile();
        hints.timeoutInSeconds = 1;
        downloader = std::make_shared<Engine::Downloader>(hints);
        downloader->onFileTaskSuccess = [this](const Engine::DownloadTask& task) { done[task.identifier] = "ok"; };
        downloader->onTaskError = [this](const Engine::DownloadTask& task, int code, int, const std::string& text) {
            EXPECT_FALSE(text.empty());
            done[task.identifier] = "error " + std::to_string(code);
        };
    }

    bool WaitFor(size_t count)
    {
        return TestSupport::StepUntil(Frame, [&] { return done.size() >= count; });
    }

    TestWebServer server;
    TestSupport::TempFolder folder;
    std::shared_ptr<Engine::Downloader> downloader;
    std::map<std::string, std::string> done;
};

TEST_F(DownloaderTest, ManyFilesLandUnderTheirNamesWithNoTemporaryLeft)
{
    for (int i = 0; i < 7; ++i) {
        server.Route("/f" + std::to_string(i), {WebReply{200, "body " + std::to_string(i)}});
    }
    for (int i = 0; i < 7; ++i) {
        const std::string name = "f" + std::to_string(i);
        downloader->CreateDownloadFileTask(server.Url("/" + name, i % 2 == 0), folder.Path() + "sub/" + name, name);
    }
    ASSERT_TRUE(WaitFor(7));
    for (int i = 0; i < 7; ++i) {
        const std::string name = "f" + std::to_string(i);
        EXPECT_EQ("ok", done[name]);
        EXPECT_EQ("body " + std::to_string(i), ReadAll(folder.Path() + "sub/" + name));
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "sub/" + name + ".tmp"));
    }
}

// A failed download leaves what was under the name before, and no partial file.
TEST_F(DownloaderTest, FailuresKeepTheOldFileAndLeaveNoPartOfTheNewOne)
{
    WebReply cut{200, std::string(10000, 'n')};
    cut.fault = "truncate";
    WebReply stall;
    stall.fault = "stall";
    server.Route("/404", {WebReply{404, "<html>missing</html>"}});
    server.Route("/cut", {cut});
    server.Route("/stall", {stall});
    struct Case {
        std::string name;
        std::string url;
        int code;
    } cases[] = {
        {"404", server.Url("/404"), Engine::Downloader::ERROR_HTTP_STATUS},
        {"cut", server.Url("/cut", true), Engine::Downloader::ERROR_NETWORK},
        {"stall", server.Url("/stall"), Engine::Downloader::ERROR_NETWORK},
        {"ftp", "ftp://127.0.0.1/x", Engine::Downloader::ERROR_URL},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, "old");
        downloader->CreateDownloadFileTask(c.url, folder.Path() + c.name, c.name);
    }
    ASSERT_TRUE(WaitFor(4));
    for (const Case& c : cases) {
        EXPECT_EQ("error " + std::to_string(c.code), done[c.name]) << c.name;
        EXPECT_EQ("old", ReadAll(folder.Path() + c.name)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + c.name + ".tmp")) << c.name;
    }
}

TEST_F(DownloaderTest, ProgressReportsBytesAgainstTheExpectedTotal)
{
    WebReply slow{200, std::string(5000, 'p')};
    slow.chunkBytes = 1000;
    slow.chunkDelayMs = 40;
    server.Route("/slow", {slow});
    std::int64_t lastTotal = 0;
    std::int64_t sum = 0;
    bool sawPart = false;
    downloader->onTaskProgress = [&](const Engine::DownloadTask&, std::int64_t bytes, std::int64_t total,
                                     std::int64_t expected) {
        EXPECT_GE(total, lastTotal);
        EXPECT_EQ(5000, expected);
        sawPart = sawPart || total < 5000;
        lastTotal = total;
        sum += bytes;
    };
    downloader->CreateDownloadFileTask(server.Url("/slow"), folder.Path() + "slow", "slow");
    ASSERT_TRUE(WaitFor(1));
    EXPECT_EQ("ok", done["slow"]);
    EXPECT_TRUE(sawPart);
    EXPECT_EQ(sum, lastTotal);
}

// The owner may drop its downloader from inside a callback; nothing of the
// dropped downloader calls back afterwards.
TEST_F(DownloaderTest, CallbackMayDestroyItsDownloader)
{
    WebReply late{200, "late"};
    late.delayMs = 200;
    server.Route("/quick", {WebReply{200, "q"}});
    server.Route("/late", {late});
    int calls = 0;
    downloader->onFileTaskSuccess = [&](const Engine::DownloadTask&) {
        ++calls;
        downloader.reset();
    };
    downloader->onTaskError = [&](const Engine::DownloadTask&, int, int, const std::string&) { ++calls; };
    downloader->CreateDownloadFileTask(server.Url("/quick"), folder.Path() + "quick", "quick");
    downloader->CreateDownloadFileTask(server.Url("/late"), folder.Path() + "late", "late");
    ASSERT_TRUE(TestSupport::StepUntil(Frame, [&] { return calls > 0; }));
    TestSupport::StepFor(Frame, 400);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(downloader);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "late.tmp"));
}

} // namespace
