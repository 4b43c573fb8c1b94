// The web roads of the session component: the social proofs traded for a
// login code, the backup login, and the registrations.
#include <exception>

#include "Engine/HttpClient.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/ISessionDevice.h"
#include "Tovera/components/MemberRegistration.h"
#include "Tovera/components/NetComp.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/cross/FacebookCross.h"
#include "UserClient/Transport/QvLoginTransceiver.h"

namespace Tovera {

namespace {

const char* const kKeyLastLoginAccount = "LAST_LOGIN_ACCOUNT";

template <class T>
std::shared_ptr<T> Comp(int id)
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> comps = root ? root->GetCompMgr() : nullptr;
    return comps ? std::dynamic_pointer_cast<T>(comps->GetComp(id)) : nullptr;
}

// The states of one social road: waiting for the exchange, registering,
// holding a code, failed.
struct RoadStates {
    NET_STATE exchange;
    NET_STATE registering;
    NET_STATE gotCode;
    NET_STATE failed;
};

RoadStates StatesOf(LoginRoad road)
{
    switch (road) {
    case LoginRoad::FACEBOOK:
        return {STATE_FB_AUTH_CHECK, STATE_FB_REGISTER, STATE_FB_GOT_LC, STATE_FB_LOGIN_ERROR};
    case LoginRoad::LINE:
        return {STATE_LINE_LOGIN, STATE_LINE_REGISTER, STATE_LINE_GOT_LC, STATE_LINE_LOGIN_ERROR};
    case LoginRoad::WECHAT:
        return {STATE_WECHAT_LOGIN, STATE_WECHAT_REGISTER, STATE_WECHAT_GOT_LC, STATE_WECHAT_LOGIN_ERROR};
    case LoginRoad::APPLE:
        break;
    }
    return {STATE_APPLE_LOGIN, STATE_APPLE_REGISTER, STATE_APPLE_GOT_LC, STATE_APPLE_LOGIN_ERROR};
}

const char* const kErrorNoAddress = "no usable address";
// The nickname registration's answer for a nickname that has no Big5 form.
const char* const kNicknameUnconvertible = "-100";

} // namespace

LoginIdentity NetComp::ReadLoginIdentity()
{
    LoginIdentity identity;
    if (std::shared_ptr<ISessionDevice> device = SessionDeviceOf(Comp<IComp>(COMP_ID_DEVICE_UTILITY))) {
        identity.webDeviceId = device->GetNewDeviceId(true);
        identity.webAppStorageId = device->GetUUIDFromAppStorage(true);
        identity.webDeviceStorageId = device->GetUUIDFromDeviceStorage(true);
        identity.deviceNumber = device->GetDeviceId(true);
    }
    return identity;
}

void NetComp::QueueLoginRequest(HttpReqElement request, std::function<void(NetComp&, const WebLoginReply&)> handler)
{
    std::shared_ptr<ResourceManager> queue = Comp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue || !Engine::HttpClient::IsFetchableUrl(request.m_url)) {
        WebLoginReply failed;
        failed.error = kErrorNoAddress;
        handler(*this, failed);
        return;
    }
    std::weak_ptr<NetComp> weak = weak_from_this();
    const std::uint32_t road = m_roadGeneration;
    request.m_callback = [weak, road, handler](std::shared_ptr<Engine::HttpResponse> response) {
        std::shared_ptr<NetComp> self = weak.lock();
        if (self && self->m_running && self->m_roadGeneration == road && response) {
            handler(*self, WebLoginReply::Of(*response));
        }
    };
    queue->LoadHttpRequest(request);
}

void NetComp::ApplyLoginStep(LoginRoad road, const LoginStep& step, bool backup)
{
    const RoadStates states = StatesOf(road);
    switch (step.kind) {
    case LoginStep::GOT_CODE:
        if (step.hasCode) {
            m_lc = step.lc;
        }
        RequestState(states.gotCode);
        break;
    case LoginStep::REGISTER:
        RequestSocialRegister(road, step.cookies);
        break;
    case LoginStep::FAILED: {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        m_errorText = step.errorText;
        m_isBackupLogin = m_isBackupLogin || backup;
        RequestState(states.failed);
        break;
    }
    }
}

