#include "CurlWorker.h"

#include <mutex>

namespace Engine {

void CurlWorker::GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlWorker::CurlWorker()
{
    GlobalInit();
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { Run(); });
}

CurlWorker::~CurlWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    curl_multi_wakeup(m_multi);
    m_thread.join();
    for (auto& [easy, completion] : m_running) {
        curl_multi_remove_handle(m_multi, easy);
        curl_easy_cleanup(easy);
    }
    for (auto& [easy, completion] : m_incoming) curl_easy_cleanup(easy);
    curl_multi_cleanup(m_multi);
}

void CurlWorker::Add(CURL* easy, Completion completion)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_incoming.emplace_back(easy, std::move(completion));
    }
    m_wake.notify_all();
    curl_multi_wakeup(m_multi);
}

size_t CurlWorker::GetActiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_incoming.size() + m_running.size();
}

void CurlWorker::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Sleep without a transfer; with transfers, curl's poll below waits.
            m_wake.wait(lock, [this] { return m_stopping || !m_incoming.empty() || !m_running.empty(); });
            if (m_stopping) return;
            for (auto& [easy, completion] : m_incoming) {
                curl_multi_add_handle(m_multi, easy);
                m_running.emplace(easy, std::move(completion));
            }
            m_incoming.clear();
        }
        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(m_multi, easy);
            Completion completion;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto found = m_running.find(easy);
                if (found != m_running.end()) {
                    completion = std::move(found->second);
                    m_running.erase(found);
                }
            }
            if (completion) completion(result);
            curl_easy_cleanup(easy);
        }
        curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
    }
}

} // namespace Engine
