#pragma once

namespace Engine {

// The process-wide HTTP client. For now it only carries the connect time-out
// that the app sets at start-up; requests (headers, body, completions on the
// main thread) come with a later change.
//
//   HttpClient::GetInstance()->SetTimeoutForConnect(5);
//   ...
//   HttpClient::DestroyInstance();   // at shutdown
//
// Main thread only, like the rest of the app's start-up and shutdown.
class HttpClient {
public:
    static constexpr int DEFAULT_CONNECT_TIMEOUT_SECONDS = 30;

    // Created on first use; DestroyInstance() drops it, so the next
    // GetInstance() starts again from the defaults.
    static HttpClient* GetInstance();
    static bool HasInstance();
    static void DestroyInstance();

    HttpClient() = default;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Whole seconds allowed for a connection to be made.
    void SetTimeoutForConnect(int seconds) { m_connectTimeoutSeconds = seconds; }
    int GetTimeoutForConnect() const { return m_connectTimeoutSeconds; }

private:
    int m_connectTimeoutSeconds = DEFAULT_CONNECT_TIMEOUT_SECONDS;
};

} // namespace Engine
