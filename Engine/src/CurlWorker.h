#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

// A thread that runs libcurl transfers through one multi handle, for the
// HTTP client and the file downloader:
//
//   CurlWorker worker;
//   CURL* easy = curl_easy_init(); ... options ...
//   worker.Add(easy, [](CURLcode result) { ... });   // on the worker thread
//
// The worker owns each easy handle from Add() until its completion has run,
// then cleans it up. The destructor aborts what is still running without
// calling its completion and joins the thread; it must not run on the
// worker thread itself.
class CurlWorker {
public:
    using Completion = std::function<void(CURLcode result)>;

    CurlWorker();
    ~CurlWorker();

    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    void Add(CURL* easy, Completion completion);
    // Transfers added and not completed yet.
    size_t GetActiveCount() const;

    // libcurl's process-wide set-up, once, before any handle is made.
    static void GlobalInit();

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<std::pair<CURL*, Completion>> m_incoming;
    std::map<CURL*, Completion> m_running;
    CURLM* m_multi = nullptr;
    std::thread m_thread;
};

} // namespace Engine
