// Social logins, the backup login and the registrations through the real
// session component, driven by scripts, against the web-services test
// server and the platform test servers.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "Engine/HttpClient.h"
#include "Nodrik/Unicode.h"
#include "Nodrik/UrlEncode.h"
#include "TestSupport/StepUntil.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/LineCross.h"
#include "WebServer/TestWebServer.h"
#include "support/SessionRun.h"

using namespace TestSupport;

namespace {

const char* const kLoginCode = "04A1B2C3D4E5F60718293A4B5C6D7E8F9000112233445566778899AABBCCDDEEFF";
const char* const kFbToken = "EAAfbTokenQ7x";
const char* const kLineToken = "line-tok-5Kp";
const char* const kWeChatCode = "wx-code-91";
const char* const kAppleCode = "ap-code-3Tz";
const char* const kSession = "sess=N1x";
// "Mahjong" in traditional Chinese, UTF-8.
const std::string kMahjong = "\xE9\xBA\xBB\xE5\xB0\x87";

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// A token exchange that knows one proof as an account (codes) or as a new one.
WebReply Exchange(const std::string& proofField, const std::string& proof, bool known)
{
    Json::Value service;
    service["kind"] = "exchange";
    service["proof"] = proofField;
    if (known) {
        service["codes"][proof] = kLoginCode;
    } else {
        service["newAccounts"].append(proof);
        service["cookie"] = kSession;
    }
    WebReply reply;
    reply.service = Compact(service);
    return reply;
}

WebReply Registration(const std::string& cookie = kSession)
{
    Json::Value service;
    service["kind"] = "register";
    service["cookie"] = cookie;
    service["code"] = kLoginCode;
    WebReply reply;
    reply.service = Compact(service);
    return reply;
}

WebReply Service(const std::string& kind, const std::string& key = "", const std::string& value = "")
{
    Json::Value service;
    service["kind"] = kind;
    if (!key.empty()) {
        service[key] = value;
    }
    WebReply reply;
    reply.service = Compact(service);
    return reply;
}

std::map<std::string, std::string> FormOf(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        start = end + 1;
    }
    return fields;
}

// One social road as the scripts and the Java side drive it.
struct Road {
    const char* name;
    const char* exchangePath;
    const char* proofField;
    const char* proof;
    const char* registerPath;
    const char* errorCallback;
    bool reportsBackupFlag;
    std::uint32_t loginType;
    std::function<void(SessionRun&)> start;
};

void StartFacebook(SessionRun& s)
{
    ASSERT_TRUE(s.Lua("net:StartLoginByFB()"));
    // The Java side answers on a thread of its own.
    std::thread java([] { Tovera::FacebookCross::DeliverLoginResult(true, "", ""); });
    java.join();
}

void StartLine(SessionRun& s)
{
    ASSERT_TRUE(s.Lua("net:StartLineLogin()"));
    ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LINE_LOGIN; }));
    // What the LINE native hands to the main thread.
    Tovera::LineLoginResultTask(true, kLineToken, "")();
}

// WeChat and Apple have no Java side here: their results arrive as a
// bridge would deliver them, after the road has started.
void StartWeChat(SessionRun& s)
{
    ASSERT_TRUE(s.Lua("net:StartWeChatLogin()"));
    ASSERT_TRUE(s.FramesUntil("lua OnWeChatLoginError Call Func Error"));
    std::thread java([&] { s.net->OnWeChatLoginResult(true, kWeChatCode); });
    java.join();
}

void StartApple(SessionRun& s)
{
    ASSERT_TRUE(s.Lua("net:StartAppleLogin()"));
    ASSERT_TRUE(s.FramesUntil("lua OnAppleLoginError Call Func Error false"));
    std::thread java([&] { s.net->OnAppleLoginResult(true, kAppleCode, "Chen", "Mei", "mei+tw@example.com", ""); });
    java.join();
}

const Road kRoads[] = {
    {"facebook", "/fb/check", "token", kFbToken, "/fb/register", "OnFacebookLoginError", true, 1, StartFacebook},
    {"line", "/line/login", "access_token", kLineToken, "/line/register", "OnLineLoginError", true, 4, StartLine},
    {"wechat", "/wechat/login", "code", kWeChatCode, "/wechat/register", "OnWeChatLoginError", false, 5, StartWeChat},
    {"apple", "/apple/login", "code", kAppleCode, "/apple/register", "OnAppleLoginError", true, 6, StartApple},
};

