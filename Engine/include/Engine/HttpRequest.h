#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class HttpClient;
class HttpResponse;

// One HTTP request for HttpClient::Send:
//
//   auto request = std::make_shared<HttpRequest>();
//   request->SetUrl("https://host/a?b=1");
//   request->SetRequestType(HttpRequest::Type::POST);
//   request->SetHeaders({"Content-Type: application/json"});
//   request->SetRequestData(body.data(), body.size());
//   request->SetResponseCallback([](HttpClient*, std::shared_ptr<HttpResponse> response) { ... });
//
// Set it up on one thread before sending and leave it alone afterwards; the
// byte counters alone are written by the client's thread while it runs and
// may be read from any thread.
class HttpRequest {
public:
    // The numbering callers store: 0 GET, 1 POST.
    enum class Type { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };
    using Callback = std::function<void(HttpClient* client, std::shared_ptr<HttpResponse> response)>;

    void SetUrl(const std::string& url) { m_url = url; }
    const std::string& GetUrl() const { return m_url; }
    void SetRequestType(Type type) { m_type = type; }
    Type GetRequestType() const { return m_type; }
    void SetTag(const std::string& tag) { m_tag = tag; }
    const std::string& GetTag() const { return m_tag; }
    // Header lines "Name: value", sent as given.
    void SetHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    const std::vector<std::string>& GetHeaders() const { return m_headers; }
    void SetRequestData(const char* data, size_t size) { m_data.assign(data, data + size); }
    const std::vector<char>& GetRequestData() const { return m_data; }
    void SetResponseCallback(Callback callback) { m_callback = std::move(callback); }
    const Callback& GetResponseCallback() const { return m_callback; }

    // Bytes of the reply body expected (0 while unknown) and received so far.
    double GetTotalBytesExpected() const { return m_bytesExpected.load(); }
    double GetTotalBytesReceived() const { return m_bytesReceived.load(); }
    void SetByteCounts(double expected, double received)
    {
        m_bytesExpected.store(expected);
        m_bytesReceived.store(received);
    }

private:
    std::string m_url;
    Type m_type = Type::UNKNOWN;
    std::string m_tag;
    std::vector<std::string> m_headers;
    std::vector<char> m_data;
    Callback m_callback;
    std::atomic<double> m_bytesExpected{0.0};
    std::atomic<double> m_bytesReceived{0.0};
};

// The answer to one request, handed to its callback on the main thread.
// Succeeded means a reply with a status below 400 arrived whole; the status
// code is 0 when no reply came. The header bytes are the reply's raw header
// lines, status line included.
class HttpResponse {
public:
    explicit HttpResponse(std::shared_ptr<HttpRequest> request) : m_request(std::move(request)) {}

    const std::shared_ptr<HttpRequest>& GetHttpRequest() const { return m_request; }
    bool IsSucceed() const { return m_succeed; }
    long GetResponseCode() const { return m_responseCode; }
    const std::vector<char>& GetResponseData() const { return m_data; }
    const std::vector<char>& GetResponseHeader() const { return m_header; }
    const std::string& GetErrorBuffer() const { return m_error; }

    void SetSucceed(bool succeed) { m_succeed = succeed; }
    void SetResponseCode(long code) { m_responseCode = code; }
    std::vector<char>& ResponseData() { return m_data; }
    std::vector<char>& ResponseHeader() { return m_header; }
    void SetErrorBuffer(const std::string& error) { m_error = error; }

private:
    std::shared_ptr<HttpRequest> m_request;
    bool m_succeed = false;
    long m_responseCode = 0;
    std::vector<char> m_data;
    std::vector<char> m_header;
    std::string m_error;
};

} // namespace Engine
