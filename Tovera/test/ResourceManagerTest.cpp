/*
 * Sends requests through the framework's ResourceManager to a test server and checks both ends:
 * what the server received and which answers came back. The fixture starts the framework and keeps
 * the queue it works on. Queued requests move only while frames run, so a test queues first, then
 * runs frames through Idle or FramesUntil, and only then compares the server's requests with the
 * recorded answers. Picture loads, script tables and analytics events are checked through the same
 * queue.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Image.h"

#include <filesystem>
#include <limits>

#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Engine/LuaEngine.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/utils/EventTracker.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::HttpReqElement;
using Tovera::ResourceManager;

namespace {

class ResourceManagerTest : public ::testing::Test {
protected:
    ResourceManagerTest()
    {
        run.ChooseEnvironment("testing");
        run.Start();
        run.server.Clear(); // the settings download of the start-up
        queue = run.Queue();
    }

    // Queues a GET with the usual arguments and counts its answers.
    void Get(const std::string& url, int priority = 1, unsigned sends = 3)
    {
        // The arguments are address, variables, headers, type (0 GET, 1 POST), answer callback,
        // progress callback, number of sends, priority, time-out and whether the answer time goes
        // to analytics.
        queue->LoadHttpRequest(
            url, {}, {}, 0,
            [this, url](std::shared_ptr<Engine::HttpResponse> response) {
                // The body is built from its two ends and not from a bare pointer, so zero bytes
                // in it survive. An answer "n" from /next is recorded as the address followed by "
                // ok n".
                answers.push_back(url + (response->IsSucceed() ? " ok " : " failed ") +
                                  std::string(response->GetResponseData().begin(), response->GetResponseData().end()));
            },
            nullptr, sends, priority, 5000, false);
    }

    // Runs frames until no request is left and the state is idle again. The result is false when
    // that does not happen, so callers assert it before they look at any counts.
    bool Idle()
    {
        return run.FramesUntil(
            [this] { return queue->GetQueue().empty() && queue->GetState() == Tovera::REQUEST_IDLE; });
    }

    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const WebRequest& request : run.server.Requests()) paths.push_back(request.path);
        return paths;
    }

    ContentRun run;
    std::shared_ptr<ResourceManager> queue;
    std::vector<std::string> answers;
};

TEST_F(ResourceManagerTest, SmallerPriorityIsSentFirstAndNothingGoesOutBeforeTheNextFrame)
{
    run.server.Clear();
    run.server.Route("/five", {WebReply{200, "5"}});
    run.server.Route("/one", {WebReply{200, "1"}});
    Get(run.server.Url("/five"), 5);
    // Queued second but with the smaller number, so it has to overtake /five.
    Get(run.server.Url("/one", true), 1);
    // No frame has run since the two calls, so nothing may have reached the server.
    EXPECT_TRUE(run.server.Requests().empty());
    ASSERT_TRUE(Idle());
    EXPECT_EQ((std::vector<std::string>{"/one", "/five"}), Paths());
    EXPECT_EQ(2u, answers.size());
}

TEST_F(ResourceManagerTest, FailedSendsAreRepeatedAndOnlyTheLastAnswerIsReported)
{
    struct Case {
        std::vector<WebReply> replies;
        // The number of requests the server must see. In the first case three 500 replies use up
        // the three sends, so the "late" reply is never fetched; in the second a 404 is followed
        // by a 200, which ends the sending after two.
        size_t sends;
        std::string answer;
    } cases[] = {
        {{WebReply{500}, WebReply{500}, WebReply{500}, WebReply{200, "late"}}, 3, " failed "},
        {{WebReply{404}, WebReply{200, "second"}}, 2, " ok second"},
        {{WebReply{200, "first"}}, 1, " ok first"},
    };
    for (const Case& c : cases) {
        run.server.Clear();
        answers.clear();
        run.server.Route("/r", c.replies);
        std::vector<std::uint32_t> priorities;
        queue->LoadHttpRequest(
            run.server.Url("/r"), {}, {}, 0,
            [&](std::shared_ptr<Engine::HttpResponse> response) {
                priorities.push_back(queue->GetQueue().front().m_priority);
                answers.push_back(std::string(response->IsSucceed() ? " ok " : " failed ") +
                                  std::string(response->GetResponseData().begin(), response->GetResponseData().end()));
            },
            nullptr, 3, 1, 5000, false);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(c.sends, run.server.RequestsFor("/r").size());
        ASSERT_EQ(1u, answers.size());
        // Only the beginning is compared, because a failed answer may carry the error reply's body
        // after " failed ".
        EXPECT_EQ(0u, answers[0].find(c.answer)) << answers[0];
    }
}

// The request's own time-out ends a reply that never comes, however long
// the client's default silence is; a later send may still answer.
TEST_F(ResourceManagerTest, AStalledReplyEndsWithinTheRequestsOwnTimeOut)
{
    WebReply stall;
    stall.fault = "stall";
    struct Case {
        std::vector<WebReply> replies;
        // Both the number of sends allowed and the number expected at the server, so the last case
        // must stall once and then get "second" from its other send.
        unsigned sends;
        int type; // 0 GET, 1 POST (whose upload once hid the silence)
        std::string answer;
    } cases[] = {
        {{stall}, 1, 0, "failed"},
        {{stall}, 1, 1, "failed"},
        {{stall, WebReply{200, "second"}}, 2, 1, "ok second"},
    };
    for (const Case& c : cases) {
        run.server.Clear();
        run.server.Route("/stalls", c.replies);
        // This is the client-wide limit; the stall has to end by the request's own 1000, passed
        // below.
        Engine::HttpClient::GetInstance()->SetTimeoutForRead(600);
        std::vector<std::string> seen;
        queue->LoadHttpRequest(
            run.server.Url("/stalls"), {{"form", "value"}}, {}, c.type,
            [&](std::shared_ptr<Engine::HttpResponse> response) {
                const std::vector<char>& body = response->GetResponseData();
                // A failure must come with an error text: an empty error buffer records an empty
                // string, which does not match "failed".
                seen.push_back(response->IsSucceed() ? "ok " + std::string(body.begin(), body.end())
                                                     : std::string(response->GetErrorBuffer().empty() ? "" : "failed"));
            },
            nullptr, c.sends, 1, 1000, false);
        ASSERT_TRUE(Idle()) << c.answer;
        EXPECT_EQ(std::vector<std::string>{c.answer}, seen);
        EXPECT_EQ(c.sends, run.server.RequestsFor("/stalls").size());
    }
}

// The priority is unsigned and drops by one with each failed send, the last included. Starting at
// 1, three failures give 0, then 4294967295, then 4294967294.
TEST_F(ResourceManagerTest, PriorityOfAFailingRequestWrapsBelowZero)
{
    run.server.Route("/fail", {WebReply{500}});
    Get(run.server.Url("/fail"));
    std::vector<std::uint32_t> seen;
    ASSERT_TRUE(run.FramesUntil([&] {
        if (!queue->GetQueue().empty()) {
            const std::uint32_t priority = queue->GetQueue().front().m_priority;
            // The condition is evaluated again and again while a send is under way, so a value is
            // noted only when it differs from the last one.
            if (seen.empty() || seen.back() != priority) seen.push_back(priority);
        }
        // Tested after the priority has been read, so a value first visible together with the
        // final answer is still noted.
        return !answers.empty();
    }));
    const std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ((std::vector<std::uint32_t>{1, 0, top, top - 1}), seen);
}

TEST_F(ResourceManagerTest, StopLoadingByURLDropsTheRequestInFlightWithoutAnAnswer)
{
    WebReply slow{500};
    // The delay leaves time to cancel while the reply is pending. As the reply is a 500, a request
    // that was not cancelled would be sent again.
    slow.delayMs = 300;
    run.server.Route("/slow", {slow});
    run.server.Route("/next", {WebReply{200, "n"}});
    Get(run.server.Url("/slow"));
    Get(run.server.Url("/next"), 2);
    // Waits until the server has the request, so that it is in flight and not merely queued when
    // it is stopped.
    ASSERT_TRUE(run.FramesUntil([&] { return run.server.RequestsFor("/slow").size() == 1; }));
    // An address that matches no request must leave the one at the front alone.
    queue->StopLoadingByURL(run.server.Url("/nothing"));
    EXPECT_FALSE(queue->GetQueue().front().m_isCancelled);
    queue->StopLoadingByURL(run.server.Url("/slow"));
    ASSERT_TRUE(Idle());
    // Its failure was not answered and not resent; the next one went on.
    EXPECT_EQ(1u, run.server.RequestsFor("/slow").size());
    EXPECT_EQ((std::vector<std::string>{run.server.Url("/next") + " ok n"}), answers);
}

TEST_F(ResourceManagerTest, OnlyWebAddressesAreSent)
{
    // The first and last address contain "http:" further in, so looking for it anywhere would let
    // them through; only the beginning counts.
    for (const std::string& url : {std::string("ftp://127.0.0.1/x?u=http://127.0.0.1/"),
                                   std::string("file:///etc/hosts"), std::string("/relative/http:/x")}) {
        Get(url);
    }
    ASSERT_TRUE(Idle());
    // Such requests are dropped without a failure answer, so a caller that waits for its callback
    // hears nothing.
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(run.server.Requests().empty());
}

TEST_F(ResourceManagerTest, PostBodiesAndHeadersGoOutAsGiven)
{
    run.server.Route("/post", {WebReply{200, "ok"}}, "POST");
    queue->LoadHttpRequest(run.server.Url("/post"), {{"b", "2"}, {"a", "1 2"}}, {"X-Trace: abc"}, 1, nullptr, nullptr,
                           3, 1, 5000, false);
    HttpReqElement raw;
    raw.m_url = run.server.Url("/post", true);
    raw.m_type = 1;
    // With a raw body the post body goes out unchanged and the variables are left out, as the
    // check on the second request shows.
    raw.m_isRawBody = true;
    raw.m_postBody = "{\"gk\":12}";
    raw.m_variables = {{"ignored", "1"}};
    queue->LoadHttpRequest(raw);
    ASSERT_TRUE(Idle());
    std::vector<WebRequest> seen = run.server.RequestsFor("/post");
    ASSERT_EQ(2u, seen.size());
    // Variables go out sorted by key, not in the order given, and the space in "1 2" is not
    // encoded.
    EXPECT_EQ("a=1 2&b=2", seen[0].body);
    EXPECT_EQ("abc", seen[0].headers["X-Trace"]);
    EXPECT_EQ("{\"gk\":12}", seen[1].body);
}

TEST_F(ResourceManagerTest, ProgressRisesToAHundredOnTheMainThread)
{
    WebReply slow{200, std::string(5000, 's')};
    // 5000 bytes in pieces of 500 make ten pieces, 30 ms apart. The download thus spans several
    // frames, and percentages between 0 and 100 can be seen.
    slow.chunkBytes = 500;
    slow.chunkDelayMs = 30;
    run.server.Route("/big", {slow});
    // Filled by the progress callback without a lock, which relies on that callback running on the
    // thread that runs the frames.
    std::vector<int> percents;
    queue->LoadHttpRequest(
        run.server.Url("/big"), {}, {}, 0, [&](std::shared_ptr<Engine::HttpResponse>) { answers.push_back("done"); },
        [&](const std::string& url, int percent) {
            EXPECT_EQ(run.server.Url("/big"), url);
            percents.push_back(percent);
        },
        3, 1, 5000, false);
    ASSERT_TRUE(Idle());
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(100, percents.back());
    // Without this check a single jump to 100 would pass the ones above.
    EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }));
}

TEST_F(ResourceManagerTest, ScriptsQueueThroughTheirTable)
{
    // The length is given because the text holds a zero byte, at which the plain constructor would
    // stop.
    run.server.Route("/lua", {WebReply{200, std::string("a\0b", 3)}});
    run.server.Route("/silent", {WebReply{200, "x"}});
    const std::string url = run.server.Url("/lua");
    // The callback is put into the table after the request is queued, so it has to be looked up
    // when the answer arrives. The key 'k' is given twice and the first value wins, hence the body
    // "k=first". The second request has no callback, headers or variables, which shows that these
    // may be missing.
    ASSERT_TRUE(
        run.framework.Lua("Got = nil\n"
                          "local t = { m_type = 1, m_url = '" +
                          url +
                          "', m_loadAmount = 3, m_priority = 1, m_postBody = '',\n"
                          "  m_netBlockTimeout = 5000, m_headers = { 'X-A: 1' },\n"
                          "  m_variables = { { key = 'k', value = 'first' }, { key = 'k', value = 'second' } } }\n"
                          "Tovera.GetRscMgr():LoadHttpRequest(t)\n"
                          "t.m_callback = function(ok, u, body) Got = { ok, u, body } end\n"
                          "Tovera.GetRscMgr():LoadHttpRequest({ m_type = 0, m_url = '" +
                          run.server.Url("/silent") +
                          "',\n"
                          "  m_loadAmount = 3, m_priority = 1, m_postBody = '', m_netBlockTimeout = 5000 })"));
    // A table without a number it needs raises and queues nothing.
    EXPECT_FALSE(run.framework.Lua("Tovera.GetRscMgr():LoadHttpRequest({ m_type = 0, m_url = 'http://x/',\n"
                                   "  m_loadAmount = 3, m_postBody = '', m_netBlockTimeout = 5000 })"));
    // Only the two complete tables count; the one without m_priority left nothing behind.
    EXPECT_EQ(2u, queue->GetQueue().size());
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(run.framework.Lua("assert(Got[1] == true and Got[2] == '" + url + "' and Got[3] == 'a\\0b')"));
    std::vector<WebRequest> seen = run.server.RequestsFor("/lua");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("k=first", seen[0].body);
    EXPECT_EQ("1", seen[0].headers["X-A"]);
    EXPECT_EQ(1u, run.server.RequestsFor("/silent").size());
}

TEST_F(ResourceManagerTest, PictureLoader)
{
    const std::string folder = queue->GetImagePath() + "avatars";
    // A plain file in the place of the picture folder is replaced by the folder.
    Engine::FileUtils::GetInstance().WriteText(folder, "not a folder");
    std::vector<std::string> results;
    auto record = [&](bool ok, const std::string& path) { results.push_back((ok ? "ok " : "failed ") + path); };

    run.server.Route("/short.png", {WebReply{200, std::string(99, 'p')}});
    queue->LoadImageFromURL(run.server.Url("/short.png"), "avatars", "short.png", false, record);
    // The folder is made within the call itself, before any frame runs.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Not a picture: decoding fails, and so does the load.
    run.server.Route("/junk.png", {WebReply{200, std::string(100, 'j')}});
    queue->LoadImageFromURL(run.server.Url("/junk.png"), "avatars", "junk.png", true, record);
    ASSERT_TRUE(Idle());
    // A failure reports an empty path, so nothing follows "failed ".
    EXPECT_EQ((std::vector<std::string>{"failed ", "failed "}), results);
    EXPECT_FALSE(std::filesystem::exists(folder + "/junk.png"));

    // A picture already on disk is answered at once, unless forced.
    results.clear();
    // The content is no picture, yet the load succeeds: a stored file is answered without being
    // decoded.
    Engine::FileUtils::GetInstance().WriteText(folder + "/have.png", "stored");
    queue->LoadImageFromURL(run.server.Url("/have.png"), "avatars", "have.png", false, record);
    EXPECT_EQ((std::vector<std::string>{"ok " + folder + "/have.png"}), results);
    // Answered within the call and without a request, since no frame has run.
    EXPECT_TRUE(queue->GetQueue().empty());
    run.server.Route("/have.png", {WebReply{200, std::string(200, 'h')}});
    queue->LoadImageFromURL(run.server.Url("/have.png"), "avatars", "have.png", true, record);
    ASSERT_TRUE(Idle());
    // Forcing sends a request although the file exists. The 200 bytes do not decode, but that
    // failure is not a reason to send again.
    EXPECT_EQ(1u, run.server.RequestsFor("/have.png").size());

    // A real picture is saved as it came, its alpha kept.
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
    // Alpha runs 0, 4, ... 252 and starts over after 64 pixels, four times in all, while red stays
    // 200 even where alpha is 0. Multiplying colour by alpha would turn that red into 0 and show
    // up in the final comparison.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 3] = static_cast<std::uint8_t>(i % 256);
    }
    Engine::Image source;
    ASSERT_TRUE(source.InitWithRawData(pixels.data(), pixels.size(), 16, 16, false));
    const std::string sourcePath = queue->GetImagePath() + "source.png";
    ASSERT_TRUE(source.SaveToFile(sourcePath, false));
    // A file that cannot be read becomes an empty string and fails the size check below.
    const std::string encoded = Engine::FileUtils::GetInstance().ReadText(sourcePath).value_or("");
    // An answer of 99 bytes failed above, so the real picture must be larger than that to test
    // saving.
    ASSERT_GE(encoded.size(), 100u);
    WebReply real(200);
    real.bodyFile = sourcePath; // binary bodies go by file
    run.server.Route("/real.png", {real});
    results.clear();
    queue->LoadImageFromURL(run.server.Url("/real.png"), "avatars", "real.png", true, record);
    ASSERT_TRUE(Idle());
    EXPECT_EQ((std::vector<std::string>{"ok " + folder + "/real.png"}), results);
    const std::string saved = Engine::FileUtils::GetInstance().ReadText(folder + "/real.png").value_or("");
    Engine::Image stored;
    ASSERT_TRUE(stored.InitWithImageData(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
    // Must hold before the comparison: without alpha a pixel would take fewer than four bytes, and
    // comparing 1024 bytes would read past the end of the data.
    ASSERT_TRUE(stored.HasAlpha());
    EXPECT_EQ(0, std::memcmp(stored.GetData(), pixels.data(), pixels.size()));
}

TEST_F(ResourceManagerTest, AnswerTimesGoToAnalyticsWhenAsked)
{
    std::vector<std::string> events;
    Tovera::EventTracker::SetSink(
        [&](const std::string& category, const std::string& action, const std::string& label, int value) {
            // The measured time differs from run to run, so only its sign is checked; a negative
            // one would change the text.
            events.push_back(category + " " + action + " " + label + (value >= 0 ? "" : " negative"));
        });
    run.server.Route("/timed", {WebReply{200, "t"}});
    queue->LoadHttpRequest(run.server.Url("/timed"), {}, {}, 0, nullptr, nullptr, 3, 1, 5000, true);
    // Differs in its last argument, which is false, so it must add no event. Neither request has a
    // callback, so both are allowed to be null.
    queue->LoadHttpRequest(run.server.Url("/untimed"), {}, {}, 0, nullptr, nullptr, 1, 1, 5000, false);
    ASSERT_TRUE(Idle());
    // The sink is shared by the whole program and refers to the local events, so it must be taken
    // out before they go.
    Tovera::EventTracker::SetSink(nullptr);
    EXPECT_EQ((std::vector<std::string>{"HttpResponseHandler 1.2.3 " + run.server.Url("/timed")}), events);
}

} // namespace
