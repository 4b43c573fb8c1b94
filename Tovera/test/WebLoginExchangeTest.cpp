#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "Tovera/components/ResourceManager.h"
#include "Tovera/components/WebLoginExchange.h"
#include "support/WebLoginReplies.h"

using namespace Tovera;

namespace {

const std::string kCode = "04A1B2C3D4E5F60718293A4B5C6D7E8F9000112233445566778899AABBCCDDEEFF";

using TestSupport::BrokenReply;
using TestSupport::ReplyWith;

struct Expected {
    LoginStep::Kind kind;
    std::string text; // the code, the error text or the cookies
};

void ExpectStep(const Expected& expected, const LoginStep& step, const std::string& name)
{
    EXPECT_EQ(expected.kind, step.kind) << name;
    switch (expected.kind) {
    case LoginStep::GOT_CODE:
        EXPECT_TRUE(step.hasCode) << name;
        EXPECT_EQ(expected.text, step.lc) << name;
        break;
    case LoginStep::FAILED:
        EXPECT_EQ(expected.text, step.errorText) << name;
        break;
    case LoginStep::REGISTER:
        EXPECT_EQ(expected.text, step.cookies) << name;
        break;
    }
}

const LoginIdentity kIdentity{"WD-1", "app-uuid", "disk-uuid", "N1"};

std::set<std::string> FieldNames(const HttpReqElement& request)
{
    std::set<std::string> names;
    const std::string body = ResourceManager::FormBody(request.m_variables);
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(start, end - start);
        names.insert(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return names;
}

void ExpectQueuedAsTheRoadsAre(const HttpReqElement& request, int type)
{
    EXPECT_EQ(type, request.m_type);
    EXPECT_EQ(3, request.m_loadAmount);
    EXPECT_EQ(1u, request.m_priority);
    EXPECT_EQ(5000u, request.m_netBlockTimeout);
    EXPECT_FALSE(request.m_isLogToGA);
    EXPECT_TRUE(request.m_headers.empty());
}

} // namespace

TEST(WebLoginExchange, FacebookCheckRepliesRegisterRefuseOrGiveTheCode)
{
    struct Case {
        const char* name;
        WebLoginReply reply;
        Expected expected;
    };
    const Case cases[] = {
        {"transport",
         BrokenReply("Timeout was reached"),
         {LoginStep::FAILED, "RequestFbAuthCheck Fail msg:Timeout was reached"}},
        {"server error",
         ReplyWith(500, "<html>oops</html>"),
         {LoginStep::FAILED, "RequestFbAuthCheck Fail msg:HTTP status 500"}},
        {"redirect page", ReplyWith(302, kCode), {LoginStep::FAILED, "RequestFbAuthCheck Fail msg:HTTP status 302"}},
        {"new account",
         ReplyWith(200, "0", "HTTP/1.1 200 OK\r\nSET-COOKIE: s=1; Path=/\r\nset-cookie: t=2\n"),
         {LoginStep::REGISTER, " s=1; t=2;"}},
        {"new account without cookies", ReplyWith(200, "0"), {LoginStep::REGISTER, ""}},
        {"-99", ReplyWith(200, "-99"), {LoginStep::FAILED, "responseStr: -99"}},
        {"-100", ReplyWith(200, "-100"), {LoginStep::FAILED, "responseStr: -100"}},
        {"-101", ReplyWith(200, "-101"), {LoginStep::FAILED, "responseStr: -101"}},
        {"code", ReplyWith(200, kCode), {LoginStep::GOT_CODE, kCode}},
        {"XML is a code here", ReplyWith(200, "<a/>"), {LoginStep::GOT_CODE, "<a/>"}},
    };
    for (const Case& c : cases) {
        ExpectStep(c.expected, WebLoginExchange::FbAuthCheckReply(c.reply), c.name);
    }
}

TEST(WebLoginExchange, TokenExchangeRepliesByRoad)
{
    struct Case {
        const char* name;
        LoginRoad road;
        WebLoginReply reply;
        Expected expected;
    };
    const std::string cookieHeader = "HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\nset-cookie: t=2\r\n";
    WebLoginReply appleOk500 = ReplyWith(500, "x");
    appleOk500.ok = true; // a client that hands status 500 over as an answer
    const Case cases[] = {
        {"LINE -100 is a code", LoginRoad::LINE, ReplyWith(200, "-100"), {LoginStep::GOT_CODE, "-100"}},
        {"LINE code", LoginRoad::LINE, ReplyWith(200, kCode), {LoginStep::GOT_CODE, kCode}},
        {"LINE XML registers, exact-case cookies",
         LoginRoad::LINE,
         ReplyWith(200, "<page><x/></page>", cookieHeader),
         {LoginStep::REGISTER, " s=1;"}},
        {"LINE -99", LoginRoad::LINE, ReplyWith(200, "-99"), {LoginStep::FAILED, "responseStr: -99"}},
        {"LINE transport",
         LoginRoad::LINE,
         BrokenReply("Couldn't connect to server"),
         {LoginStep::FAILED, "RequestLcWithLineToken Fail msg:Couldn't connect to server"}},
        {"LINE ok 500",
         LoginRoad::LINE,
         appleOk500,
         {LoginStep::FAILED, "RequestLcWithLineToken Fail msg:HTTP status 500"}},
        {"WeChat 0 registers", LoginRoad::WECHAT, ReplyWith(200, "0", cookieHeader), {LoginStep::REGISTER, " s=1;"}},
        {"WeChat -101 is a code", LoginRoad::WECHAT, ReplyWith(200, "-101"), {LoginStep::GOT_CODE, "-101"}},
        {"WeChat 404",
         LoginRoad::WECHAT,
         ReplyWith(404, "not found"),
         {LoginStep::FAILED, "RequestLcWithWeChatToken Fail msg:HTTP status 404"}},
        {"Apple 500",
         LoginRoad::APPLE,
         ReplyWith(500, "x"),
         {LoginStep::FAILED, "RequestLcWithAppleToken Fail msg:HTTP status 500"}},
        {"Apple ok 500",
         LoginRoad::APPLE,
         appleOk500,
         {LoginStep::FAILED, "RequestLcWithAppleToken Fail msg:HTTP status 500"}},
        {"Apple 201",
         LoginRoad::APPLE,
         ReplyWith(201, kCode),
         {LoginStep::FAILED, "RequestLcWithAppleToken Fail msg:HTTP status 201"}},
        {"LINE 201 is an answer", LoginRoad::LINE, ReplyWith(201, kCode), {LoginStep::GOT_CODE, kCode}},
        {"Apple code", LoginRoad::APPLE, ReplyWith(200, kCode), {LoginStep::GOT_CODE, kCode}},
    };
    for (const Case& c : cases) {
        ExpectStep(c.expected, WebLoginExchange::TokenExchangeReply(c.road, c.reply), c.name);
    }
}

TEST(WebLoginExchange, BackupRepliesNeverRegister)
{
    struct Case {
        const char* name;
        LoginRoad road;
        WebLoginReply reply;
        Expected expected;
    };
    const Case cases[] = {
        {"Facebook transport",
         LoginRoad::FACEBOOK,
         BrokenReply("e"),
         {LoginStep::FAILED, "FB_BackupLoginFail Fail msg:e"}},
        {"LINE transport", LoginRoad::LINE, BrokenReply("e"), {LoginStep::FAILED, "LINE_BackupLoginFail Fail msg:e"}},
        {"Apple 500",
         LoginRoad::APPLE,
         ReplyWith(500, ""),
         {LoginStep::FAILED, "APPLE_BackupLoginFail Fail msg:HTTP status 500"}},
        {"refused", LoginRoad::LINE, ReplyWith(200, "-99"), {LoginStep::FAILED, "responseStr: -99"}},
        {"XML is not read", LoginRoad::APPLE, ReplyWith(200, "<a/>"), {LoginStep::GOT_CODE, "<a/>"}},
        {"0 is not a registration", LoginRoad::FACEBOOK, ReplyWith(200, "0"), {LoginStep::GOT_CODE, "0"}},
        {"code", LoginRoad::FACEBOOK, ReplyWith(200, kCode), {LoginStep::GOT_CODE, kCode}},
    };
    for (const Case& c : cases) {
        ExpectStep(c.expected, WebLoginExchange::BackupReply(c.road, c.reply), c.name);
    }
}

TEST(WebLoginExchange, LoginCodeFormIsTwoDigitsAnd64HexDigits)
{
    EXPECT_TRUE(IsLoginCodeForm(kCode));
    EXPECT_TRUE(IsLoginCodeForm("01" + std::string(64, 'a')));
    const std::string refused[] = {"",
                                   "-100",
                                   "0",
                                   kCode + "0",
                                   kCode.substr(0, 65),
                                   "4X" + std::string(64, 'A'),
                                   "04" + std::string(63, 'A') + "G",
                                   "<html>" + std::string(60, 'A')};
    for (const std::string& text : refused) {
        EXPECT_FALSE(IsLoginCodeForm(text)) << text;
    }
}

TEST(WebLoginExchange, FacebookCheckAddressEncodesEveryValue)
{
    const HttpReqElement request =
        WebLoginExchange::FbAuthCheck("http://h/fb/check?app=%s&user=%s&token=%s", "app1", "u 1", "t&k+=", kIdentity);
    EXPECT_EQ("http://h/fb/check?app=app1&user=u+1&token=t%26k%2b%3d&q_strWebDeviceID=WD-1"
              "&q_strWebAppStorageInstallationID=app-uuid&q_strWebDeviceStorageInstallationID=disk-uuid"
              "&q_nSdkDeviceType=1&q_nDeviceNo=N1",
              request.m_url);
    ExpectQueuedAsTheRoadsAre(request, 0);
    EXPECT_THROW(WebLoginExchange::FbAuthCheck("http://h/fb?%s&%s", "a", "b", "c", kIdentity), std::runtime_error);
}

TEST(WebLoginExchange, FacebookBackupSendsNoTokenAndEncodesTheLastLogin)
{
    const HttpReqElement request = WebLoginExchange::FbBackup("http://h/fb/check?app=%s&user=%s&token=%s", "app1", "u1",
                                                              kIdentity, "bob+1", "E 7", "bad thing \xC3\xA9");
    EXPECT_EQ("http://h/fb/check?app=app1&user=u1&token=&q_strWebDeviceID=WD-1"
              "&q_strWebAppStorageInstallationID=app-uuid&q_strWebDeviceStorageInstallationID=disk-uuid"
              "&q_nSdkDeviceType=1&q_nDeviceNo=N1&q_strLastAccount=bob%2b1&q_strLastErrorCode=E+7"
              "&q_strLastErrorDesc=bad+thing+%c3%a9",
              request.m_url);
    ExpectQueuedAsTheRoadsAre(request, 0);
}

TEST(WebLoginExchange, ExchangeAndBackupFormsCarryTheirFieldsEncoded)
{
    LoginProof proof;
    proof.token = "tok en";
    proof.familyName = "Chen";
    proof.givenName = "Mei";
    proof.email = "mei+tw@example.com";
    const std::map<std::string, std::string> identity = {
        {"mode", "1"},
        {"gametype", "PVX"},
        {"f_strSdkDeviceID", "WD-1"},
        {"f_strSdkAppStorageInstallationID", "app-uuid"},
        {"f_strSdkDeviceStorageInstallationID", "disk-uuid"},
        {"f_nSdkDeviceType", "1"},
        {"f_nDeviceNo", "N1"},
    };
    auto with = [&identity](std::map<std::string, std::string> extra) {
        extra.insert(identity.begin(), identity.end());
        return extra;
    };
    struct Case {
        const char* name;
        HttpReqElement request;
        std::map<std::string, std::string> fields;
    };
    const Case cases[] = {
        {"LINE", WebLoginExchange::TokenExchange(LoginRoad::LINE, "http://h/line", proof, kIdentity),
         with({{"access_token", "tok+en"}})},
        {"WeChat", WebLoginExchange::TokenExchange(LoginRoad::WECHAT, "http://h/wechat", proof, kIdentity),
         with({{"code", "tok+en"}})},
        {"Apple", WebLoginExchange::TokenExchange(LoginRoad::APPLE, "http://h/apple", proof, kIdentity),
         with({{"code", "tok+en"}, {"familyname", "Chen"}, {"givenname", "Mei"}, {"email", "mei%2btw%40example.com"}})},
        {"LINE backup", WebLoginExchange::FormBackup(LoginRoad::LINE, "http://h/line", kIdentity, "bob", "E7", "a b"),
         with({{"access_token", ""},
               {"f_strLastAccount", "bob"},
               {"f_strLastErrorCode", "E7"},
               {"f_strLastErrorDesc", "a+b"}})},
        {"Apple backup",
         WebLoginExchange::FormBackup(LoginRoad::APPLE, "http://h/apple", kIdentity, "bob", "E7", "a b"),
         with({{"f_strLastAccount", "bob"}, {"f_strLastErrorCode", "E7"}, {"f_strLastErrorDesc", "a+b"}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fields, c.request.m_variables) << c.name;
        ExpectQueuedAsTheRoadsAre(c.request, 1);
    }
}

TEST(WebLoginExchange, NoValueCanAddAFormField)
{
    const std::string attack = "x&mode=2&f_nDeviceNo=evil\r\nX-Injected: 1";
    const LoginIdentity hostile{attack, attack, attack, attack};
    const LoginProof proof{attack, attack, attack, attack};
    const HttpReqElement forms[] = {
        WebLoginExchange::TokenExchange(LoginRoad::LINE, "http://h/l", proof, hostile),
        WebLoginExchange::TokenExchange(LoginRoad::APPLE, "http://h/a", proof, hostile),
        WebLoginExchange::FormBackup(LoginRoad::LINE, "http://h/l", hostile, attack, attack, attack),
    };
    for (const HttpReqElement& form : forms) {
        std::set<std::string> expected;
        for (const auto& field : form.m_variables) {
            expected.insert(field.first);
        }
        EXPECT_EQ(expected, FieldNames(form)) << form.m_url;
        EXPECT_EQ(ResourceManager::FormBody(form.m_variables).find_first_of("\r\n "), std::string::npos);
    }
    const HttpReqElement check =
        WebLoginExchange::FbAuthCheck("http://h/c?a=%s&u=%s&t=%s", attack, attack, attack, hostile);
    EXPECT_EQ(check.m_url.find("&mode="), std::string::npos);
    EXPECT_EQ(check.m_url.find_first_of("\r\n "), std::string::npos);
}

TEST(WebLoginExchange, LastAccountIsTheRoadsMember)
{
    const std::string stored = R"({"facebook":"fb-1","line":"ln-1"})";
    EXPECT_EQ("fb-1", WebLoginExchange::LastAccount(stored, LoginRoad::FACEBOOK));
    EXPECT_EQ("ln-1", WebLoginExchange::LastAccount(stored, LoginRoad::LINE));
    EXPECT_EQ("", WebLoginExchange::LastAccount(stored, LoginRoad::APPLE));
    EXPECT_EQ("", WebLoginExchange::LastAccount("not json", LoginRoad::LINE));
}
