#include "Tovera/components/WebLoginExchange.h"

#include <tinyxml2.h>

#include "Engine/HttpRequest.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/UrlEncode.h"
#include "Qv2/JsonValue.h"
#include "Tovera/components/LoginCookies.h"
#include "Tovera/utils/XmlDocument.h"

namespace Tovera {

namespace {

constexpr unsigned int kSends = 3;
constexpr unsigned int kPriority = 1;
constexpr unsigned int kTimeoutValue = 5000;

const char* const kIdentityQuery = "&q_strWebDeviceID=%s&q_strWebAppStorageInstallationID=%s"
                                   "&q_strWebDeviceStorageInstallationID=%s&q_nSdkDeviceType=1&q_nDeviceNo=%s";
const char* const kBackupQuery = "&q_strLastAccount=%s&q_strLastErrorCode=%s&q_strLastErrorDesc=%s";
const char* const kRefusal = "-99";
const char* const kRefusalText = "responseStr: ";
const char* const kNotRegistered = "0";

std::string Encoded(const std::string& value)
{
    return Nodrik::UrlEncodeValue(value);
}

const char* ExchangeName(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return "RequestFbAuthCheck";
    case LoginRoad::LINE:
        return "RequestLcWithLineToken";
    case LoginRoad::WECHAT:
        return "RequestLcWithWeChatToken";
    case LoginRoad::APPLE:
        break;
    }
    return "RequestLcWithAppleToken";
}

const char* BackupName(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return "FB_BackupLoginFail";
    case LoginRoad::LINE:
        return "LINE_BackupLoginFail";
    case LoginRoad::WECHAT:
    case LoginRoad::APPLE:
        break;
    }
    return "APPLE_BackupLoginFail";
}

LoginStep Failed(const std::string& text)
{
    LoginStep step;
    step.kind = LoginStep::FAILED;
    step.errorText = text;
    return step;
}

LoginStep GotCode(const std::string& lc)
{
    LoginStep step;
    step.kind = LoginStep::GOT_CODE;
    step.lc = lc;
    step.hasCode = true;
    return step;
}

LoginStep Register(const std::string& cookies)
{
    LoginStep step;
    step.kind = LoginStep::REGISTER;
    step.cookies = cookies;
    return step;
}

// The fields every exchange and backup form carries.
void AddIdentity(std::map<std::string, std::string>& form, const LoginIdentity& identity)
{
    form["mode"] = "1";
    form["gametype"] = "PVX";
    form["f_strSdkDeviceID"] = Encoded(identity.webDeviceId);
    form["f_strSdkAppStorageInstallationID"] = Encoded(identity.webAppStorageId);
    form["f_strSdkDeviceStorageInstallationID"] = Encoded(identity.webDeviceStorageId);
    form["f_nSdkDeviceType"] = "1";
    form["f_nDeviceNo"] = Encoded(identity.deviceNumber);
}

std::string IdentityQuery(const LoginIdentity& identity)
{
    return Nodrik::Sprintf(kIdentityQuery, Encoded(identity.webDeviceId), Encoded(identity.webAppStorageId),
                           Encoded(identity.webDeviceStorageId), Encoded(identity.deviceNumber));
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

WebLoginReply WebLoginReply::Of(const Engine::HttpResponse& response)
{
    WebLoginReply reply;
    reply.ok = response.IsSucceed();
    reply.status = response.GetResponseCode();
    reply.body.assign(response.GetResponseData().begin(), response.GetResponseData().end());
    reply.header.assign(response.GetResponseHeader().begin(), response.GetResponseHeader().end());
    reply.error = response.GetErrorBuffer();
    return reply;
}

bool IsLoginCodeForm(const std::string& text)
{
    if (text.size() != 66 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
        return false;
    }
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (!IsHex(text[i])) {
            return false;
        }
    }
    return true;
}

const char* WebLoginExchange::RoadName(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return "facebook";
    case LoginRoad::LINE:
        return "line";
    case LoginRoad::WECHAT:
        return "wechat";
    case LoginRoad::APPLE:
        break;
    }
    return "apple";
}

HttpReqElement WebLoginExchange::Request(const std::string& url, int type)
{
    HttpReqElement element;
    element.m_url = url;
    element.m_tag = url;
    element.m_type = type;
    element.m_loadAmount = kSends;
    element.m_priority = kPriority;
    element.m_netBlockTimeout = kTimeoutValue;
    element.m_isLogToGA = false;
    return element;
}

bool WebLoginExchange::IsAnswer(const WebLoginReply& reply, std::string& failure)
{
    if (!reply.ok) {
        failure = reply.error;
        return false;
    }
    // A redirect or an error page answers nothing: no code comes from it.
    if (reply.status < 200 || reply.status > 299) {
        failure = reply.error.empty() ? "HTTP status " + std::to_string(reply.status) : reply.error;
        return false;
    }
    return true;
}