void NetComp::RequestFbAuthCheck()
{
    HttpReqElement request;
    try {
        request = WebLoginExchange::FbAuthCheck(ReadSetting(SettingXML::TAG_FB_AUTH_CHECK),
                                                ReadSetting(SettingXML::TAG_FB_ID), FacebookCross::getUserId(),
                                                FacebookCross::getAccessToken(), ReadLoginIdentity());
    } catch (const std::exception& e) {
        // A template that does not take its three values would fail the
        // same way every frame: the road ends instead.
        ApplyLoginStep(
            LoginRoad::FACEBOOK,
            LoginStep{LoginStep::FAILED, "", false, std::string("RequestFbAuthCheck Fail msg:") + e.what(), ""}, false);
        return;
    }
    RequestState(STATE_FB_AUTH_CHECK);
    QueueLoginRequest(request, [](NetComp& self, const WebLoginReply& reply) {
        self.ApplyLoginStep(LoginRoad::FACEBOOK, WebLoginExchange::FbAuthCheckReply(reply), false);
    });
}

void NetComp::RequestLcWithLineToken()
{
    LoginProof proof;
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        proof.token = m_lineText;
    }
    RequestState(STATE_LINE_LOGIN);
    QueueLoginRequest(WebLoginExchange::TokenExchange(LoginRoad::LINE, ReadSetting(SettingXML::TAG_LINE_LOGIN), proof,
                                                      ReadLoginIdentity()),
                      [](NetComp& self, const WebLoginReply& reply) {
                          self.ApplyLoginStep(LoginRoad::LINE,
                                              WebLoginExchange::TokenExchangeReply(LoginRoad::LINE, reply), false);
                      });
}

void NetComp::RequestLcWithWeChatToken()
{
    LoginProof proof;
    {
        // Written by the Java side's result under the same lock.
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        proof.token = m_weChatText;
    }
    RequestState(STATE_WECHAT_LOGIN);
    QueueLoginRequest(WebLoginExchange::TokenExchange(LoginRoad::WECHAT, ReadSetting(SettingXML::TAG_WECHAT_LOGIN),
                                                      proof, ReadLoginIdentity()),
                      [](NetComp& self, const WebLoginReply& reply) {
                          self.ApplyLoginStep(LoginRoad::WECHAT,
                                              WebLoginExchange::TokenExchangeReply(LoginRoad::WECHAT, reply), false);
                      });
}

void NetComp::RequestLcWithAppleToken()
{
    LoginProof proof;
    {
        Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
        proof = LoginProof{m_appleLoginInfo.code, m_appleLoginInfo.familyName, m_appleLoginInfo.givenName,
                           m_appleLoginInfo.email};
    }
    RequestState(STATE_APPLE_LOGIN);
    QueueLoginRequest(WebLoginExchange::TokenExchange(LoginRoad::APPLE, ReadSetting(SettingXML::TAG_APPLE_LOGIN), proof,
                                                      ReadLoginIdentity()),
                      [](NetComp& self, const WebLoginReply& reply) {
                          self.ApplyLoginStep(LoginRoad::APPLE,
                                              WebLoginExchange::TokenExchangeReply(LoginRoad::APPLE, reply), false);
                      });
}

void NetComp::RequestSocialRegister(LoginRoad road, const std::string& cookies)
{
    const char* tag = SettingXML::TAG_APPLE_REGISTER_RUL;
    switch (road) {
    case LoginRoad::FACEBOOK:
        tag = SettingXML::TAG_FB_REGISTER_RUL;
        break;
    case LoginRoad::LINE:
        tag = SettingXML::TAG_LINE_REGISTER_RUL;
        break;
    case LoginRoad::WECHAT:
        tag = SettingXML::TAG_WECHAT_REGISTER_RUL;
        break;
    case LoginRoad::APPLE:
        break;
    }
    RequestState(StatesOf(road).registering);
    QueueLoginRequest(
        MemberRegistration::SocialRegister(ReadSetting(tag), ReadSetting(SettingXML::TAG_REFER_URL), cookies),
        [road](NetComp& self, const WebLoginReply& reply) {
            if (road == LoginRoad::FACEBOOK && MemberRegistration::WantsRegisterCount(reply)) {
                // Only counted; its answer is not read.
                if (auto queue = Comp<ResourceManager>(COMP_ID_RESOURCE_MANAGER)) {
                    queue->LoadHttpRequest(
                        WebLoginExchange::Request(self.ReadSetting(SettingXML::TAG_FB_REGISTER_COUNT_RUL), 0));
                }
            }
            self.ApplyLoginStep(road, MemberRegistration::SocialRegisterReply(road, reply), false);
        });
}

