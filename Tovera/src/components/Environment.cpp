#include "Tovera/components/Environment.h"

#include <tinyxml2.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "Engine/Downloader.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/IDeviceInfo.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/utils/XmlDocument.h"

namespace Tovera {

const char* const SettingXML::TAG_PATCH_WITH_CDN = "patchWithCDN";
const char* const SettingXML::TAG_PLATFORM_STATUS = "platformStatus";
const char* const SettingXML::TAG_CURRENT_VERSION = "currentVersionCheck";
const char* const SettingXML::TAG_GAME_ID = "gameId";
const char* const SettingXML::TAG_APP_ANDROID = "appAndroid";
const char* const SettingXML::TAG_APP_IOS = "appiOS";
const char* const SettingXML::TAG_LOGIN_IP = "loginIP";
const char* const SettingXML::TAG_LOGIN_PORT = "loginPort";
const char* const SettingXML::TAG_FB_ID = "FBID";
const char* const SettingXML::TAG_FB_REGISTER_RUL = "facebookRegisterUrl";
const char* const SettingXML::TAG_FB_REGISTER_COUNT_RUL = "facebookRegisterCountUrl";
const char* const SettingXML::TAG_FB_AUTH_CHECK = "facebookAuthCheck";
const char* const SettingXML::TAG_LINE_ID = "LineID";
const char* const SettingXML::TAG_LINE_LOGIN = "LineLogin";
const char* const SettingXML::TAG_LINE_REGISTER_RUL = "LineRegisterUrl";
const char* const SettingXML::TAG_APPLE_LOGIN = "AppleLogin";
const char* const SettingXML::TAG_APPLE_REGISTER_RUL = "AppleRegisterUrl";
const char* const SettingXML::TAG_WECHAT_ID = "WeChatID";
const char* const SettingXML::TAG_WECHAT_LOGIN = "WeChatLogin";
const char* const SettingXML::TAG_WECHAT_REGISTER_RUL = "WeChatRegisterUrl";
const char* const SettingXML::TAG_INIT_GAME_NAME = "initGameName";
const char* const SettingXML::TAG_REFER_URL = "referUrl";
const char* const SettingXML::TAG_REGISTER_URL = "registerUrl";
const char* const SettingXML::TAG_NICKNAME_REFER_URL = "nicknameReferer";
const char* const SettingXML::TAG_NICKNAME_REGISTER_URL = "nicknameRegister";
const char* const SettingXML::TAG_RANDOM_NICKNAME_URL = "randomNickname";
const char* const SettingXML::TAG_VERIFY_IP_1 = "verifyIp1";
const char* const SettingXML::TAG_VERIFY_IP_2 = "verifyIp2";
const char* const SettingXML::TAG_VERIFY_PORT = "verifyPort";
const char* const SettingXML::TAG_AREA_AND_IP = "areaAndIp";
const char* const SettingXML::TAG_GUEST_DEVICE_RUL = "guestDeviceUrl";
const char* const SettingXML::TAG_GUEST_LC_RUL = "guestLcUrl";
const char* const SettingXML::TAG_GUEST_BIND_ID_URL = "guestBindIDUrl";
const char* const SettingXML::TAG_SESSION_TOKEN_URL = "sessionTokenUrl";
const char* const SettingXML::TAG_GUEST_WEB_DEVICE_RUL = "guestWebDeviceUrl";
const char* const SettingXML::TAG_LOG_PURCHASE_MONEY_TRACE = "LogPurchaseMoneyTrace";
const char* const SettingXML::TAG_ANDROID_APN = "androidAPNS";
const char* const SettingXML::TAG_PAYD_DATA_RUL = "payDataUrl";
const char* const SettingXML::TAG_CHECK_IS_COMSUME = "CheckIsComsume";
const char* const SettingXML::TAG_PRODUCT_QUOTA_CHECK_URL = "ProductQuotaCheckUrl";
const char* const SettingXML::TAG_AVATAR = "avatar";
const char* const SettingXML::TAG_AVATAR_MOD = "avatarMod";
const char* const SettingXML::TAG_AVATAR_IMG_DEFAULT_FILE_PATH = "avatarImgDefaultPath";
const char* const SettingXML::TAG_UPLOAD_AVATAR = "uploadAvatar";
const char* const SettingXML::TAG_FB_AVATAR = "FBAvatar";
const char* const SettingXML::TAG_ANDROID_PRODUCT_LIST = "androidProductArgUrl";
const char* const SettingXML::TAG_ANDROID_BUY_PRODUCT = "androidBuyProductUrl";
const char* const SettingXML::TAG_ANDROID_BUY_PRODUCT_REFER = "androidBuyProductReferUrl";
const char* const SettingXML::TAG_ANDROID_PRIZE_ID_LIST = "androidPrizeIdList";
const char* const SettingXML::TAG_WIN32_PRODUCT_LIST = "win32ProductArgUrl";
const char* const SettingXML::TAG_WIN32_BUY_PRODUCT = "win32BuyProductUrl";
const char* const SettingXML::TAG_WIN32_BUY_PRODUCT_REFER = "win32BuyProductReferUrl";
const char* const SettingXML::TAG_WIN32_PRIZE_ID_LIST = "winPrizeIdList";
const char* const SettingXML::TAG_WIN32_PURCHASE_WEB_URL = "winPurchaseWebUrl";
const char* const SettingXML::TAG_PATCH = "patch";
const char* const SettingXML::TAG_IMAGE = "image";
const char* const SettingXML::TAG_UPLOAD_PICTURE = "uploadPicture";
const char* const SettingXML::TAG_UPLOAD_APPSFLYER_INFO = "uploadAppsFlyerInfo";
const char* const SettingXML::TAG_FB_ID_KEZ = "FBIDkez";
const char* const SettingXML::TAG_FB_FAN_CLUB = "fbFanClub";
const char* const SettingXML::TAG_APPLE_ID = "AppleID";
const char* const SettingXML::TAG_IOS_APN = "iosAPNS";
const char* const SettingXML::TAG_COUNTER_SERVICE = "counterService";
const char* const SettingXML::TAG_WIN32_FACEBOOK_LOGIN_URL = "win32FacebookLoginUrl";
const char* const SettingXML::TAG_NEWS_ANDROID = "androidNews";
const char* const SettingXML::TAG_NEWS_IOS = "iosNews";
const char* const SettingXML::TAG_GOLD_STORE = "goldStore";
const char* const SettingXML::TAG_REAL_AWARD = "realAward";
const char* const SettingXML::TAG_CHECK_VERIFY = "checkPhoneVerify";
const char* const SettingXML::TAG_PHONE_VERIFY = "phoneVerify";

const char* const Environment::ENV_PROGRAM = "program";
const char* const Environment::ENV_DEVELOP = "development";
const char* const Environment::ENV_TESTING = "testing";
const char* const Environment::ENV_CLOUDTESTING = "cloudTesting";
const char* const Environment::ENV_IOS_TESTING = "iostesting";
const char* const Environment::ENV_PRODUCTION = "production";
const char* const Environment::ENVIRONMENT_FILE = "ToveraLua/WebEnvironment.xml";
const char* const Environment::SETTING_FILE = "ToveraLua/Setting.xml";

namespace {

// The download lands beside the stored copy and replaces it only once it
// is known to be a settings document.
const char* const kDownloadSuffix = ".download";

std::mutex& ServersMutex()
{
    static std::mutex mutex;
    return mutex;
}

Environment::Servers& CurrentServers()
{
    static Environment::Servers servers;
    return servers;
}

// A host name with an optional port; anything else (a path, a query, a
// scheme) would change more of an address than its host.
bool IsHostName(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

} // namespace

// SettingXML

SettingXML::SettingXML(const std::string& environment) : m_environment(environment) {}

SettingXML::~SettingXML() = default;

void SettingXML::LoadSetting(const std::string& xml, const std::string& name)
{
    // Parsed aside, then swapped in, so a reader on another thread holds
    // the lock only for the swap and never sees a half-built document.
    // White space inside texts is kept as written.
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* element = nullptr;
    if (ParseXmlDocument(*document, xml)) {
        for (tinyxml2::XMLElement* child = document->RootElement()->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (name == child->Name()) {
                element = child;
                break;
            }
        }
    }
    std::unique_ptr<tinyxml2::XMLDocument> previous;
    std::lock_guard<std::mutex> lock(m_mutex);
    previous = std::move(m_document);
    m_document = std::move(document);
    m_element = element;
    if (element != nullptr) m_environment = name;
}

std::string SettingXML::GetTagData(const std::string& tag) const
{
    bool found = false;
    std::string value;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_element == nullptr) return std::string();
        for (const tinyxml2::XMLElement* child = m_element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            if (tag != child->Name()) continue;
            const char* text = child->GetText();
            value = text != nullptr ? text : "";
            found = true;
            break;
        }
    }
    if (!found) return std::string();
    // Outside the reader's lock: the component takes its own.
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    return environment ? environment->ReplaceCDNDomain(value) : value;
}

