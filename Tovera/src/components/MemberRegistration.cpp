#include "Tovera/components/MemberRegistration.h"

#include <tinyxml2.h>

#include <exception>

#include "Engine/HttpRequest.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"
#include "Nodrik/UrlEncode.h"
#include "Qv2/JsonValue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/utils/XmlDocument.h"

namespace Tovera {

namespace {

const char* const kCodeElement = "LC";
const char* const kMessageElement = "MESSAGE";
const char* const kStateElement = "STATE";
const char* const kFailedState = "-1";
const char* const kParseXmlError = "parse xml error";

std::string Encoded(const std::string& value)
{
    return Nodrik::UrlEncodeValue(value);
}

const char* RegisterName(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return "RequestFbRegister";
    case LoginRoad::LINE:
        return "RequestLineRegister";
    case LoginRoad::WECHAT:
        return "RequestWeChatRegister";
    case LoginRoad::APPLE:
        break;
    }
    return "RequestAppleRegister";
}

const char* MessagePrefix(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return "RequestFbRegister MESSAGE Fail msg:";
    case LoginRoad::LINE:
        return "RequestLineRegister MESSAGE msg:";
    case LoginRoad::WECHAT:
        return "RequestWeChatRegister MESSAGE msg:";
    case LoginRoad::APPLE:
        break;
    }
    return "RequestAppleRegister MESSAGE msg:";
}

std::string TextOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : std::string();
}

// Parse errors are not fatal here: what parsed is read.
const tinyxml2::XMLElement* FirstElement(tinyxml2::XMLDocument& document, const std::string& body)
{
    document.Parse(body.data(), body.size());
    return document.FirstChildElement();
}

// The STATE and MESSAGE children of the first element; a later one wins.
RegistrationAnswer StateAndMessage(const tinyxml2::XMLElement* first)
{
    RegistrationAnswer answer{kFailedState, std::string()};
    for (const tinyxml2::XMLElement* child = first->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == kStateElement) {
            answer.state = TextOf(child);
        } else if (name == kMessageElement) {
            answer.message = TextOf(child);
        }
    }
    return answer;
}

RegistrationAnswer ScriptReply(const WebLoginReply& reply, const char* unparsedMessage)
{
    std::string failure;
    if (!WebLoginExchange::IsAnswer(reply, failure)) {
        return RegistrationAnswer{kFailedState, failure};
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!ParseXmlDocument(document, reply.body)) {
        return RegistrationAnswer{kFailedState, unparsedMessage};
    }
    return StateAndMessage(document.RootElement());
}

