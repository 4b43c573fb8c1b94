#pragma once

#include <memory>
#include <string>

#include "Engine/HttpRequest.h"

namespace Engine {

class CurlWorker;

// The process-wide HTTP client over libcurl:
//
//   HttpClient* client = HttpClient::GetInstance();
//   client->SetTimeoutForConnect(5);
//   client->Send(request);                 // callback later, on the main thread
//   ...
//   HttpClient::DestroyInstance();         // at shutdown
//
// Requests run on the client's own thread, several at once; each callback
// runs on the main thread (Director's scheduler), in a frame after the
// reply came. Only http:// and https:// addresses are fetched; anything
// else fails at once. TLS peers are checked against the system's
// certificates (or the CA file set here). A connection that stays silent
// for the read time-out is given up, so a server that accepts and never
// answers fails the request instead of holding it forever.
//
// Time-outs are read when a request is sent. Destroying the client drops
// what is still running: those callbacks never come. Main thread only.
class HttpClient {
public:
    static constexpr int DEFAULT_CONNECT_TIMEOUT_SECONDS = 30;
    static constexpr int DEFAULT_READ_TIMEOUT_SECONDS = 60;

    // Created on first use; DestroyInstance() drops it, so the next
    // GetInstance() starts again from the defaults.
    static HttpClient* GetInstance();
    static bool HasInstance();
    static void DestroyInstance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Whole seconds allowed for a connection to be made.
    void SetTimeoutForConnect(int seconds) { m_connectTimeoutSeconds = seconds; }
    int GetTimeoutForConnect() const { return m_connectTimeoutSeconds; }
    // Whole seconds a connection may stay silent once made.
    void SetTimeoutForRead(int seconds) { m_readTimeoutSeconds = seconds; }
    int GetTimeoutForRead() const { return m_readTimeoutSeconds; }
    // A PEM file of certificates to trust instead of the system's.
    void SetSslCaFile(const std::string& path) { m_caFile = path; }
    const std::string& GetSslCaFile() const { return m_caFile; }

    void Send(const std::shared_ptr<HttpRequest>& request);

    // Whether the address is one the client fetches (http:// or https://).
    static bool IsFetchableUrl(const std::string& url);

private:
    struct Alive;

    void Deliver(const std::shared_ptr<HttpResponse>& response);

    int m_connectTimeoutSeconds = DEFAULT_CONNECT_TIMEOUT_SECONDS;
    int m_readTimeoutSeconds = DEFAULT_READ_TIMEOUT_SECONDS;
    std::string m_caFile;
    std::shared_ptr<Alive> m_alive;
    std::unique_ptr<CurlWorker> m_worker;
};

}  // namespace Engine
