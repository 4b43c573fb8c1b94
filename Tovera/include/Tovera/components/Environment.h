#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Nodrik/FiniteState.h"
#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/cross/IEnvironmentForJava.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace Engine {
class Downloader;
}

namespace Tovera {

// The remote settings of one environment: a document whose root holds one
// element per environment, each holding one element per tag.
//
//   std::string ip = environment->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP);
//
// Texts come back with the content-server domain replaced (production
// only); a missing tag, an empty tag or no loaded environment reads as the
// empty text. Loaded on the main thread; read from any thread (the Java
// side asks on its own threads), under the reader's lock.
class SettingXML {
public:
    static const char* const TAG_PATCH_WITH_CDN;
    static const char* const TAG_PLATFORM_STATUS;
    static const char* const TAG_CURRENT_VERSION;
    static const char* const TAG_GAME_ID;
    static const char* const TAG_APP_ANDROID;
    static const char* const TAG_APP_IOS;
    static const char* const TAG_LOGIN_IP;
    static const char* const TAG_LOGIN_PORT;
    static const char* const TAG_FB_ID;
    static const char* const TAG_FB_REGISTER_RUL;
    static const char* const TAG_FB_REGISTER_COUNT_RUL;
    static const char* const TAG_FB_AUTH_CHECK;
    static const char* const TAG_LINE_ID;
    static const char* const TAG_LINE_LOGIN;
    static const char* const TAG_LINE_REGISTER_RUL;
    static const char* const TAG_APPLE_LOGIN;
    static const char* const TAG_APPLE_REGISTER_RUL;
    static const char* const TAG_WECHAT_ID;
    static const char* const TAG_WECHAT_LOGIN;
    static const char* const TAG_WECHAT_REGISTER_RUL;
    static const char* const TAG_INIT_GAME_NAME;
    static const char* const TAG_REFER_URL;
    static const char* const TAG_REGISTER_URL;
    static const char* const TAG_NICKNAME_REFER_URL;
    static const char* const TAG_NICKNAME_REGISTER_URL;
    static const char* const TAG_RANDOM_NICKNAME_URL;
    static const char* const TAG_VERIFY_IP_1;
    static const char* const TAG_VERIFY_IP_2;
    static const char* const TAG_VERIFY_PORT;
    static const char* const TAG_AREA_AND_IP;
    static const char* const TAG_GUEST_DEVICE_RUL;
    static const char* const TAG_GUEST_LC_RUL;
    static const char* const TAG_GUEST_BIND_ID_URL;
    static const char* const TAG_SESSION_TOKEN_URL;
    static const char* const TAG_GUEST_WEB_DEVICE_RUL;
    static const char* const TAG_LOG_PURCHASE_MONEY_TRACE;
    static const char* const TAG_ANDROID_APN;
    static const char* const TAG_PAYD_DATA_RUL;
    static const char* const TAG_CHECK_IS_COMSUME;
    static const char* const TAG_PRODUCT_QUOTA_CHECK_URL;
    static const char* const TAG_AVATAR;
    static const char* const TAG_AVATAR_MOD;
    static const char* const TAG_AVATAR_IMG_DEFAULT_FILE_PATH;
    static const char* const TAG_UPLOAD_AVATAR;
    static const char* const TAG_FB_AVATAR;
    static const char* const TAG_ANDROID_PRODUCT_LIST;
    static const char* const TAG_ANDROID_BUY_PRODUCT;
    static const char* const TAG_ANDROID_BUY_PRODUCT_REFER;
    static const char* const TAG_ANDROID_PRIZE_ID_LIST;
    static const char* const TAG_WIN32_PRODUCT_LIST;
    static const char* const TAG_WIN32_BUY_PRODUCT;
    static const char* const TAG_WIN32_BUY_PRODUCT_REFER;
    static const char* const TAG_WIN32_PRIZE_ID_LIST;
    static const char* const TAG_WIN32_PURCHASE_WEB_URL;
    static const char* const TAG_PATCH;
    static const char* const TAG_IMAGE;
    static const char* const TAG_UPLOAD_PICTURE;
    static const char* const TAG_UPLOAD_APPSFLYER_INFO;
    static const char* const TAG_FB_ID_KEZ;
    static const char* const TAG_FB_FAN_CLUB;
    static const char* const TAG_APPLE_ID;
    static const char* const TAG_IOS_APN;
    static const char* const TAG_COUNTER_SERVICE;
    static const char* const TAG_WIN32_FACEBOOK_LOGIN_URL;
    static const char* const TAG_NEWS_ANDROID;
    static const char* const TAG_NEWS_IOS;
    static const char* const TAG_GOLD_STORE;
    static const char* const TAG_REAL_AWARD;
    static const char* const TAG_CHECK_VERIFY;
    static const char* const TAG_PHONE_VERIFY;

    explicit SettingXML(const std::string& environment);
    ~SettingXML();
    SettingXML(const SettingXML&) = delete;
    SettingXML& operator=(const SettingXML&) = delete;

    // Replaces the document and selects the element of that name; a text
    // that does not parse, or has no such element, selects nothing and
    // keeps the reader's name.
    void LoadSetting(const std::string& xml, const std::string& name);
    std::string GetTagData(const std::string& tag) const;
    std::string GetEnvironment() const;
    bool HasElement() const;

