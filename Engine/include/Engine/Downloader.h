#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/ThreadChecker.h"

namespace Engine {

// One file to fetch.
struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

struct DownloaderHints {
    int countOfMaxProcessingTasks = 6; // transfers at once; never fewer than 3
    int timeoutInSeconds = 30;         // connect, and the longest silence once connected
    std::string tempFileNameSuffix = ".tmp";
    std::string caFile; // certificates to trust instead of the system's
};

// Fetches files over http:// and https:// into storage paths:
//
//   auto downloader = std::make_shared<Downloader>();
//   downloader->onFileTaskSuccess = [](const DownloadTask& task) { ... };
//   downloader->onTaskError = [](const DownloadTask& task, int code, int internal, const std::string& text) {
//   ... }; downloader->CreateDownloadFileTask(url, "/writable/a/b.png", "b.png");
//
// Each file is written to its storage path plus the temporary suffix and
// renamed over the storage path only when the whole body arrived with a
// 2xx status, so a failed or cut transfer never leaves a partial file under
// the real name. Missing parent folders are made.
//
// Every callback runs on the main thread (Director's scheduler). None
// comes after the downloader is destroyed, and a callback may drop the last
// reference to its own downloader. Main thread only.
class Downloader {
public:
    // Error codes of onTaskError; the internal code is libcurl's code, the
    // HTTP status or errno.
    static constexpr int ERROR_NETWORK = 1;
    static constexpr int ERROR_HTTP_STATUS = 2;
    static constexpr int ERROR_FILE = 3;
    static constexpr int ERROR_URL = 4;

    Downloader();
    explicit Downloader(const DownloaderHints& hints);
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Queued at once; it starts as soon as fewer transfers than allowed run.
    std::shared_ptr<const DownloadTask> CreateDownloadFileTask(const std::string& url, const std::string& storagePath,
                                                               const std::string& identifier = "");

    std::function<void(const DownloadTask& task, std::int64_t bytesReceived, std::int64_t totalBytesReceived,
                       std::int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr)>
        onTaskError;

private:
    Nodrik::ThreadChecker m_threadChecker;
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace Engine