void NetComp::RequestFbRegister(const std::string& cookies)
{
    RequestSocialRegister(LoginRoad::FACEBOOK, cookies);
}

void NetComp::RequestLineRegister(const std::string& cookies)
{
    RequestSocialRegister(LoginRoad::LINE, cookies);
}

void NetComp::RequestWeChatRegister(const std::string& cookies)
{
    RequestSocialRegister(LoginRoad::WECHAT, cookies);
}

void NetComp::RequestAppleRegister(const std::string& cookies)
{
    RequestSocialRegister(LoginRoad::APPLE, cookies);
}

void NetComp::SendBackupRequest(LoginRoad road)
{
    std::shared_ptr<FileManager> files = Comp<FileManager>(COMP_ID_FILE_MANAGER);
    const std::string account =
        WebLoginExchange::LastAccount(files ? files->LoadGameData(kKeyLastLoginAccount) : std::string(), road);
    const LoginIdentity identity = ReadLoginIdentity();
    const std::string errorText = GetErrorText();
    HttpReqElement request;
    try {
        request = road == LoginRoad::FACEBOOK
                      ? WebLoginExchange::FbBackup(ReadSetting(SettingXML::TAG_FB_AUTH_CHECK),
                                                   ReadSetting(SettingXML::TAG_FB_ID), FacebookCross::getUserId(),
                                                   identity, account, m_lastErrorCode, errorText)
                      : WebLoginExchange::FormBackup(road,
                                                     ReadSetting(road == LoginRoad::LINE ? SettingXML::TAG_LINE_LOGIN
                                                                                         : SettingXML::TAG_APPLE_LOGIN),
                                                     identity, account, m_lastErrorCode, errorText);
    } catch (const std::exception& e) {
        ApplyLoginStep(
            road, LoginStep{LoginStep::FAILED, "", false, std::string("FB_BackupLoginFail Fail msg:") + e.what(), ""},
            true);
        return;
    }
    RequestState(STATE_BACKUP_LOGIN_WAIT);
    QueueLoginRequest(request, [road](NetComp& self, const WebLoginReply& reply) {
        self.ApplyLoginStep(road, WebLoginExchange::BackupReply(road, reply), true);
    });
}

void NetComp::RegisterMember(std::string id, std::string password, std::string passwordCheck, std::string email,
                             std::string guid, std::string registerCode, LuaBind::LuaRef tbl)
{
    MemberRegistration::Queue(MemberRegistration::Member(ReadSetting(SettingXML::TAG_REGISTER_URL),
                                                         ReadSetting(SettingXML::TAG_REFER_URL), id, password,
                                                         passwordCheck, email, guid, registerCode),
                              tbl, "OnRegisterReponse", &MemberRegistration::MemberReply);
}

void NetComp::RegisterNickname(int avatarNo, std::string nickname, LuaBind::LuaRef tbl)
{
    const std::string loginCode = m_loginTransceiver ? m_loginTransceiver->GetLoginCode() : std::string();
    HttpReqElement request;
    if (!MemberRegistration::Nickname(ReadSetting(SettingXML::TAG_NICKNAME_REGISTER_URL), loginCode,
                                      ReadSetting(SettingXML::TAG_NICKNAME_REFER_URL), avatarNo, nickname, request)) {
        MemberRegistration::Answer(tbl, "OnRegisterNicknameReponse",
                                   RegistrationAnswer{kNicknameUnconvertible, std::string()});
        return;
    }
    MemberRegistration::Queue(request, tbl, "OnRegisterNicknameReponse", &MemberRegistration::NicknameReply);
}

void NetComp::RequestRandomNickname(LuaBind::LuaRef tbl)
{
    MemberRegistration::Queue(MemberRegistration::RandomNickname(ReadSetting(SettingXML::TAG_RANDOM_NICKNAME_URL)), tbl,
                              "OnRegisterRandomNicknameReponse", &MemberRegistration::RandomNicknameReply);
}

} // namespace Tovera