// The nickname in Big5, or false when some of it has no Big5 form (the
// converter would drop it silently).
bool ToBig5(const std::string& utf8, std::string& big5)
{
    try {
        big5 = Nodrik::ConvertString(utf8, Nodrik::TET_BIG5, Nodrik::TET_UTF8);
        return Nodrik::ConvertString(big5, Nodrik::TET_UTF8, Nodrik::TET_BIG5) == utf8;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

HttpReqElement MemberRegistration::SocialRegister(const std::string& url, const std::string& referUrl,
                                                  const std::string& cookies)
{
    HttpReqElement request = WebLoginExchange::Request(url, 0);
    request.m_headers.push_back(Nodrik::Sprintf("Referer:%s", referUrl));
    request.m_headers.push_back(Nodrik::Sprintf("Cookie:%s", cookies));
    return request;
}

bool MemberRegistration::WantsRegisterCount(const WebLoginReply& reply)
{
    std::string failure;
    return WebLoginExchange::IsAnswer(reply, failure) && reply.body.find("<LC>") != std::string::npos;
}

LoginStep MemberRegistration::SocialRegisterReply(LoginRoad road, const WebLoginReply& reply)
{
    LoginStep step;
    std::string failure;
    if (!WebLoginExchange::IsAnswer(reply, failure)) {
        step.errorText = std::string(RegisterName(road)) + " Fail msg:" + failure;
        return step;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (reply.body.find("<LC>") != std::string::npos) {
        step.kind = LoginStep::GOT_CODE;
        const tinyxml2::XMLElement* first = FirstElement(document, reply.body);
        const tinyxml2::XMLElement* code = first ? first->FirstChildElement(kCodeElement) : nullptr;
        if (code) {
            step.lc = TextOf(code);
            step.hasCode = true;
        }
        return step;
    }
    if (reply.body.find("<MESSAGE>") != std::string::npos) {
        const tinyxml2::XMLElement* first = FirstElement(document, reply.body);
        step.errorText = MessagePrefix(road) + TextOf(first ? first->FirstChildElement(kMessageElement) : nullptr);
        return step;
    }
    step.errorText = road == LoginRoad::FACEBOOK ? std::string("RequestFbRegister Unknow Fail")
                                                 : std::string(RegisterName(road)) + " Unkonw msg:" + reply.body;
    return step;
}

HttpReqElement MemberRegistration::Member(const std::string& url, const std::string& referUrl, const std::string& id,
                                          const std::string& password, const std::string& passwordCheck,
                                          const std::string& email, const std::string& guid,
                                          const std::string& registerCode)
{
    HttpReqElement request = WebLoginExchange::Request(url, 1);
    request.m_headers.push_back(Nodrik::Sprintf("Referer:%s", referUrl));
    request.m_variables = {
        {"f_bConsent", "true"},
        {"f_strID", Encoded(id)},
        {"f_strPasswordTemp", Encoded(password)},
        {"f_strPasswordTempCheck", Encoded(passwordCheck)},
        {"f_strRegisterEMail", Encoded(email)},
        {"f_strAreaCode", "TW"},
        {"f_strGuid", Encoded(guid)},
        {"f_strRegisterCode", Encoded(registerCode)},
    };
    return request;
}

RegistrationAnswer MemberRegistration::MemberReply(const WebLoginReply& reply)
{
    return ScriptReply(reply, kParseXmlError);
}

bool MemberRegistration::Nickname(const std::string& urlTemplate, const std::string& loginCode,
                                  const std::string& referUrl, int avatarNo, const std::string& nickname,
                                  HttpReqElement& request)
{
    std::string big5;
    if (!ToBig5(nickname, big5)) {
        return false;
    }
    request = WebLoginExchange::Request(Nodrik::Sprintf(urlTemplate, Encoded(loginCode)), 1);
    request.m_headers.push_back(Nodrik::Sprintf("Referer:%s", referUrl));
    request.m_variables["f_nAvatraNo"] = Nodrik::Sprintf("%d", avatarNo);
    request.m_variables["f_strNickname"] = Encoded(big5);
    return true;
}

RegistrationAnswer MemberRegistration::NicknameReply(const WebLoginReply& reply)
{
    return ScriptReply(reply, "");
}

HttpReqElement MemberRegistration::RandomNickname(const std::string& url)
{
    return WebLoginExchange::Request(url, 0);
}

RegistrationAnswer MemberRegistration::RandomNicknameReply(const WebLoginReply& reply)
{
    std::string failure;
    if (!WebLoginExchange::IsAnswer(reply, failure)) {
        return RegistrationAnswer{kFailedState, failure};
    }
    if (reply.body.empty()) {
        return RegistrationAnswer{kFailedState, std::string()};
    }
    Qv2::JsonValue value;
    std::string nickname;
    try {
        if (!value.TryParse(Nodrik::ConvertString_BIG5_TO_UTF8(reply.body)).first ||
            !value.QueryString("strNickname", nickname) || nickname.empty()) {
            return RegistrationAnswer{kFailedState, std::string()};
        }
    } catch (const std::exception&) {
        return RegistrationAnswer{kFailedState, std::string()};
    }
    return RegistrationAnswer{"0", nickname};
}

void MemberRegistration::Answer(LuaBind::LuaRef table, const char* method, const RegistrationAnswer& answer)
{
    if (!table.IsTable()) {
        return;
    }
    try {
        table.Get(method)(table, answer.state, answer.message);
    } catch (const std::exception& e) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "NetComp", "Lua callback failed");
        report.Detail("  callback: %s", method);
        report.Detail("  error: %s", e.what());
    }
}

void MemberRegistration::Queue(HttpReqElement request, LuaBind::LuaRef table, const char* method, Decoder decode)
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> comps = root ? root->GetCompMgr() : nullptr;
    std::shared_ptr<ResourceManager> queue =
        comps ? std::dynamic_pointer_cast<ResourceManager>(comps->GetComp(COMP_ID_RESOURCE_MANAGER)) : nullptr;
    if (!queue) {
        return;
    }
    request.m_callback = [table, method, decode](std::shared_ptr<Engine::HttpResponse> response) {
        if (response) {
            Answer(table, method, decode(WebLoginReply::Of(*response)));
        }
    };
    queue->LoadHttpRequest(request);
}

} // namespace Tovera
