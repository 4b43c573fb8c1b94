/*
 * Sends HTTP requests with libcurl and passes the answers to the requests' callbacks on the main
 * thread. Send turns a request into a configured easy handle and gives it to a worker created on
 * first use. When the transfer ends, its completion fills in the response and queues Deliver on
 * the Director's scheduler; a refused request is answered through the same queue. A weak reference
 * to a small liveness object lets answers be dropped once the client is gone.
 */
#include "Engine/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "CurlWorker.h"
#include "Engine/Director.h"

namespace Engine {
namespace {

// Holds the one client. Null means there is none, which lets HasInstance ask without creating it.
std::unique_ptr<HttpClient>& Instance()
{
    static std::unique_ptr<HttpClient> instance;
    return instance;
}

// What one transfer owns while libcurl runs it.
struct Transfer {
    std::shared_ptr<HttpResponse> response;
    curl_slist* headers = nullptr;
    // libcurl keeps a pointer to this buffer, so it must live as long as the transfer. It starts
    // empty, which later shows whether a message was written.
    char error[CURL_ERROR_SIZE] = {};
    // libcurl does not copy the header list, so it may be freed only when the transfer is over. A
    // null list is accepted.
    ~Transfer() { curl_slist_free_all(headers); }
};

// The body arrives in pieces over several calls, hence the appending. Returning any count other
// than the one received would make libcurl abort the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    std::vector<char>& body = static_cast<Transfer*>(user)->response->ResponseData();
    body.insert(body.end(), data, data + size * count);
    return size * count;
}

// When redirects are followed, the header lines of the earlier answers are collected here too,
// ahead of those of the last one.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    std::vector<char>& header = static_cast<Transfer*>(user)->response->ResponseHeader();
    header.insert(header.end(), data, data + size * count);
    return size * count;
}

// Only the download counts are passed on; expected is 0 while the server has not told a length. A
// return value other than 0 would normally abort the transfer.
int OnProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t)
{
    static_cast<Transfer*>(user)->response->GetHttpRequest()->SetByteCounts(static_cast<double>(expected),
                                                                            static_cast<double>(received));
    return 0;
}

// A zero byte counts as well, because the line goes to libcurl as a C string and would be cut off
// there.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

} // namespace

// The client owns this object and queued work holds weak references to it, so locking one tells
// whether the client still exists.
struct HttpClient::Alive {
    HttpClient* client;
};

HttpClient* HttpClient::GetInstance()
{
    std::unique_ptr<HttpClient>& instance = Instance();
    if (!instance) instance = std::make_unique<HttpClient>();
    return instance.get();
}

bool HttpClient::HasInstance()
{
    return Instance() != nullptr;
}

void HttpClient::DestroyInstance()
{
    Instance().reset();
}

HttpClient::HttpClient() : m_alive(std::make_shared<Alive>(Alive{this})) {}

HttpClient::~HttpClient()
{
    m_alive.reset(); // completions already queued for the main thread see this
    // Goes after m_alive, so that a completion run while the worker is torn down already finds the
    // reference expired.
    m_worker.reset();
}

bool HttpClient::IsFetchableUrl(const std::string& url)
{
    auto startsWith = [&url](const char* scheme) {
        const std::string prefix(scheme);
        if (url.size() < prefix.size()) return false;
        return std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return startsWith("http://") || startsWith("https://");
}

void HttpClient::Send(const std::shared_ptr<HttpRequest>& request)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!request) return;
    auto transfer = std::make_shared<Transfer>();
    transfer->response = std::make_shared<HttpResponse>(request);
    // A request sent again would otherwise show the counts of its last run until the first
    // progress call.
    request->SetByteCounts(0.0, 0.0);

    std::string refusal;
    if (!IsFetchableUrl(request->GetUrl())) {
        refusal = "only http:// and https:// addresses are fetched";
    }
    // The loop runs to the end and overwrites refusal, so a bad header line is reported in
    // preference to a bad address.
    for (const std::string& line : request->GetHeaders()) {
        // A line break inside a header line would start a header the caller
        // never meant to send.
        if (HasLineBreak(line)) refusal = "a header line holds a line break";
    }
    if (!refusal.empty()) {
        transfer->response->SetErrorBuffer(refusal);
        std::weak_ptr<Alive> alive = m_alive;
        std::shared_ptr<HttpResponse> answer = transfer->response;
        Director::GetInstance().GetScheduler().PerformFunctionInMainThread([alive, answer] {
            if (std::shared_ptr<Alive> live = alive.lock()) live->client->Deliver(answer);
        });
        return;
    }

    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, request->GetUrl().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Without this libcurl may use signals for its timeouts, which does not suit a process with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // For libcurl 0 means its own default time, so zero and negative settings are raised to one
    // second.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::max(1, m_connectTimeoutSeconds)));
    // Together with the next option this ends a transfer that stays below one byte per second for
    // the read timeout. A long download that keeps moving is not cut off.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, m_readTimeoutSeconds)));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // The progress callback is not called unless this is set to 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    for (const std::string& line : request->GetHeaders()) {
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    if (transfer->headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    // libcurl keeps only the pointer to the body, so the request's data must not change before the
    // transfer ends.
    const std::vector<char>& data = request->GetRequestData();
    switch (request->GetRequestType()) {
    case HttpRequest::Type::POST:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets a body with zero bytes inside go out whole instead of being
        // measured as a C string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data.data());
        break;
    case HttpRequest::Type::PUT:
    case HttpRequest::Type::DELETE:
        // Setting POSTFIELDS makes libcurl send a POST; the custom word keeps the method as PUT or
        // DELETE while the body still goes along.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                         request->GetRequestType() == HttpRequest::Type::PUT ? "PUT" : "DELETE");
        if (!data.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data.data());
        }
        break;
    default:
        // Other request types are sent as GET, without their request data.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    }

    if (!m_worker) m_worker = std::make_unique<CurlWorker>();
    std::weak_ptr<Alive> alive = m_alive;
    // The captured transfer keeps alive the buffers, header list and error text that the handle
    // points to. The result speaks only of the transport: a 404 answer still arrives with
    // CURLE_OK.
    m_worker->Add(easy, [easy, transfer, alive](CURLcode result) {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        HttpResponse& response = *transfer->response;
        response.SetResponseCode(code);
        if (result != CURLE_OK) {
            // libcurl's own message is more exact but not always written; the general text for the
            // code stands in for it.
            response.SetErrorBuffer(transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(result));
        } else if (code >= 400) {
            response.SetErrorBuffer("HTTP status " + std::to_string(code));
        }
        // 200 to 399 count as success, so 304 does and 404 does not.
        response.SetSucceed(result == CURLE_OK && code >= 200 && code < 400);
        std::shared_ptr<HttpResponse> answer = transfer->response;
        Director::GetInstance().GetScheduler().PerformFunctionInMainThread([alive, answer] {
            // Locked at delivery, since the client may have been destroyed while the answer waited
            // in the queue.
            if (std::shared_ptr<Alive> live = alive.lock()) live->client->Deliver(answer);
        });
    });
}

void HttpClient::Deliver(const std::shared_ptr<HttpResponse>& response)
{
    // A copy, so that a callback that drops its request does not pull the
    // function it runs in from under itself.
    HttpRequest::Callback callback = response->GetHttpRequest()->GetResponseCallback();
    if (callback) callback(this, response);
}

} // namespace Engine
