#include "Engine/Downloader.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>

#include "CurlWorker.h"
#include "Engine/Director.h"
#include "Engine/HttpClient.h"

namespace Engine {
namespace {

using Clock = std::chrono::steady_clock;

// One file transfer while libcurl runs it (worker thread).
struct FileTransfer {
    std::shared_ptr<DownloadTask> task;
    std::string tempPath;
    FILE* file = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    std::int64_t lastReported = 0;
    Clock::time_point lastPost{};
    std::function<void(std::int64_t, std::int64_t, std::int64_t)> progress;

    ~FileTransfer()
    {
        // Aborted (downloader gone): never leave the partial file behind.
        if (file != nullptr) {
            std::fclose(file);
            std::remove(tempPath.c_str());
        }
    }
};

size_t OnFileBody(char* data, size_t size, size_t count, void* user)
{
    FileTransfer* transfer = static_cast<FileTransfer*>(user);
    return std::fwrite(data, 1, size * count, transfer->file);
}

int OnFileProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    FileTransfer* transfer = static_cast<FileTransfer*>(user);
    const Clock::time_point now = Clock::now();
    // One report per 20 ms at most, so a fast transfer does not flood the
    // main thread's queue.
    if (received != transfer->lastReported && now - transfer->lastPost >= std::chrono::milliseconds(20)) {
        transfer->progress(received - transfer->lastReported, received, expected);
        transfer->lastReported = received;
        transfer->lastPost = now;
    }
    return 0;
}

} // namespace

struct Downloader::Impl : std::enable_shared_from_this<Downloader::Impl> {
    Downloader* owner = nullptr;
    DownloaderHints hints;
    std::deque<std::shared_ptr<DownloadTask>> waiting;
    int running = 0;
    std::unique_ptr<CurlWorker> worker;

    struct Outcome {
        int errorCode = 0;
        int internalCode = 0;
        std::string text;
    };

    void StartWaiting();
    void Start(const std::shared_ptr<DownloadTask>& task);
    void Post(std::function<void(Impl&)> function)
    {
        std::weak_ptr<Impl> weak = weak_from_this();
        Director::GetInstance().GetScheduler().PerformFunctionInMainThread([weak, function] {
            if (std::shared_ptr<Impl> impl = weak.lock()) {
                if (impl->owner != nullptr) function(*impl);
            }
        });
    }
    void Finish(const std::shared_ptr<DownloadTask>& task, const Outcome& outcome);
};

void Downloader::Impl::StartWaiting()
{
    const int limit = std::max(3, hints.countOfMaxProcessingTasks);
    while (running < limit && !waiting.empty()) {
        std::shared_ptr<DownloadTask> task = waiting.front();
        waiting.pop_front();
        Start(task);
    }
}

void Downloader::Impl::Start(const std::shared_ptr<DownloadTask>& task)
{
    ++running;
    if (!HttpClient::IsFetchableUrl(task->requestURL)) {
        Post([task](Impl& impl) {
            impl.Finish(task, {ERROR_URL, 0, "only http:// and https:// addresses are fetched"});
        });
        return;
    }
    auto transfer = std::make_shared<FileTransfer>();
    transfer->task = task;
    transfer->tempPath = task->storagePath + hints.tempFileNameSuffix;
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(task->storagePath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
    transfer->file = std::fopen(transfer->tempPath.c_str(), "wb");
    if (transfer->file == nullptr) {
        const int error = errno;
        Post([task, error](Impl& impl) {
            impl.Finish(task, {ERROR_FILE, error, "cannot write " + task->storagePath});
        });
        return;
    }
    transfer->progress = [this, task](std::int64_t bytes, std::int64_t total, std::int64_t expected) {
        Post([task, bytes, total, expected](Impl& impl) {
            auto callback = impl.owner->onTaskProgress;
            if (callback) callback(*task, bytes, total, expected);
        });
    };

    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, task->requestURL.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const long timeout = std::max(1, hints.timeoutInSeconds);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!hints.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, hints.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnFileBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnFileProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());

    if (!worker) worker = std::make_unique<CurlWorker>();
    worker->Add(easy, [this, easy, transfer](CURLcode result) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        Outcome outcome;
        const bool closed = std::fclose(transfer->file) == 0;
        transfer->file = nullptr;
        if (result != CURLE_OK) {
            outcome = {ERROR_NETWORK, static_cast<int>(result),
                       transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(result)};
        } else if (status < 200 || status >= 300) {
            outcome = {ERROR_HTTP_STATUS, static_cast<int>(status), "HTTP status " + std::to_string(status)};
        } else if (!closed || std::rename(transfer->tempPath.c_str(), transfer->task->storagePath.c_str()) != 0) {
            outcome = {ERROR_FILE, errno, "cannot store " + transfer->task->storagePath};
        }
        if (outcome.errorCode != 0) std::remove(transfer->tempPath.c_str());
        std::shared_ptr<DownloadTask> task = transfer->task;
        Post([task, outcome](Impl& impl) { impl.Finish(task, outcome); });
    });
}

void Downloader::Impl::Finish(const std::shared_ptr<DownloadTask>& task, const Outcome& outcome)
{
    --running;
    StartWaiting();
    // Copies: the callback may destroy the downloader that holds them.
    if (outcome.errorCode == 0) {
        auto callback = owner->onFileTaskSuccess;
        if (callback) callback(*task);
    } else {
        auto callback = owner->onTaskError;
        if (callback) callback(*task, outcome.errorCode, outcome.internalCode, outcome.text);
    }
}

Downloader::Downloader() : Downloader(DownloaderHints()) {}

Downloader::Downloader(const DownloaderHints& hints) : m_impl(std::make_shared<Impl>())
{
    CurlWorker::GlobalInit();
    m_impl->owner = this;
    m_impl->hints = hints;
}

Downloader::~Downloader()
{
    m_impl->owner = nullptr;
    m_impl->waiting.clear();
    // Joins the transfer thread; aborted transfers remove their partial files.
    std::unique_ptr<CurlWorker> worker = std::move(m_impl->worker);
    worker.reset();
}

std::shared_ptr<const DownloadTask> Downloader::CreateDownloadFileTask(const std::string& url,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto task = std::make_shared<DownloadTask>(DownloadTask{identifier, url, storagePath});
    m_impl->waiting.push_back(task);
    m_impl->StartWaiting();
    return task;
}

} // namespace Engine