const Road& RoadNamed(const std::string& name)
{
    return *std::find_if(std::begin(kRoads), std::end(kRoads), [&](const Road& road) { return road.name == name; });
}

std::string ErrorLine(const Road& road, const std::string& text, bool backup = false)
{
    return std::string("lua ") + road.errorCallback + " " + text +
           (road.reportsBackupFlag ? (backup ? " true" : " false") : "");
}

// The session on the "session" fixture with every web address pointing at
// its own web-services test server, and a Java side that answers the
// Facebook and LINE calls.
struct WebLoginRun {
    explicit WebLoginRun(std::uint16_t loginPort, const std::map<std::string, std::string>& overrides = {})
    {
        // Values of the settings file are XML text.
        s.settings = {
            {"facebookAuthCheck", web.Url("/fb/check") + "?app=%s&amp;user=%s&amp;token=%s"},
            {"FBID", "app-7"},
            {"LineLogin", web.Url("/line/login")},
            {"WeChatLogin", web.Url("/wechat/login")},
            {"AppleLogin", web.Url("/apple/login")},
            {"facebookRegisterUrl", web.Url("/fb/register")},
            {"facebookRegisterCountUrl", web.Url("/fb/count")},
            {"LineRegisterUrl", web.Url("/line/register")},
            {"WeChatRegisterUrl", web.Url("/wechat/register")},
            {"AppleRegisterUrl", web.Url("/apple/register")},
            {"referUrl", "http://refer.example/join"},
            {"registerUrl", web.Url("/member/register")},
            {"nicknameReferer", "http://refer.example/nick"},
            {"nicknameRegister", web.Url("/nick/register") + "?lc=%s"},
            {"randomNickname", web.Url("/nick/random")},
        };
        for (const auto& tag : overrides) {
            s.settings[tag.first] = tag.second;
        }
        s.AnswerJava("startFacebookLogin");
        s.AnswerJava("getUserId", "fb-user-1");
        s.AnswerJava("getFacebookAccessToken", kFbToken);
        s.AnswerJava("StartLineLogin");
        s.Start(loginPort);
    }

    void ExpectLoggedIn()
    {
        ASSERT_TRUE(s.FramesUntil([&] { return s.net->GetState() == Tovera::STATE_LOGGED_IN; }))
            << "state " << s.net->GetState();
        EXPECT_TRUE(s.Logged("lua OnConnected"));
    }

    void ExpectNoSecrets()
    {
        s.ExpectNoSecrets({kFbToken, kLineToken, kWeChatCode, kAppleCode, std::string(kLoginCode).substr(2, 20)});
    }

    TestWebServer web;
    SessionRun s;
};

} // namespace