std::string SettingXML::GetEnvironment() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_environment;
}

bool SettingXML::HasElement() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_element != nullptr;
}

bool SettingXML::IsSettingDocument(const std::string& xml)
{
    tinyxml2::XMLDocument document;
    return ParseXmlDocument(document, xml);
}

// Environment

struct Environment::Alive {
    Environment* owner;
};

void Environment::SetServers(const Servers& servers)
{
    std::lock_guard<std::mutex> lock(ServersMutex());
    CurrentServers() = servers;
}

Environment::Servers Environment::GetServers()
{
    std::lock_guard<std::mutex> lock(ServersMutex());
    return CurrentServers();
}

std::string Environment::PROGRAM_SETTING_URL()
{
    return GetServers().developBase + "/Game/PVX/%s/Tovera/ToveraLua/Setting.xml?%s";
}

std::string Environment::DEVELOP_SETTING_URL()
{
    return PROGRAM_SETTING_URL();
}

std::string Environment::TESTING_SETTING_URL()
{
    return GetServers().testingCdnBase + "/Game/PVX_mobile_test/data/%s/Tovera/ToveraLua/Setting.xml?%s";
}

std::string Environment::CLOUDTESTING_SETTING_URL()
{
    return TESTING_SETTING_URL();
}

std::string Environment::IOS_TESTING_SETTING_URL()
{
    const Servers servers = GetServers();
    return servers.productionCdnScheme + servers.productionCdnDomain +
           "/kv2/pvx_mobile/data/%s/Tovera/ToveraLua/Setting.xml?%s";
}