HttpReqElement WebLoginExchange::FbAuthCheck(const std::string& urlTemplate, const std::string& fbAppId,
                                             const std::string& userId, const std::string& accessToken,
                                             const LoginIdentity& identity)
{
    const std::string url =
        Nodrik::Sprintf(urlTemplate, Encoded(fbAppId), Encoded(userId), Encoded(accessToken)) + IdentityQuery(identity);
    return Request(url, 0);
}

HttpReqElement WebLoginExchange::TokenExchange(LoginRoad road, const std::string& url, const LoginProof& proof,
                                               const LoginIdentity& identity)
{
    HttpReqElement element = Request(url, 1);
    AddIdentity(element.m_variables, identity);
    switch (road) {
    case LoginRoad::LINE:
        element.m_variables["access_token"] = Encoded(proof.token);
        break;
    case LoginRoad::WECHAT:
        element.m_variables["code"] = Encoded(proof.token);
        break;
    case LoginRoad::APPLE:
        element.m_variables["code"] = Encoded(proof.token);
        element.m_variables["familyname"] = Encoded(proof.familyName);
        element.m_variables["givenname"] = Encoded(proof.givenName);
        element.m_variables["email"] = Encoded(proof.email);
        break;
    case LoginRoad::FACEBOOK:
        break;
    }
    return element;
}

HttpReqElement WebLoginExchange::FbBackup(const std::string& urlTemplate, const std::string& fbAppId,
                                          const std::string& userId, const LoginIdentity& identity,
                                          const std::string& lastAccount, const std::string& lastErrorCode,
                                          const std::string& lastErrorText)
{
    const std::string url =
        Nodrik::Sprintf(urlTemplate, Encoded(fbAppId), Encoded(userId), std::string()) + IdentityQuery(identity) +
        Nodrik::Sprintf(kBackupQuery, Encoded(lastAccount), Encoded(lastErrorCode), Encoded(lastErrorText));
    return Request(url, 0);
}

HttpReqElement WebLoginExchange::FormBackup(LoginRoad road, const std::string& url, const LoginIdentity& identity,
                                            const std::string& lastAccount, const std::string& lastErrorCode,
                                            const std::string& lastErrorText)
{
    HttpReqElement element = Request(url, 1);
    AddIdentity(element.m_variables, identity);
    if (road == LoginRoad::LINE) {
        element.m_variables["access_token"] = std::string();
    }
    element.m_variables["f_strLastAccount"] = Encoded(lastAccount);
    element.m_variables["f_strLastErrorCode"] = Encoded(lastErrorCode);
    element.m_variables["f_strLastErrorDesc"] = Encoded(lastErrorText);
    return element;
}

LoginStep WebLoginExchange::FbAuthCheckReply(const WebLoginReply& reply)
{
    std::string failure;
    if (!IsAnswer(reply, failure)) {
        return Failed(std::string(ExchangeName(LoginRoad::FACEBOOK)) + " Fail msg:" + failure);
    }
    if (reply.body == kNotRegistered) {
        return Register(CollectLoginCookies(reply.header, CookieMarkerCase::ANY));
    }
    if (reply.body == kRefusal || reply.body == "-100" || reply.body == "-101") {
        return Failed(kRefusalText + reply.body);
    }
    return GotCode(reply.body);
}

LoginStep WebLoginExchange::TokenExchangeReply(LoginRoad road, const WebLoginReply& reply)
{
    std::string failure;
    if (!IsAnswer(reply, failure) || (road == LoginRoad::APPLE && reply.status != 200)) {
        if (failure.empty() && reply.ok) {
            failure = "HTTP status " + std::to_string(reply.status);
        }
        return Failed(std::string(ExchangeName(road)) + " Fail msg:" + failure);
    }
    const std::string cookies = CollectLoginCookies(reply.header, CookieMarkerCase::EXACT);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (ParseXmlDocument(document, reply.body)) {
        return Register(cookies);
    }
    if (reply.body == kRefusal) {
        return Failed(std::string(kRefusalText) + kRefusal);
    }
    if (reply.body == kNotRegistered) {
        return Register(cookies);
    }
    return GotCode(reply.body);
}

LoginStep WebLoginExchange::BackupReply(LoginRoad road, const WebLoginReply& reply)
{
    std::string failure;
    if (!IsAnswer(reply, failure)) {
        return Failed(std::string(BackupName(road)) + " Fail msg:" + failure);
    }
    if (reply.body == kRefusal) {
        return Failed(std::string(kRefusalText) + kRefusal);
    }
    return GotCode(reply.body);
}

std::string WebLoginExchange::LastAccount(const std::string& stored, LoginRoad road)
{
    Qv2::JsonValue accounts;
    std::string account;
    if (!accounts.TryParse(stored).first || !accounts.QueryString(RoadName(road), account)) {
        return std::string();
    }
    return account;
}

} // namespace Tovera