TEST(NetCompWebLoginTest, EveryRoadLogsInWithAKnownProofOrRegistersANewOne)
{
    for (const Road& road : kRoads) {
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(road.name) + (known ? " known" : " new"));
            PlatformServers platform;
            WebLoginRun run(platform.account.Port());
            TestWebServer& web = run.web;
            SessionRun& s = run.s;
            web.Route(road.exchangePath, {Exchange(road.proofField, road.proof, known)});
            web.Route(road.registerPath, {Registration()});
            web.Route("/fb/count", {WebReply{200, "counted"}});
            road.start(s);
            run.ExpectLoggedIn();
            EXPECT_EQ(road.loginType, s.net->GetLoginType());
            PlatformTest::Packet request;
            ASSERT_TRUE(platform.account.WaitForPacket(0x1F, 10000, &request));
            EXPECT_EQ(PlatformTest::GetU32(request.payload, 0), 4u) << "the code's kind is the login type";

            const std::vector<WebRequest> exchanges = web.RequestsFor(road.exchangePath);
            ASSERT_EQ(1u, exchanges.size());
            if (road.loginType == 1) {
                EXPECT_EQ("GET", exchanges[0].method);
                EXPECT_NE(exchanges[0].query.find(std::string("app=app-7&user=fb-user-1&token=") + kFbToken +
                                                  "&q_strWebDeviceID=WD-77&q_strWebAppStorageInstallationID="
                                                  "0b7c5e2a-app&q_strWebDeviceStorageInstallationID=9f1d3c4b-disk"
                                                  "&q_nSdkDeviceType=1&q_nDeviceNo=D-1234"),
                          std::string::npos);
            } else {
                EXPECT_EQ("POST", exchanges[0].method);
                std::map<std::string, std::string> form = FormOf(exchanges[0].body);
                EXPECT_TRUE(form[road.proofField] == road.proof) << "the proof as sent";
                EXPECT_EQ("1", form["mode"]);
                EXPECT_EQ("PVX", form["gametype"]);
                EXPECT_EQ("WD-77", form["f_strSdkDeviceID"]);
                EXPECT_EQ("0b7c5e2a-app", form["f_strSdkAppStorageInstallationID"]);
                EXPECT_EQ("9f1d3c4b-disk", form["f_strSdkDeviceStorageInstallationID"]);
                EXPECT_EQ("1", form["f_nSdkDeviceType"]);
                EXPECT_EQ("D-1234", form["f_nDeviceNo"]);
                if (road.loginType == 6) {
                    EXPECT_EQ("mei%2btw%40example.com", form["email"]) << "a + in an e-mail stays a +";
                    EXPECT_EQ("Chen", form["familyname"]);
                    EXPECT_EQ("Mei", form["givenname"]);
                }
            }
            const std::vector<WebRequest> registrations = web.RequestsFor(road.registerPath);
            ASSERT_EQ(known ? 0u : 1u, registrations.size());
            if (!known) {
                EXPECT_EQ("GET", registrations[0].method);
                EXPECT_EQ(std::string(kSession) + ";", registrations[0].headers.at("Cookie"))
                    << "only the cookie's name=value pair goes back";
                EXPECT_EQ("http://refer.example/join", registrations[0].headers.at("Referer"));
            }
            EXPECT_EQ(road.loginType == 1 && !known ? 1u : 0u, web.RequestsFor("/fb/count").size());
            run.ExpectNoSecrets();
        }
    }
}