std::string Environment::PRODUCTION_SETTING_URL()
{
    return IOS_TESTING_SETTING_URL();
}

std::string Environment::PRODUCTION_CDN_DOMAIN()
{
    return GetServers().productionCdnDomain;
}

std::string Environment::BACKUP_DOMAIN_FILE_URL()
{
    return GetServers().backupDomainFileUrl;
}

Environment::Environment()
    : m_setting(std::make_shared<SettingXML>(ENV_PRODUCTION)), m_environment(ENV_PRODUCTION),
      m_cdnDomain(PRODUCTION_CDN_DOMAIN()), m_alive(std::make_shared<Alive>(Alive{this}))
{
}

Environment::~Environment()
{
    m_alive.reset();
    m_downloader.reset();
}

bool Environment::IsReadyToStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    const SETTING_STATE state = m_state.Tick();
    const bool first = m_state.IsStateEntered();
    switch (state) {
    case SETTING_WAIT_COMPONENTS: {
        if (IsCompStarted(COMP_ID_RESOURCE_MANAGER) && IsCompStarted(COMP_ID_FILE_MANAGER)) {
            m_state.ChangeState(SETTING_READ_ENVIRONMENT);
        }
        return false;
    }
    case SETTING_READ_ENVIRONMENT:
        if (first) ReloadEnvironment();
        return false;
    case SETTING_BACKUP_DOMAIN:
        if (first) {
            m_isBackupDomain = true;
            LoadBackupDomain();
        }
        return false;
    case SETTING_DOWNLOADING:
        return false;
    case SETTING_READY:
        return true;
    }
    return false;
}

std::string Environment::GetEnvironmentTag() const
{
    const std::string name = GetEnvironment();
    if (name == ENV_PRODUCTION) return "v";
    if (name == ENV_TESTING) return "t";
    if (name == ENV_DEVELOP) return "d";
    if (name == ENV_IOS_TESTING) return "it";
    if (name == ENV_PROGRAM) return "p";
    if (name == ENV_CLOUDTESTING) return "ct";
    return "u";
}

