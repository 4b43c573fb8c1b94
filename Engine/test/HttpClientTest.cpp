/*
 * Sends requests to a local test web server and checks both the answer the client delivers and the
 * request the server recorded. Answers reach their callback while the main thread runs scheduler
 * updates, so the tests step frames until the callback has run, or leave frames out to hold an
 * answer back. The client is a shared instance that the fixture destroys after each test, together
 * with its settings. Tests that use the server's TLS side successfully depend on the certificate
 * file that Client() sets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Director.h"
#include "Engine/HttpClient.h"
#include "TestSupport/StepUntil.h"
#include "WebServer/TestWebServer.h"

using TestSupport::TestWebServer;
using TestSupport::WebReply;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Runs before the server member is destroyed, so the client is gone while the server still
    // stands. It does no harm if a test has already destroyed the client.
    ~HttpClientTest() override { Engine::HttpClient::DestroyInstance(); }

    Engine::HttpClient* Client()
    {
        Engine::HttpClient* client = Engine::HttpClient::GetInstance();
        // Set on each call, because a client created after a destroy starts without earlier
        // settings.
        client->SetSslCaFile(TestWebServer::CaFile());
        return client;
    }

    // Sends and steps main-thread frames until the answer came.
    std::shared_ptr<Engine::HttpResponse> Fetch(const std::shared_ptr<Engine::HttpRequest>& request)
    {
        std::shared_ptr<Engine::HttpResponse> answer;
        int calls = 0;
        request->SetResponseCallback([&](Engine::HttpClient*, std::shared_ptr<Engine::HttpResponse> response) {
            answer = response;
            ++calls;
        });
        Client()->Send(request);
        // An ASSERT macro returns without a value, which a function with a result does not allow.
        // After a time-out the answer stays null, and the caller has to notice.
        EXPECT_TRUE(TestSupport::StepUntil(Frame, [&] { return calls > 0; }));
        // Stepping goes on a little after the first answer, so that a second callback would still
        // be counted.
        TestSupport::StepFor(Frame, 30);
        EXPECT_EQ(1, calls);
        return answer;
    }

    // The update passes no elapsed time; it is run for the answers that the scheduler hands over
    // on this thread.
    static void Frame() { Engine::Director::GetInstance().GetScheduler().Update(0.0f); }

    static std::shared_ptr<Engine::HttpRequest> Get(const std::string& url)
    {
        auto request = std::make_shared<Engine::HttpRequest>();
        request->SetUrl(url);
        request->SetRequestType(Engine::HttpRequest::Type::GET);
        return request;
    }

    // The fixture is built anew for each test, so routes and recorded requests do not carry over.
    TestWebServer server;
};

TEST_F(HttpClientTest, InstanceKeepsTheConnectTimeOutUntilDestroyed)
{
    // Starts from no instance, so the defaults below are those of a freshly created client.
    Engine::HttpClient::DestroyInstance();
    EXPECT_FALSE(Engine::HttpClient::HasInstance());

    Engine::HttpClient* client = Engine::HttpClient::GetInstance();
    EXPECT_TRUE(Engine::HttpClient::HasInstance());
    EXPECT_EQ(Engine::HttpClient::DEFAULT_CONNECT_TIMEOUT_SECONDS, client->GetTimeoutForConnect());

    client->SetTimeoutForConnect(5);
    EXPECT_EQ(client, Engine::HttpClient::GetInstance());
    EXPECT_EQ(5, Engine::HttpClient::GetInstance()->GetTimeoutForConnect());

    // A destroyed client is gone with its settings; the next one starts fresh.
    Engine::HttpClient::DestroyInstance();
    EXPECT_FALSE(Engine::HttpClient::HasInstance());
    EXPECT_EQ(Engine::HttpClient::DEFAULT_CONNECT_TIMEOUT_SECONDS,
              Engine::HttpClient::GetInstance()->GetTimeoutForConnect());
    Engine::HttpClient::DestroyInstance();
    Engine::HttpClient::DestroyInstance(); // twice is harmless
    EXPECT_FALSE(Engine::HttpClient::HasInstance());
}

TEST_F(HttpClientTest, HttpsGetGivesBodyStatusAndRawHeaderBytesOnTheMainThread)
{
    WebReply reply;
    // Eight bytes with a NUL in the middle; the explicit length keeps the part after it.
    reply.body = std::string("pic\0ture", 8);
    reply.headers["X-Session"] = "abc";
    server.Route("/a", {reply});

    // The route is matched on the path alone, and the query is recorded apart as "x=1". The second
    // argument asks for the https address.
    auto request = Get(server.Url("/a?x=1", true));
    request->SetTag("tag-a");
    request->SetHeaders({"X-Token: 12", "Accept: text/plain"});
    std::shared_ptr<Engine::HttpResponse> response = Fetch(request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->IsSucceed());
    EXPECT_EQ(200, response->GetResponseCode());
    EXPECT_EQ(reply.body, std::string(response->GetResponseData().begin(), response->GetResponseData().end()));
    const std::string header(response->GetResponseHeader().begin(), response->GetResponseHeader().end());
    // The header bytes begin with the status line, and each header keeps its line break, as the
    // next check shows.
    EXPECT_EQ(0u, header.find("HTTP/1.1 200")) << header;
    EXPECT_NE(std::string::npos, header.find("X-Session: abc\r\n")) << header;
    // The response leads back to its request, so a callback can tell by the tag which one was
    // answered.
    EXPECT_EQ("tag-a", response->GetHttpRequest()->GetTag());
    // Counts the eight body bytes and leaves the header out.
    EXPECT_EQ(8.0, request->GetTotalBytesReceived());

    std::vector<TestSupport::WebRequest> seen = server.RequestsFor("/a");
    // Guards the index below, and also shows that the request was sent once.
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].tls);
    EXPECT_EQ("GET", seen[0].method);
    EXPECT_EQ("x=1", seen[0].query);
    EXPECT_EQ("12", seen[0].headers["X-Token"]);
}

TEST_F(HttpClientTest, PostSendsTheBodyBytesExactly)
{
    server.Route("/form", {WebReply{200, "ok"}}, "POST");
    auto request = Get(server.Url("/form"));
    request->SetRequestType(Engine::HttpRequest::Type::POST);
    // Ten bytes with a space and a NUL: encoding the body as a form or stopping at the NUL would
    // change what the server records.
    const std::string body("a=1 2&b=\0x", 10);
    request->SetRequestData(body.data(), body.size());
    ASSERT_TRUE(Fetch(request)->IsSucceed());
    std::vector<TestSupport::WebRequest> seen = server.RequestsFor("/form");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ(body, seen[0].body);
}

// Bytes that are not UTF-8 (a Big5 reply, binary data) cross both ways as
// they are: what the server sends and what it records.
TEST_F(HttpClientTest, BodiesThatAreNotUtf8ArriveAndAreRecordedByteForByte)
{
    // The last entry starts with a NUL, so it needs its length spelled out, or the string would be
    // empty.
    const std::string bodies[] = {
        "\xA5\x78\xA5\x5F,203.0.113.9,x",   // Big5 text
        "\xB3\x5C\\\x5C",                   // a 0x5C second byte beside real backslashes
        std::string("\x00\x80\xFF\xC3", 4), // NUL, a lone UTF-8 lead, bytes no text uses
    };
    for (const std::string& body : bodies) {
        // Without this the second round would find two recorded requests and fail the count below.
        server.Clear();
        server.Route("/bytes", {WebReply{200, body}});
        auto request = Get(server.Url("/bytes"));
        request->SetRequestType(Engine::HttpRequest::Type::POST);
        request->SetRequestData(body.data(), body.size());
        std::shared_ptr<Engine::HttpResponse> answer = Fetch(request);
        ASSERT_TRUE(answer && answer->IsSucceed());
        EXPECT_EQ(body, std::string(answer->GetResponseData().begin(), answer->GetResponseData().end()));
        std::vector<TestSupport::WebRequest> seen = server.RequestsFor("/bytes");
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ(body, seen[0].body);
    }
}

// Every way a request fails ends in exactly one failed answer.
TEST_F(HttpClientTest, FaultsEndInOneFailedAnswer)
{
    WebReply drop;
    drop.fault = "drop";
    WebReply stall;
    stall.fault = "stall";
    WebReply cut{200, std::string(4000, 'z')};
    cut.fault = "truncate";
    server.Route("/404", {WebReply{404, "gone"}});
    server.Route("/500", {WebReply{500, "boom"}});
    server.Route("/drop", {drop});
    server.Route("/stall", {stall});
    server.Route("/cut", {cut});
    struct Case {
        std::string url;
        // 0 stands for no HTTP status received. The cut reply expects 200 and still fails, because
        // its status line arrived before the body broke off, so the status alone does not tell
        // success.
        long status;
    } cases[] = {
        {server.Url("/404"), 404},   {server.Url("/500", true), 500},   {server.Url("/drop"), 0},
        {server.Url("/stall"), 0},   {server.Url("/cut"), 200},         {"ftp://127.0.0.1/x", 0},
        {"file:///etc/hostname", 0}, {"http://127.0.0.1:1/refused", 0},
    };
    // A short limit lets the stalled reply end soon. It is set on the shared instance, which Fetch
    // then uses again.
    Client()->SetTimeoutForRead(1);
    for (const Case& c : cases) {
        std::shared_ptr<Engine::HttpResponse> response = Fetch(Get(c.url));
        ASSERT_TRUE(response) << c.url;
        EXPECT_FALSE(response->IsSucceed()) << c.url;
        EXPECT_EQ(c.status, response->GetResponseCode()) << c.url;
        EXPECT_FALSE(response->GetErrorBuffer().empty()) << c.url;
    }
}

TEST_F(HttpClientTest, UntrustedCertificateFails)
{
    server.Route("/a", {WebReply{200, "secret"}});
    // Goes round Client() and Fetch(), because both would set the test certificate file again and
    // make the connection succeed.
    Engine::HttpClient* client = Engine::HttpClient::GetInstance();
    client->SetSslCaFile(""); // the system's certificates, which do not know ours
    auto request = Get(server.Url("/a", true));
    int calls = 0;
    std::shared_ptr<Engine::HttpResponse> answer;
    request->SetResponseCallback([&](Engine::HttpClient*, std::shared_ptr<Engine::HttpResponse> response) {
        answer = response;
        ++calls;
    });
    client->Send(request);
    ASSERT_TRUE(TestSupport::StepUntil(Frame, [&] { return calls > 0; }));
    EXPECT_FALSE(answer->IsSucceed());
    // The connection fails before the body is sent, so none of it may turn up in the failed
    // answer.
    EXPECT_TRUE(answer->GetResponseData().empty());
}

TEST_F(HttpClientTest, HeaderLineWithALineBreakIsNotSent)
{
    server.Route("/a", {WebReply{200, "x"}});
    auto request = Get(server.Url("/a"));
    // Written out as it is, this single entry would become two header lines, the second one a
    // header of its own.
    request->SetHeaders({"X-Name: a\r\nX-Admin: 1"});
    EXPECT_FALSE(Fetch(request)->IsSucceed());
    // The request is refused before it leaves, so the server has nothing on record.
    EXPECT_TRUE(server.RequestsFor("/a").empty());
}

TEST_F(HttpClientTest, ByteCountsGrowWhileTheBodyArrives)
{
    WebReply slow{200, std::string(6000, 'b')};
    // 6000 bytes in pieces of 1000 with 40 ms between them spread the body over many frames, so
    // values between 0 and 6000 can be observed.
    slow.chunkBytes = 1000;
    slow.chunkDelayMs = 40;
    server.Route("/slow", {slow});
    auto request = Get(server.Url("/slow"));
    bool done = false;
    request->SetResponseCallback([&](Engine::HttpClient*, std::shared_ptr<Engine::HttpResponse>) { done = true; });
    Client()->Send(request);
    bool sawPart = false;
    ASSERT_TRUE(TestSupport::StepUntil(
        [&] {
            Frame();
            const double received = request->GetTotalBytesReceived();
            // Both ends are excluded: 0 and 6000 would also be seen if the count jumped once at
            // the end.
            if (received > 0 && received < 6000) {
                sawPart = true;
                // The full size is already known while the body is still on its way.
                EXPECT_EQ(6000.0, request->GetTotalBytesExpected());
            }
        },
        [&] { return done; }));
    EXPECT_TRUE(sawPart);
    EXPECT_EQ(6000.0, request->GetTotalBytesReceived());
}

TEST_F(HttpClientTest, NoCallbackAfterTheClientIsDestroyed)
{
    WebReply slow{200, "late"};
    // Keeps this request unanswered when the client is destroyed, next to the quick one whose
    // answer has already come.
    slow.delayMs = 300;
    server.Route("/late", {slow});
    server.Route("/now", {WebReply{200, "now"}});
    int calls = 0;
    auto count = [&](Engine::HttpClient*, std::shared_ptr<Engine::HttpResponse>) { ++calls; };
    auto late = Get(server.Url("/late"));
    late->SetResponseCallback(count);
    auto now = Get(server.Url("/now"));
    now->SetResponseCallback(count);
    Client()->Send(late);
    Client()->Send(now);
    // The quick answer is waiting for the main thread when the client goes.
    ASSERT_TRUE(TestSupport::StepUntil([] {}, [&] { return server.RequestsFor("/now").size() == 1; }));
    // The server records a request before the client has the reply, so this gives the answer time
    // to arrive. The step does nothing, as a frame would deliver it.
    TestSupport::StepFor([] {}, 100);
    Engine::HttpClient::DestroyInstance();
    // Runs frames well past the 300 ms delay, so a callback from either request would be counted.
    TestSupport::StepFor(Frame, 500);
    EXPECT_EQ(0, calls);
}

} // namespace
