#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// One canned answer of the HTTP(S) test server, or a fault in its place.
struct WebReply {
    WebReply() = default;
    WebReply(int status_, std::string body_ = "") : status(status_), body(std::move(body_)) {}

    int status = 200;
    std::string body;
    std::string bodyFile; // sent instead of body when set (archives, big files)
    std::map<std::string, std::string> headers;
    std::string fault; // "", "drop" (close unanswered), "stall" (never answer), "truncate" (half the body)
    int delayMs = 0;
    int chunkBytes = 0;   // sends the body in pieces of this size ...
    int chunkDelayMs = 0; // ... with this pause between them
    std::string service;  // JSON of a login web service that answers instead (WebServer.cpp)
};

// One request the server saw.
struct WebRequest {
    std::string method;
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers; // names as the client wrote them
    std::string body;
    bool tls = false;
};

// The HTTP(S) test server (testing/WebServer), run as a child process on
// loopback ports it picks, with the build's self-signed certificate:
//
//   TestWebServer server;
//   server.Route("/Setting.xml", {WebReply{500}, WebReply{200, "<x/>"}});
//   std::string url = server.Url("/Setting.xml", true);    // https://127.0.0.1:port/...
//   ... Engine::HttpClient with SetSslCaFile(TestWebServer::CaFile()) ...
//   server.Requests()                                       // what arrived, in order
//
// Replies of a route are used in order and the last one repeats; a later
// route for the same path replaces an earlier one; unrouted paths get 404.
// Not thread-safe: use it from the test's thread.
class TestWebServer {
public:
    TestWebServer();
    ~TestWebServer();

    TestWebServer(const TestWebServer&) = delete;
    TestWebServer& operator=(const TestWebServer&) = delete;

    void Route(const std::string& path, const std::vector<WebReply>& replies, const std::string& method = "",
               bool prefix = false);
    void Clear();
    std::vector<WebRequest> Requests();
    std::vector<WebRequest> RequestsFor(const std::string& path);

    std::string Url(const std::string& path, bool tls = false) const;
    int Port(bool tls = false) const { return tls ? m_httpsPort : m_httpPort; }

    // The certificate the tests trust (a CA file for libcurl).
    static std::string CaFile();

private:
    std::string Command(const std::string& line);

    int m_pid = -1;
    FILE* m_toServer = nullptr;
    FILE* m_fromServer = nullptr;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

} // namespace TestSupport