std::string Environment::GetSettingURL() const
{
    const std::string chosen = GetChosenEnvironment();
    if (chosen == ENV_PROGRAM) return PROGRAM_SETTING_URL();
    if (chosen == ENV_DEVELOP) return DEVELOP_SETTING_URL();
    if (chosen == ENV_TESTING) return TESTING_SETTING_URL();
    if (chosen == ENV_CLOUDTESTING) return CLOUDTESTING_SETTING_URL();
    if (chosen == ENV_IOS_TESTING) return ReplaceCDNDomain(IOS_TESTING_SETTING_URL());
    return ReplaceCDNDomain(PRODUCTION_SETTING_URL());
}

std::string Environment::ReplaceCDNDomain(const std::string& url) const
{
    std::string cdnDomain;
    {
        std::lock_guard<std::mutex> lock(m_namesMutex);
        if (m_environment != ENV_PRODUCTION) return url;
        cdnDomain = m_cdnDomain;
    }
    const std::string domain = PRODUCTION_CDN_DOMAIN();
    const size_t at = domain.empty() ? std::string::npos : url.find(domain);
    if (at == std::string::npos) return url;
    std::string replaced = url;
    replaced.replace(at, domain.size(), cdnDomain);
    return replaced;
}

std::string Environment::GetCDNDomain() const
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    return m_cdnDomain;
}

std::string Environment::GetChosenEnvironment() const
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    return m_environment;
}

void Environment::SetChosenEnvironment(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_environment = name;
}

void Environment::SetCDNDomain(const std::string& domain)
{
    std::lock_guard<std::mutex> lock(m_namesMutex);
    m_cdnDomain = domain;
}

std::string Environment::ReadStoredText(const std::string& path)
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    if (files) {
        if (files->IsFileExist(path, APP_FOLDER_WRITABLE)) return files->ReadTextFile(path, APP_FOLDER_WRITABLE);
        return files->ReadTextFile(path, APP_FOLDER_SEARCH_PATHS);
    }
    Engine::FileUtils& utils = Engine::FileUtils::GetInstance();
    const std::string writable = utils.GetWritablePath() + path;
    std::optional<std::string> text = utils.IsFileExist(writable) ? utils.ReadText(writable) : utils.ReadText(path);
    return text ? *text : std::string();
}

bool Environment::FirstChildText(const std::string& xml, std::string& text)
{
    tinyxml2::XMLDocument document;
    if (xml.empty() || !ParseXmlDocument(document, xml)) return false;
    const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement();
    if (child == nullptr || child->GetText() == nullptr) return false;
    text = child->GetText();
    return true;
}

void Environment::SetEnvironment(const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const std::string text = ReadStoredText(SETTING_FILE);
    if (!text.empty()) m_setting->LoadSetting(text, name);
}

void Environment::ReloadEnvironment()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::string name;
    SetChosenEnvironment(FirstChildText(ReadStoredText(ENVIRONMENT_FILE), name) ? name : ENV_PRODUCTION);
    DownloadSetting();
}

void Environment::DownloadSetting()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Engine::DownloaderHints hints;
    hints.caFile = Engine::HttpClient::GetInstance()->GetSslCaFile();
    auto downloader = std::make_shared<Engine::Downloader>(hints);
    std::weak_ptr<Alive> alive = m_alive;
    downloader->onFileTaskSuccess = [alive](const Engine::DownloadTask&) {
        if (std::shared_ptr<Alive> live = alive.lock()) live->owner->OnSettingDownloaded();
    };
    downloader->onTaskError = [alive](const Engine::DownloadTask&, int, int, const std::string&) {
        if (std::shared_ptr<Alive> live = alive.lock()) live->owner->OnSettingFailed();
    };
    // The previous downloader may be the one whose callback runs now: the
    // engine allows dropping it here.
    m_downloader = downloader;

    const std::string folder = DeviceFacts::CurrentVersionFolder();
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    const std::string stamp = Nodrik::Sprintf("%d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                                              local.tm_mday, local.tm_hour, local.tm_min);
    std::string url;
    try {
        url = Nodrik::Sprintf(GetSettingURL(), folder, stamp);
    } catch (const std::exception&) {
        url.clear(); // fails as a download below
    }
    const std::string target = Engine::FileUtils::GetInstance().GetWritablePath() + SETTING_FILE + kDownloadSuffix;
    m_downloader->CreateDownloadFileTask(url, target, "Setting.xml");
    m_state.ChangeState(SETTING_DOWNLOADING);
}