    // Whether the text is a settings document at all (parses, has a root).
    static bool IsSettingDocument(const std::string& xml);

private:
    mutable std::mutex m_mutex; // guards the three below
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    tinyxml2::XMLElement* m_element = nullptr;
    std::string m_environment;
};

enum SETTING_STATE {
    SETTING_WAIT_COMPONENTS = 0,
    SETTING_READ_ENVIRONMENT = 1,
    SETTING_BACKUP_DOMAIN = 2,
    SETTING_DOWNLOADING = 3,
    SETTING_READY = 4,
};

// Component 4: chooses the server environment, downloads its remote
// settings at start-up (retries, a back-up CDN domain, then the stored
// copy) and answers every other component's settings questions.
//
//   auto env = FindComp<Environment>(COMP_ID_ENVIRONMENT);
//   if (env->IsProduction()) ... env->GetSetting()->GetTagData(SettingXML::TAG_GAME_ID);
//
// It reports ready to start only once settings are loaded, so everything
// that waits for it sees them. A download replaces the stored copy only
// when it arrived whole and is a settings document. Driven on the main
// thread; the names, the domain and the settings may be read from any
// thread (the Java side's configuration natives), each under its lock.
class Environment : public IComp, public ILuaBridge, public IEnvironmentForJava {
public:
    static const char* const ENV_PROGRAM;
    static const char* const ENV_DEVELOP;
    static const char* const ENV_TESTING;
    static const char* const ENV_CLOUDTESTING;
    static const char* const ENV_IOS_TESTING;
    static const char* const ENV_PRODUCTION;
    static const char* const ENVIRONMENT_FILE; // "ToveraLua/WebEnvironment.xml"
    static const char* const SETTING_FILE;     // "ToveraLua/Setting.xml"
    static const int MAX_RETRY_COUNT = 3;

    // Where the settings come from: hosts are the build's choice, paths and
    // query are fixed. The host program and the tests may point them
    // elsewhere before start-up.
    struct Servers {
        std::string developBase = "http://dev.orvantix.example:8015"; // program and development
        std::string testingCdnBase = "https://cdn-test.orvantix.example";
        std::string productionCdnScheme = "https://";
        std::string productionCdnDomain = "cdn.orvantix.example"; // PRODUCTION_CDN_DOMAIN
        std::string backupDomainFileUrl = "https://backup.orvantix.example/kv2/backup_domain.xml";
    };
    static void SetServers(const Servers& servers);
    static Servers GetServers();

    // The settings URL templates: the version folder, then the time stamp.
    static std::string PROGRAM_SETTING_URL();
    static std::string DEVELOP_SETTING_URL();
    static std::string TESTING_SETTING_URL();
    static std::string CLOUDTESTING_SETTING_URL();
    static std::string IOS_TESTING_SETTING_URL();
    static std::string PRODUCTION_SETTING_URL();
    static std::string PRODUCTION_CDN_DOMAIN();
    static std::string BACKUP_DOMAIN_FILE_URL();

    Environment();
    ~Environment() override;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override {}
    void OnEntry() override {}
    // A stopped component may be started again on another thread.
    void OnStop() override { m_threadChecker.Detach(); }
    void RegisterLua() override;

    std::shared_ptr<SettingXML> GetSetting() const { return m_setting; }
    std::string GetEnvironment() const { return m_setting->GetEnvironment(); }
    bool IsProgram() const { return GetEnvironment() == ENV_PROGRAM; }
    bool IsDelvelop() const { return GetEnvironment() == ENV_DEVELOP; }
    bool IsTesting() const { return GetEnvironment() == ENV_TESTING; }
    bool IsCloudTesting() const { return GetEnvironment() == ENV_CLOUDTESTING; }
    bool IsIOSTesting() const { return GetEnvironment() == ENV_IOS_TESTING; }
    bool IsProduction() const { return GetEnvironment() == ENV_PRODUCTION; }
    std::string GetEnvironmentTag() const;
    std::string GetSettingURL() const;
    std::string GetCDNDomain() const;
    std::string ReplaceCDNDomain(const std::string& url) const;

    void SetEnvironment(const std::string& name);
    void ReloadSetting() { SetEnvironment(GetEnvironment()); }
    void ReloadEnvironment();
    void DownloadSetting();
    void LoadBackupDomain();

    SETTING_STATE GetState() const { return m_state.GetState(); }
    // The chosen name (m_environment), which may differ from the loaded one.
    std::string GetChosenEnvironment() const;
    int GetRetryCount() const { return m_retryCount; }

    // The reader of the environment and back-up domain files: the text of
    // the first child element of the document's root, if any.
    static bool FirstChildText(const std::string& xml, std::string& text);

    // Tovera.GetEnvironment(): component 4, or nil.
    static std::shared_ptr<Environment> GetCompForLua();

    // IEnvironmentForJava: the loaded environment's name and its tags.
    std::string GetEnvironmentName() override { return GetEnvironment(); }
    std::string GetTagDataForJava(const std::string& tag) override { return m_setting->GetTagData(tag); }

private:
    struct Alive;

    void OnSettingDownloaded();
    void OnSettingFailed();
    void SetChosenEnvironment(const std::string& name);
    void SetCDNDomain(const std::string& domain);
    static std::string ReadStoredText(const std::string& path);

    Nodrik::ThreadChecker m_threadChecker; // the driving side only: the Java side reads unchecked
    const std::shared_ptr<SettingXML> m_setting;
    mutable std::mutex m_namesMutex; // guards the two below
    std::string m_environment;
    std::string m_cdnDomain;
    bool m_isBackupDomain = false;
    int m_retryCount = 0;
    Nodrik::FiniteState<SETTING_STATE, SETTING_WAIT_COMPONENTS> m_state;
    std::shared_ptr<Engine::Downloader> m_downloader;
    std::shared_ptr<Alive> m_alive;
};

} // namespace Tovera