TEST(NetCompWebLoginTest, RefusalsErrorPagesAndStrangeRepliesNeverLogIn)
{
    struct Case {
        const char* name;
        const char* road;
        WebReply exchange;
        WebReply registration;
        std::string heard; // what the scripts hear
    };
    const WebReply none{404, "not found"};
    const Case cases[] = {
        {"Facebook -99", "facebook", WebReply{200, "-99"}, none, "responseStr: -99"},
        {"Facebook -100", "facebook", WebReply{200, "-100"}, none, "responseStr: -100"},
        {"Facebook -101", "facebook", WebReply{200, "-101"}, none, "responseStr: -101"},
        {"Facebook 404", "facebook", none, none, "RequestFbAuthCheck Fail msg:HTTP status 404"},
        {"Facebook HTML page longer than a code", "facebook",
         WebReply{200, "<html><head><title>Unavailable</title></head><body>Back in a minute</body></html>"}, none, ""},
        {"Facebook unknown registration reply", "facebook", WebReply{200, "0"}, WebReply{200, "thanks"},
         "RequestFbRegister Unknow Fail"},
        {"LINE -100 is taken as a code", "line", WebReply{200, "-100"}, none, ""},
        {"LINE -99", "line", WebReply{200, "-99"}, none, "responseStr: -99"},
        {"LINE 500 page", "line", WebReply{500, "<html><body>oops</body></html>"}, none,
         "RequestLcWithLineToken Fail msg:HTTP status 500"},
        {"LINE registration HTML page", "line", WebReply{200, "0"}, WebReply{200, "<p>sorry</p>"},
         "RequestLineRegister Unkonw msg:<p>sorry</p>"},
        {"WeChat 500", "wechat", WebReply{500, ""}, none, "RequestLcWithWeChatToken Fail msg:HTTP status 500"},
        {"WeChat registration 404", "wechat", WebReply{200, "<page/>"}, none,
         "RequestWeChatRegister Fail msg:HTTP status 404"},
        {"Apple 500", "apple", WebReply{500, "x"}, none, "RequestLcWithAppleToken Fail msg:HTTP status 500"},
        {"Apple registration without the session", "apple", WebReply{200, "0"}, Registration("other=1"),
         "RequestAppleRegister MESSAGE msg:no session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Road& road = RoadNamed(c.road);
        PlatformServers platform;
        WebLoginRun run(platform.account.Port());
        run.web.Route(road.exchangePath, {c.exchange});
        run.web.Route(road.registerPath, {c.registration});
        road.start(run.s);
        if (c.heard.empty()) {
            // Taken as a login code, and refused before anything is sent.
            ASSERT_TRUE(run.s.FramesUntil("lua OnConnectFailed Invalid login code"));
        } else {
            ASSERT_TRUE(run.s.FramesUntil(ErrorLine(road, c.heard)));
        }
        ASSERT_TRUE(run.s.FramesUntil([&] { return run.s.net->GetState() == Tovera::STATE_IDLE; }));
        EXPECT_EQ(0, platform.account.Connections());
        EXPECT_TRUE(run.web.RequestsFor("/fb/count").empty());
    }
}

TEST(NetCompWebLoginTest, AStalledExchangeIsSentAgainOnceItTimesOut)
{
    WebLoginRun run(PlatformTest::UnusedLoopbackPort());
    Engine::HttpClient::GetInstance()->SetTimeoutForRead(1);
    WebReply stall;
    stall.fault = "stall";
    run.web.Route("/line/login", {stall, WebReply{503, "<html><body>busy</body></html>"}});
    StartLine(run.s);
    run.s.Frames(20);
    EXPECT_EQ(Tovera::STATE_LINE_LOGIN, run.s.net->GetState()) << "waits while the server holds the reply";
    ASSERT_TRUE(
        run.s.FramesUntil(ErrorLine(RoadNamed("line"), "RequestLcWithLineToken Fail msg:HTTP status 503"), 20000));
    EXPECT_EQ(3u, run.web.RequestsFor("/line/login").size()) << "the queue's three sends";
    Engine::HttpClient::GetInstance()->SetTimeoutForRead(Engine::HttpClient::DEFAULT_READ_TIMEOUT_SECONDS);
}

TEST(NetCompWebLoginTest, TheBackupLoginCarriesNoProofAndIsRefused)
{
    struct Case {
        const char* road;
        std::function<void(const WebRequest&)> check;
    };
    const Case cases[] = {
        {"facebook",
         [](const WebRequest& request) {
             EXPECT_EQ("GET", request.method);
             EXPECT_NE(request.query.find("user=fb-user-1&token=&q_strWebDeviceID=WD-77"), std::string::npos)
                 << request.query;
             EXPECT_NE(request.query.find("&q_strLastAccount=fb+bob&q_strLastErrorCode=&q_strLastErrorDesc="),
                       std::string::npos)
                 << request.query;
         }},
        {"line",
         [](const WebRequest& request) {
             std::map<std::string, std::string> form = FormOf(request.body);
             EXPECT_EQ(1u, form.count("access_token"));
             EXPECT_EQ("", form["access_token"]);
             EXPECT_EQ("ln%2bbob", form["f_strLastAccount"]);
             EXPECT_EQ("WD-77", form["f_strSdkDeviceID"]);
         }},
        {"apple",
         [](const WebRequest& request) {
             std::map<std::string, std::string> form = FormOf(request.body);
             EXPECT_EQ(0u, form.count("code"));
             EXPECT_EQ("ap-bob", form["f_strLastAccount"]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const Road& road = RoadNamed(c.road);
        PlatformServers platform;
        WebLoginRun run(platform.account.Port());
        // A service that knows the player's proof, and refuses a request without one.
        run.web.Route(road.exchangePath, {Exchange(road.proofField, road.proof, true)});
        auto files = Tovera::FileManager::GetFileMgr();
        files->SaveGameData("LAST_LOGIN_TYPE", c.road);
        files->SaveGameData("LAST_LOGIN_ACCOUNT", R"({"facebook":"fb bob","line":"ln+bob","apple":"ap-bob"})");
        ASSERT_TRUE(run.s.Lua("net:StartBackupLogin()"));
        ASSERT_TRUE(run.s.FramesUntil(ErrorLine(road, "responseStr: -99", true)));
        const std::vector<WebRequest> requests = run.web.RequestsFor(road.exchangePath);
        ASSERT_EQ(1u, requests.size());
        c.check(requests[0]);
        EXPECT_EQ(0, platform.account.Connections());
    }
}

TEST(NetCompWebLoginTest, ScriptRegistrationsAnswerTheirTablesAndLeaveTheLoginAlone)
{
    WebLoginRun run(PlatformTest::UnusedLoopbackPort());
    TestWebServer& web = run.web;
    SessionRun& s = run.s;
    Json::Value member;
    member["kind"] = "member";
    member["taken"].append("bob");
    WebReply memberService;
    memberService.service = Compact(member);
    web.Route("/member/register", {memberService});
    web.Route("/nick/random", {Service("random", "nickname", kMahjong)});
    web.Route("/nick/register", {Service("nickname")});
    ASSERT_TRUE(s.Lua("Reg = {} "
                      "function Reg:OnRegisterReponse(a, b) TestLog('member ' .. a .. ' ' .. b) end "
                      "function Reg:OnRegisterNicknameReponse(a, b) TestLog('nick ' .. a .. ' ' .. b) end "
                      "function Reg:OnRegisterRandomNicknameReponse(a, b) TestLog('random ' .. a .. ' ' .. b) end"));

    struct Case {
        const char* name;
        std::string call;
        std::string heard;
    };
    const Case cases[] = {
        {"member", "net:RegisterMember('mei', 'pw 1', 'pw 1', 'mei+tw@example.com', 'guid-1', 'RC', Reg)",
         "lua member 0 mei+tw@example.com"},
        {"member taken", "net:RegisterMember('bob', 'p', 'p', 'b@x', 'g', 'r', Reg)", "lua member 1 taken"},
        {"member form injection",
         "net:RegisterMember('x&f_strID=bob', 'p&f_strPasswordTempCheck=q', 'p', "
         "'e&f_strAreaCode=US', 'g', 'r', Reg)",
         "lua member -2 bad form"},
        {"random nickname in Big5", "net:RequestRandomNickname(Reg)", "lua random 0 " + kMahjong},
        {"nickname without a login", "net:RegisterNickname(7, '" + kMahjong + "', Reg)", "lua nick -3 no login"},
        {"nickname without a Big5 form", "net:RegisterNickname(7, 'a\\240\\159\\128\\132', Reg)", "lua nick -100 "},
    };
    for (const Case& c : cases) {
        s.run.log->Clear();
        ASSERT_TRUE(s.Lua(c.call)) << c.name;
        ASSERT_TRUE(s.FramesUntil(c.heard)) << c.name;
        EXPECT_EQ(Tovera::STATE_IDLE, s.net->GetState()) << c.name;
    }

    // What the services read: the form fields as sent, one value each.
    const std::vector<WebRequest> members = web.RequestsFor("/member/register");
    ASSERT_EQ(3u, members.size());
    std::map<std::string, std::string> form = FormOf(members[2].body);
    EXPECT_EQ(8u, form.size());
    EXPECT_EQ("x%26f_strID%3dbob", form["f_strID"]);
    EXPECT_EQ("TW", form["f_strAreaCode"]);
    EXPECT_EQ("http://refer.example/join", members[0].headers.at("Referer"));
    const std::vector<WebRequest> nicknames = web.RequestsFor("/nick/register");
    ASSERT_EQ(1u, nicknames.size()) << "an unconvertible nickname is not sent";
    form = FormOf(nicknames[0].body);
    EXPECT_EQ("7", form["f_nAvatraNo"]);
    EXPECT_EQ(Nodrik::UrlEncodeValue(Nodrik::ConvertString(kMahjong, Nodrik::TET_BIG5, Nodrik::TET_UTF8)),
              form["f_strNickname"]);
    EXPECT_EQ("http://refer.example/nick", nicknames[0].headers.at("Referer"));

    // Faults reach the table as "-1"; a nil table still sends; a failing table is traced.
    web.Route("/member/register", {WebReply{404, "gone"}});
    web.Route("/nick/random", {WebReply{200, "<html><body>busy</body></html>"}});
    s.run.log->Clear();
    ASSERT_TRUE(s.Lua("net:RegisterMember('a', 'b', 'b', 'c', 'd', 'e', Reg) net:RequestRandomNickname(Reg)"));
    ASSERT_TRUE(s.FramesUntil("lua member -1 HTTP status 404"));
    ASSERT_TRUE(s.FramesUntil("lua random -1 "));
    web.Route("/member/register", {WebReply{200, "<html><br></html>"}});
    ASSERT_TRUE(s.Lua("net:RegisterMember('a', 'b', 'b', 'c', 'd', 'e', Reg)"));
    ASSERT_TRUE(s.FramesUntil("lua member -1 parse xml error"));
    const std::size_t randoms = web.RequestsFor("/nick/random").size();
    ASSERT_TRUE(s.Lua("net:RequestRandomNickname(nil) "
                      "Bad = {} function Bad:OnRegisterRandomNicknameReponse() error('script broke') end "
                      "net:RequestRandomNickname(Bad)"));
    ASSERT_TRUE(s.FramesUntil([&] { return web.RequestsFor("/nick/random").size() == randoms + 2; }));
    bool traced = false;
    ASSERT_TRUE(s.FramesUntil([&] {
        for (const std::string& line : s.Trace()) {
            traced = traced || line.find("script broke") != std::string::npos;
        }
        return traced;
    }));
    EXPECT_EQ(Tovera::STATE_IDLE, s.net->GetState());
}

TEST(NetCompWebLoginTest, AReplyAfterTheSceneChangeToTheLoginSceneStartsNoLogin)
{
    PlatformServers platform;
    WebLoginRun run(platform.account.Port());
    WebReply late = Exchange("access_token", kLineToken, true);
    late.delayMs = 300;
    run.web.Route("/line/login", {late});
    StartLine(run.s);
    ASSERT_TRUE(run.s.FramesUntil([&] { return !run.web.RequestsFor("/line/login").empty(); }));
    run.s.net->OnChangeSceneStart(1, 2);
    run.s.net->OnChangeSceneComplete(2);
    run.s.Frames(2);
    ASSERT_EQ(Tovera::STATE_IDLE, run.s.net->GetState());
    // Long enough for the delayed answer to arrive and be handled.
    TestSupport::StepFor([&] { run.s.Frames(1); }, 800, 5);
    EXPECT_EQ(Tovera::STATE_IDLE, run.s.net->GetState());
    EXPECT_EQ(0, platform.account.Connections());
}

TEST(NetCompWebLoginTest, AnUnusableAddressEndsTheRoadInsteadOfWaiting)
{
    struct Case {
        const char* name;
        const char* road;
        std::map<std::string, std::string> settings;
        std::string heard;
    };
    const Case cases[] = {
        {"a check template of two values",
         "facebook",
         {{"facebookAuthCheck", "http://127.0.0.1:1/c?%s&amp;%s"}},
         "RequestFbAuthCheck Fail msg:"},
        {"no LINE address", "line", {{"LineLogin", ""}}, "RequestLcWithLineToken Fail msg:no usable address"},
        {"an Apple address of another scheme",
         "apple",
         {{"AppleLogin", "file:///etc/passwd"}},
         "RequestLcWithAppleToken Fail msg:no usable address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Road& road = RoadNamed(c.road);
        WebLoginRun run(PlatformTest::UnusedLoopbackPort(), c.settings);
        road.start(run.s);
        const std::string prefix = std::string("lua ") + road.errorCallback + " " + c.heard;
        ASSERT_TRUE(run.s.FramesUntil([&] {
            for (const std::string& line : run.s.LuaLines()) {
                if (line.rfind(prefix, 0) == 0) {
                    return true;
                }
            }
            return false;
        }));
        ASSERT_TRUE(run.s.FramesUntil([&] { return run.s.net->GetState() == Tovera::STATE_IDLE; }));
        EXPECT_TRUE(run.web.Requests().empty());
    }
}