void Environment::OnSettingDownloaded()
{
    Engine::FileUtils& utils = Engine::FileUtils::GetInstance();
    const std::string stored = utils.GetWritablePath() + SETTING_FILE;
    const std::string downloaded = stored + kDownloadSuffix;
    std::optional<std::string> text = utils.ReadText(downloaded);
    // An error page or a cut file must not replace the settings that work.
    if (!text || !SettingXML::IsSettingDocument(*text) || std::rename(downloaded.c_str(), stored.c_str()) != 0) {
        utils.RemoveFile(downloaded);
        OnSettingFailed();
        return;
    }
    utils.PurgeCachedEntries();
    SetEnvironment(GetChosenEnvironment());
    m_state.ChangeState(SETTING_READY);
}

void Environment::OnSettingFailed()
{
    if (GetChosenEnvironment() == ENV_PRODUCTION && !m_isBackupDomain) {
        if (m_retryCount < MAX_RETRY_COUNT) {
            ++m_retryCount;
            DownloadSetting();
        } else {
            m_state.ChangeState(SETTING_BACKUP_DOMAIN);
        }
        return;
    }
    SetEnvironment(GetChosenEnvironment());
    m_state.ChangeState(SETTING_READY);
}

void Environment::LoadBackupDomain()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue) {
        SetEnvironment(GetChosenEnvironment());
        m_state.ChangeState(SETTING_READY);
        return;
    }
    std::weak_ptr<Alive> alive = m_alive;
    queue->LoadHttpRequest(
        BACKUP_DOMAIN_FILE_URL(), {}, {}, 0,
        [alive](std::shared_ptr<Engine::HttpResponse> response) {
            std::shared_ptr<Alive> live = alive.lock();
            if (!live) return;
            Environment& self = *live->owner;
            const std::vector<char>& body = response->GetResponseData();
            std::string domain;
            if (response->IsSucceed() && FirstChildText(std::string(body.begin(), body.end()), domain) &&
                IsHostName(domain)) {
                self.SetCDNDomain(domain);
                self.DownloadSetting();
                return;
            }
            self.SetEnvironment(self.GetChosenEnvironment());
            self.m_state.ChangeState(SETTING_READY);
        },
        nullptr, 3, 1, 5000, false);
}

std::shared_ptr<Environment> Environment::GetCompForLua()
{
    return FindComp<Environment>(COMP_ID_ENVIRONMENT);
}

void Environment::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetEnvironment", &Environment::GetCompForLua)
        .BeginClass<SettingXML>("SettingXML")
        .AddFunction("GetTagData", &SettingXML::GetTagData)
        .EndClass()
        .BeginClass<Environment>("Environment")
        .AddFunction("ReloadEnvironment", &Environment::ReloadEnvironment)
        .AddFunction("ReloadSetting", &Environment::ReloadSetting)
        .AddFunction("SetEnvironment", &Environment::SetEnvironment)
        .AddFunction("GetEnvironmentTag", &Environment::GetEnvironmentTag)
        .AddFunction("GetSetting", &Environment::GetSetting)
        .AddFunction("IsProgram", &Environment::IsProgram)
        .AddFunction("IsDelvelop", &Environment::IsDelvelop)
        .AddFunction("IsTesting", &Environment::IsTesting)
        .AddFunction("IsProduction", &Environment::IsProduction)
        .AddFunction("IsIOSTesting", &Environment::IsIOSTesting)
        .AddFunction("IsCloudTesting", &Environment::IsCloudTesting)
        .AddFunction("GetCDNDomain", &Environment::GetCDNDomain)
        .AddFunction("ReplaceCDNDomain", &Environment::ReplaceCDNDomain)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
