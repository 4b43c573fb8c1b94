#include "Tovera/components/DeviceUtility.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Engine/HttpClient.h"
#include "Engine/HttpRequest.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Nodrik/Unicode.h"
#include "Nodrik/UrlEncode.h"
#include "Qv2/JsonValue.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/cross/AppsFlyerCross.h"
#include "Tovera/cross/DeviceCross.h"
#include "Tovera/cross/IdentityFile.h"

namespace Tovera {

const std::string& DeviceUtility::OS_UNKNOW = Tovera::OS_UNKNOW;
const std::string& DeviceUtility::OS_ANDROID = Tovera::OS_ANDROID;
const std::string& DeviceUtility::OS_WINDOWS = Tovera::OS_WINDOWS;
const std::string& DeviceUtility::OS_IOS = Tovera::OS_IOS;
const std::string& DeviceUtility::DEV_UNKNOW = Tovera::DEV_UNKNOW;
const std::string& DeviceUtility::DEV_IPHONE = Tovera::DEV_IPHONE;
const std::string& DeviceUtility::DEV_IPAD = Tovera::DEV_IPAD;
const std::string& DeviceUtility::DEVICE_ID_KEY = Tovera::DEVICE_ID_KEY;
const std::string& DeviceUtility::KEY_DEVICE_ID = Tovera::KEY_DEVICE_ID;
const std::string& DeviceUtility::KEY_DEVICE_UUID = Tovera::KEY_DEVICE_UUID;
const std::string& DeviceUtility::KEY_APP_UUID = Tovera::KEY_APP_UUID;
const std::string& DeviceUtility::KEY_SESSION_TOKEN = Tovera::KEY_SESSION_TOKEN;
const std::string& DeviceUtility::KEY_WEB_DEVICE_ID = Tovera::KEY_WEB_DEVICE_ID;
const std::string& DeviceUtility::KEY_WEB_DEVICE_UUID = Tovera::KEY_WEB_DEVICE_UUID;
const std::string& DeviceUtility::KEY_WEB_APP_UUID = Tovera::KEY_WEB_APP_UUID;
const std::string& DeviceUtility::GD = Tovera::GD;
const std::string& DeviceUtility::DOST_IOS = Tovera::DOST_IOS;
const std::string& DeviceUtility::DOST_ANDROID = Tovera::DOST_ANDROID;

namespace {

const char* const NEW_DEVICE_ID_KEY = "NEW_DEVICE_ID_KEY";
const char* const JSON_HEADER = "Content-Type: application/json; charset=utf-8";
const unsigned GUEST_SENDS = 3;
const int GUEST_PRIORITY = 1;
const unsigned GUEST_TIMEOUT = 5000;
const int ERROR_CODE_NEW_TOKEN = 2012;
const unsigned WEB_GAME_NO = 3012;
// Any fixed private address: the service only wants a well-formed one.
const char* const DEVICE_IP = "192.168.0.1";

// Addresses carry ids and tokens in their query: only the rest is traced.
std::string WithoutQuery(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

std::string Body(const std::shared_ptr<Engine::HttpResponse>& response)
{
    const std::vector<char>& data = response->GetResponseData();
    return std::string(data.begin(), data.end());
}

bool ParseObject(const std::shared_ptr<Engine::HttpResponse>& response, Qv2::JsonValue& object)
{
    return ParseIdentityFile(Body(response), object);
}

// A member present and a text, or a number written in decimal; the guest
// services are not consistent in how they write ids.
bool QueryText(const Qv2::JsonValue& object, const std::string& key, std::string& out)
{
    Qv2::JsonValue member;
    if (!object.QueryValue(key, member)) return false;
    if (member.GetType() == Qv2::JSON_STRING) return member.TryAsString(out);
    return false;
}

// One piece of a version: an optional sign and decimal digits, in range.
bool VersionPiece(const std::string& text, long long& value)
{
    std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

bool DeviceUtility::IsReadyToStart()
{
    return IsCompStarted(COMP_ID_ENVIRONMENT) && IsCompStarted(COMP_ID_RESOURCE_MANAGER) &&
           IsCompStarted(COMP_ID_FILE_MANAGER);
}

void DeviceUtility::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_wantLC = false;
    RequestAreaAndIp();
}

std::shared_ptr<DeviceUtility> DeviceUtility::GetCompForLua()
{
    return FindComp<DeviceUtility>(COMP_ID_DEVICE_UTILITY);
}

std::string DeviceUtility::GetOS()
{
    // The desktop host plays the phone, so it answers as the phone build.
    return OS_ANDROID;
}
bool DeviceUtility::IsAndroid()
{
    return GetOS() == OS_ANDROID;
}
bool DeviceUtility::IsiOS()
{
    return GetOS() == OS_IOS;
}
bool DeviceUtility::IsWindows()
{
    return GetOS() == OS_WINDOWS;
}

int DeviceUtility::GetUserClientType(bool)
{
    return DeviceFacts::DEFAULT_USER_CLIENT_TYPE;
}

std::string DeviceUtility::GetVersion()
{
    return DeviceCross::GetVersion();
}

int DeviceUtility::GetVersionCode()
{
    return VersionCodeOf(GetVersion());
}

// Three pieces, each written with three digits and joined. A middle or last
// piece above 999 would take four digits and make two versions share one
// code ("1.1000.0" and "11.0.0" would both be 11000000), so it is refused
// like any other malformed version; the first piece may be larger while the
// code still fits.
int DeviceUtility::VersionCodeOf(const std::string& version)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = version.find('.', start);
        pieces.push_back(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (pieces.size() != 3) return 0;
    long long values[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!VersionPiece(pieces[i], values[i]) || values[i] < 0) return 0;
        if (i > 0 && values[i] > 999) return 0;
    }
    const long long code = values[0] * 1000000 + values[1] * 1000 + values[2];
    return code > std::numeric_limits<int>::max() ? 0 : static_cast<int>(code);
}

std::string DeviceUtility::GetCurrentVersionFolder()
{
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    const bool production = environment && environment->IsProduction();
    if (production && !m_largestVersion) {
        if (IsAndroid() || IsAndroidOfficial()) return "android";
        if (IsiOS()) return "ios";
        if (IsWindows()) return "win";
        return GetVersion();
    }
    if (m_largestVersion) {
        if (IsAndroid() || IsAndroidOfficial()) return "androidtesting";
        if (IsiOS()) return "iostesting";
        if (IsWindows()) return "win";
    }
    return GetVersion();
}

std::string DeviceUtility::GetMacAddress()
{
    return DeviceCross::GetMacAddress();
}
std::string DeviceUtility::GetPackageName()
{
    return DeviceCross::GetPackageName();
}
std::string DeviceUtility::GetOSVersion()
{
    return DeviceCross::GetOSVersion();
}
std::string DeviceUtility::GetDeviceModel()
{
    return DeviceCross::GetDeviceModel();
}
std::string DeviceUtility::GetFCMToken()
{
    return DeviceCross::GetFCMtoken();
}
std::string DeviceUtility::GetStringFromClipboard()
{
    return DeviceCross::GetStringFromClipboard();
}
std::string DeviceUtility::GetAdvertisingId()
{
    return DeviceCross::UUID::GetAdvertisingId();
}
bool DeviceUtility::CheckAppIsInstalled(const std::string& app)
{
    return DeviceCross::CheckAppIsInstalled(app);
}
bool DeviceUtility::CopyToClipboard(const std::string& text)
{
    return DeviceCross::CopyToClipboard(text);
}
void DeviceUtility::Share()
{
    DeviceCross::Share();
}
void DeviceUtility::ShareThree(const std::string& a, const std::string& b, const std::string& c, bool d)
{
    DeviceCross::ShareThree(a.c_str(), b.c_str(), c.c_str(), d);
}
void DeviceUtility::LaunchApp(const std::string& a, const std::string& b, const std::string& c)
{
    DeviceCross::LaunchApp(a, b, c);
}
void DeviceUtility::RequestMail()
{
    DeviceCross::RequestMail();
}
void DeviceUtility::RegisterFCMTopic()
{
    DeviceCross::RegisterFCMTopic();
}
void DeviceUtility::SetClipBoardString(const std::string& text)
{
    DeviceCross::SetClipBoardString(text);
}
void DeviceUtility::SetOrientation(int orientation)
{
    DeviceCross::SetOrientation(orientation);
}
void DeviceUtility::EnterPipMode()
{
    DeviceCross::EnterPipMode();
}

std::string DeviceUtility::GetIp()
{
    std::lock_guard<std::mutex> lock(m_ipLock);
    return m_ip;
}

// ---- identity readers

std::string DeviceUtility::GetDeviceId(bool web)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (web) m_webMode = true;
    if (!m_deviceNumber.empty()) return m_deviceNumber;
    Qv2::JsonValue file;
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(m_webMode), file)) {
        m_deviceNumber = IdentityText(file, "WebDeviceNo");
        if (m_webMode) {
            m_webDeviceUuid = IdentityText(file, KEY_WEB_DEVICE_UUID);
            m_webDeviceId = IdentityText(file, KEY_WEB_DEVICE_ID);
        } else {
            m_deviceUuid = IdentityText(file, KEY_DEVICE_UUID);
            m_deviceId = IdentityText(file, KEY_DEVICE_ID);
        }
    }
    return m_deviceNumber;
}

std::string DeviceUtility::GetNewDeviceId(bool web)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (web) m_webMode = true;
    std::string& held = m_webMode ? m_webDeviceId : m_deviceId;
    if (!held.empty()) return held;
    Qv2::JsonValue file;
    if (!ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(m_webMode), file)) return std::string();
    held = IdentityText(file, m_webMode ? KEY_WEB_DEVICE_ID : KEY_DEVICE_ID);
    return held;
}

std::string DeviceUtility::GetLoginFlagToStorage()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_loginFlag.empty()) return m_loginFlag;
    Qv2::JsonValue file;
    if (ParseIdentityFile(DeviceCross::UUID::GetLoginFlagToStorage(), file))
        m_loginFlag = IdentityText(file, "Is_Login");
    return m_loginFlag;
}

void DeviceUtility::SaveLoginFlagToStorage(const std::string& flag)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    DeviceCross::UUID::SaveLoginFlagToStorage(flag);
}

void DeviceUtility::CreateUUID(std::string& first, std::string& second)
{
    // Version 4, variant 10: the generator sets both fields.
    static thread_local boost::uuids::random_generator generator;
    first = boost::uuids::to_string(generator());
    second = boost::uuids::to_string(generator());
}

// ---- requests

std::string DeviceUtility::SettingTag(const char* tag) const
{
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    std::shared_ptr<SettingXML> setting = environment ? environment->GetSetting() : nullptr;
    return setting ? setting->GetTagData(tag) : std::string();
}

void DeviceUtility::SaveKeyValue(const std::string& key, const std::string& value)
{
    if (std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER))
        files->SaveGameData(key, value);
}

std::string DeviceUtility::LoadKeyValue(const std::string& key)
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    return files ? files->LoadGameData(key) : std::string();
}

// Every guest request carries ids or a token, so none reports its address
// to analytics. A request that cannot be sent ends the road at once: the
// queue would drop it without an answer and the caller would wait for ever.
bool DeviceUtility::Queue(const std::string& url, int type, const std::string& body,
                          const std::vector<std::string>& headers,
                          std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler)
{
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue || !Engine::HttpClient::IsFetchableUrl(url)) {
        Nodrik::Trace::WriteWarning("WARNING: %s - no usable address: %s", "DeviceUtility", WithoutQuery(url));
        return false;
    }
    HttpReqElement element;
    element.m_url = url;
    element.m_tag = url;
    element.m_type = type;
    element.m_headers = headers;
    element.m_isRawBody = type == 1;
    element.m_postBody = body;
    element.m_loadAmount = GUEST_SENDS;
    element.m_priority = GUEST_PRIORITY;
    element.m_netBlockTimeout = GUEST_TIMEOUT;
    element.m_isLogToGA = false;
    std::weak_ptr<bool> alive = m_alive;
    element.m_callback = [alive, handler](std::shared_ptr<Engine::HttpResponse> response) {
        if (alive.lock() && response) handler(response);
    };
    queue->LoadHttpRequest(element);
    return true;
}

void DeviceUtility::Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                         std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler)
{
    if (!Queue(url, 1, body, headers, std::move(handler))) Finish("no address for a guest request");
}

void DeviceUtility::Get(const std::string& url,
                        std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler)
{
    if (!Queue(url, 0, std::string(), {}, std::move(handler))) Finish("no address for a guest request");
}

void DeviceUtility::Finish(const std::string& reason)
{
    m_finished = true;
    m_failure = m_loginCode.empty() ? reason : std::string();
    if (!reason.empty()) Nodrik::Trace::WriteWarning("WARNING: %s - %s", "DeviceUtility guest login", reason);
}

void DeviceUtility::RequestUserLC(bool web)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_finished = false;
    m_wantLC = true;
    m_loginCode.clear();
    m_failure.clear();
    if (web)
        CheckAllIdentifiersForWeb(1);
    else
        RequestDeviceID();
}

bool DeviceUtility::GetUserLC(std::string& lc)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_finished) lc = m_loginCode;
    return m_finished;
}

void DeviceUtility::RequestDeviceID()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_sessionToken.clear();
    Qv2::JsonValue body = Qv2::JsonValue::EmptyObject();
    body.SetUint("pt", IsiOS() ? 1 : 2);
    body.SetString("gd", GD);
    Qv2::JsonValue duc = Qv2::JsonValue::EmptyObject();
    duc.SetString("MAC", GetMacAddress());
    if (IsiOS()) {
        duc.SetString("AdID", GetiOSADID());
        duc.SetString("IDFV", GetiOSIDFV());
    } else {
        duc.SetString("IMEI_MEID", DeviceCross::UUID::GetIMEIFromDevice());
    }
    body.SetValue("duc", duc);
    Post(SettingTag(SettingXML::TAG_GUEST_DEVICE_RUL), body.ToString(), {JSON_HEADER},
         [this](const std::shared_ptr<Engine::HttpResponse>& response) { OnDeviceIdResponse(response); });
}

void DeviceUtility::OnDeviceIdResponse(const std::shared_ptr<Engine::HttpResponse>& response)
{
    if (!response->IsSucceed()) return Finish("device registration failed");
    Qv2::JsonValue reply;
    if (!ParseObject(response, reply)) return Finish("device registration answered no JSON object");
    QueryText(reply, "ST", m_sessionToken);
    std::uint32_t deviceNumber = 0;
    if (!reply.QueryUint("DD", deviceNumber)) deviceNumber = 0;
    m_deviceNumber = std::to_string(deviceNumber);
    SaveKeyValue(DEVICE_ID_KEY, m_deviceNumber);
    CheckAllIdentifiers(deviceNumber);
}

void DeviceUtility::CheckAllIdentifiers(unsigned deviceNumber)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::string appUuid;
    std::string deviceUuid;
    std::string deviceId;
    Qv2::JsonValue file;
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromAppStorage(false), file)) {
        appUuid = IdentityText(file, KEY_APP_UUID);
        deviceId = IdentityText(file, KEY_DEVICE_ID);
        m_appUuid = appUuid;
        m_deviceId = deviceId;
    }
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(false), file)) {
        deviceUuid = IdentityText(file, KEY_DEVICE_UUID);
        m_deviceUuid = deviceUuid;
        const std::string fileDeviceId = IdentityText(file, KEY_DEVICE_ID);
        if (!fileDeviceId.empty()) deviceId = fileDeviceId;
        if (m_deviceId.empty()) m_deviceId = fileDeviceId;
        if (m_deviceNumber.empty()) m_deviceNumber = IdentityText(file, "WebDeviceNo");
    }
    if (!deviceUuid.empty() && !appUuid.empty() && !deviceId.empty())
        RequestSessionToken(deviceUuid);
    else if (!deviceUuid.empty() || !appUuid.empty() || !deviceId.empty())
        RequestLostDeviceUniqueID(deviceUuid, appUuid, deviceId, deviceNumber);
    else
        RequestBindID(deviceNumber);
}

void DeviceUtility::RequestSessionToken(const std::string& deviceStorageId)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::string url;
    try {
        url =
            Nodrik::Sprintf(SettingTag(SettingXML::TAG_SESSION_TOKEN_URL), Nodrik::UrlEncodeValue(deviceStorageId), GD);
    } catch (const std::exception&) {
        return Finish("the session-token address takes no two values");
    }
    Get(url, [this](const std::shared_ptr<Engine::HttpResponse>& response) { OnUUIDResponse(0, response); });
}

void DeviceUtility::RequestLostDeviceUniqueID(const std::string& deviceStorageId, const std::string& appStorageId,
                                              const std::string& deviceId, unsigned oldDevice)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    // The ids come from the server and from storage: encoded, so that an
    // "&" or "=" in one can add no field to the query.
    std::string url = SettingTag(SettingXML::TAG_GUEST_BIND_ID_URL) + "?game=" + GD;
    if (!deviceStorageId.empty()) url += "&device-storage-installation=" + Nodrik::UrlEncodeValue(deviceStorageId);
    if (!appStorageId.empty()) url += "&app-storage-installation=" + Nodrik::UrlEncodeValue(appStorageId);
    if (!deviceId.empty()) url += "&device=" + Nodrik::UrlEncodeValue(deviceId);
    if (oldDevice != 0) url += "&old-device=" + std::to_string(oldDevice);
    Get(url, [this, oldDevice](const std::shared_ptr<Engine::HttpResponse>& response) {
        OnUUIDResponse(oldDevice, response);
    });
}

void DeviceUtility::RequestBindID(unsigned oldDevice)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::string appUuid;
    std::string deviceUuid;
    CreateUUID(appUuid, deviceUuid);
    Qv2::JsonValue body = Qv2::JsonValue::EmptyObject();
    body.SetString("AppStorageInstallationID", appUuid);
    body.SetString("DeviceStorageInstallationID", deviceUuid);
    body.SetInt("OSType", IsiOS() ? 1 : 2);
    body.SetInt("GameID", std::atoi(GD.c_str()));
    if (oldDevice != 0) body.SetInt("OldDeviceID", static_cast<std::int32_t>(oldDevice));
    Qv2::JsonValue info = Qv2::JsonValue::EmptyObject();
    info.SetString("MAC", GetMacAddress());
    info.SetString("OS", IsiOS() ? "IOS" : IsAndroid() ? "ANDROID" : "WIN32");
    info.SetString("Model", GetDeviceModel());
    body.SetValue("DeviceInfo", info);
    Post(SettingTag(SettingXML::TAG_GUEST_BIND_ID_URL), body.ToString(), {JSON_HEADER},
         [this, oldDevice](const std::shared_ptr<Engine::HttpResponse>& response) {
             OnUUIDResponse(oldDevice, response);
         });
}

void DeviceUtility::OnUUIDResponse(unsigned, const std::shared_ptr<Engine::HttpResponse>& response)
{
    const long status = response->GetResponseCode();
    Qv2::JsonValue reply;
    std::string state;
    if (!response->IsSucceed() || status < 200 || status > 299) return OnFailed("the identity service failed");
    if (!ParseObject(response, reply) || !QueryText(reply, "status", state) || state != "success")
        return OnFailed("the identity service refused");
    Qv2::JsonValue data;
    reply.QueryValue("data", data);
    const std::string deviceId = IdentityText(data, KEY_DEVICE_ID);
    const std::string appUuid = IdentityText(data, KEY_APP_UUID);
    const std::string deviceUuid = IdentityText(data, KEY_DEVICE_UUID);
    const std::string token = IdentityText(data, KEY_SESSION_TOKEN);
    // An id the reply leaves empty keeps the one held: a success without
    // ids must not wipe the identity from memory and both files.
    if (!appUuid.empty()) m_appUuid = appUuid;
    if (!deviceUuid.empty()) m_deviceUuid = deviceUuid;
    if (!deviceId.empty()) {
        SaveKeyValue(NEW_DEVICE_ID_KEY, m_deviceId);
        m_deviceId = deviceId;
    }
    DeviceCross::UUID::SaveUUIDDeviceStorage(m_deviceUuid, m_deviceId, m_deviceNumber, false);
    DeviceCross::UUID::SaveUUIDAppStorage(m_appUuid, m_deviceId, false);
    if (!m_sessionToken.empty()) {
        if (!token.empty()) m_sessionToken = token;
        DoRequestUserLC();
    } else if (!token.empty()) {
        m_sessionToken = token;
        DoRequestUserLC();
    } else {
        RequestSessionToken(m_deviceUuid);
    }
}

// A refused identity request ends the road without a code, so the session
// component is told instead of waiting for ever.
void DeviceUtility::OnFailed(const std::string& reason)
{
    Finish(reason);
}

void DeviceUtility::DoRequestUserLC()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_wantLC) return;
    Qv2::JsonValue body = Qv2::JsonValue::EmptyObject();
    body.SetString("S_TOKEN", m_sessionToken);
    if (IsWindows())
        body.SetString("ad", GD);
    else if (IsAndroid())
        body.SetInt("ad", std::atoi(DOST_ANDROID.c_str()));
    else
        body.SetString("ad", DOST_IOS);
    body.SetString("av", GetVersion());
    body.SetInt("gn", 0);
    body.SetInt("sn", 1);
    body.SetString("dtz", "-8");
    body.SetString("dosv", GetOSVersion());
    body.SetString("dip", DEVICE_IP);
    body.SetString("dl", "zh-TW");
    body.SetString("dost", IsiOS() ? DOST_IOS : "Android");
    Post(SettingTag(SettingXML::TAG_GUEST_LC_RUL), body.ToString(), {"Content-Type:application/json", "charset:utf-8"},
         [this](const std::shared_ptr<Engine::HttpResponse>& response) { OnUserLCResponse(response); });
}

void DeviceUtility::OnUserLCResponse(const std::shared_ptr<Engine::HttpResponse>& response)
{
    if (!response->IsSucceed()) return Finish("the login-code request failed");
    Qv2::JsonValue reply;
    if (!ParseObject(response, reply)) return Finish("the login-code service answered no JSON object");
    std::string answer;
    QueryText(reply, "WI", answer);
    if (answer == "Succeed") {
        std::string code;
        if (QueryText(reply, "RD", code) && !code.empty()) m_loginCode = code;
        return Finish(m_loginCode.empty() ? "the login-code service answered no code" : "");
    }
    if (answer != "Failed") return Finish("the login-code service answered neither success nor failure");
    std::int32_t error = 0;
    reply.QueryInt("ErrorCode", error);
    Qv2::JsonValue file;
    if (error == ERROR_CODE_NEW_TOKEN && ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(false), file)) {
        m_finished = false;
        RequestSessionToken(IdentityText(file, KEY_DEVICE_UUID));
        return;
    }
    Finish("the login-code service refused (" + std::to_string(error) + ")");
}

// ---- web road

void DeviceUtility::CheckAllIdentifiersForWeb(int mode)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_webMode = true;
    Qv2::JsonValue file;
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromAppStorage(false), file)) {
        m_appUuid = IdentityText(file, KEY_APP_UUID);
        m_deviceId = IdentityText(file, KEY_DEVICE_ID);
    }
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(false), file)) {
        m_deviceUuid = IdentityText(file, KEY_DEVICE_UUID);
        if (m_deviceId.empty()) m_deviceId = IdentityText(file, KEY_DEVICE_ID);
        if (m_deviceNumber.empty()) m_deviceNumber = IdentityText(file, "WebDeviceNo");
    }
    std::string appFileWebId;
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromAppStorage(true), file)) {
        m_webAppUuid = IdentityText(file, KEY_WEB_APP_UUID);
        appFileWebId = IdentityText(file, KEY_WEB_DEVICE_ID);
        m_webDeviceId = appFileWebId;
    }
    if (ParseIdentityFile(DeviceCross::UUID::GetUUIDFromDeviceStorage(true), file)) {
        m_webDeviceUuid = IdentityText(file, KEY_WEB_DEVICE_UUID);
        m_webDeviceId = file.Contains(KEY_WEB_DEVICE_ID) ? IdentityText(file, KEY_WEB_DEVICE_ID) : appFileWebId;
        if (m_deviceNumber.empty()) m_deviceNumber = IdentityText(file, "WebDeviceNo");
    }
    if (m_webDeviceId.empty()) m_webDeviceId = LoadKeyValue(KEY_WEB_DEVICE_ID);
    const std::string storedDeviceUuid = m_webDeviceUuid.empty() ? LoadKeyValue(KEY_WEB_DEVICE_UUID) : m_webDeviceUuid;
    const std::string storedAppUuid = m_webAppUuid.empty() ? LoadKeyValue(KEY_WEB_APP_UUID) : m_webAppUuid;
    if (storedDeviceUuid.empty() && storedAppUuid.empty() && m_webDeviceId.empty()) {
        CreateUUID(m_webDeviceUuid, m_webAppUuid);
        DeviceCross::UUID::SaveUUIDDeviceStorage(m_webDeviceUuid, m_webDeviceId, m_deviceNumber, true);
        DeviceCross::UUID::SaveUUIDAppStorage(m_webAppUuid, m_webDeviceId, true);
    }
    RequesWebtDeviceID(mode);
}

void DeviceUtility::RequesWebtDeviceID(int mode)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Qv2::JsonValue body = Qv2::JsonValue::EmptyObject();
    body.SetUint("Platform", IsiOS() ? 2 : IsAndroid() ? 1 : 0);
    body.SetUint("GameNo", WEB_GAME_NO);
    body.SetUint("mode", static_cast<std::uint32_t>(mode));
    body.SetString(KEY_WEB_DEVICE_ID, m_webDeviceId);
    body.SetString(KEY_WEB_APP_UUID, m_webAppUuid);
    body.SetString(KEY_WEB_DEVICE_UUID, m_webDeviceUuid);
    Qv2::JsonValue info = Qv2::JsonValue::EmptyObject();
    if (IsiOS()) {
        info.SetString("OS", "IOS");
        info.SetString("AdID", GetiOSADID());
        info.SetString("IDFV", GetiOSIDFV());
    } else if (IsAndroid()) {
        info.SetString("OS", "ANDROID");
        info.SetString("IMEI_MEID", "");
        info.SetString("AdID", DeviceCross::UUID::GetAdvertisingId());
    } else {
        info.SetString("OS", "WIN32");
    }
    info.SetString("MAC", GetMacAddress());
    info.SetString("Model", GetDeviceModel());
    info.SetString("OSVersion", GetOSVersion());
    info.SetString(KEY_APP_UUID, m_appUuid);
    info.SetString(KEY_DEVICE_ID, m_deviceId);
    info.SetString(KEY_DEVICE_UUID, m_deviceUuid);
    body.SetValue("DeviceInfo", info);
    Post(SettingTag(SettingXML::TAG_GUEST_WEB_DEVICE_RUL), body.ToString(), {JSON_HEADER},
         [this](const std::shared_ptr<Engine::HttpResponse>& response) { OnWebDeviceIdResponse(response); });
}

void DeviceUtility::OnWebDeviceIdResponse(const std::shared_ptr<Engine::HttpResponse>& response)
{
    if (!response->IsSucceed()) return Finish("the web guest request failed");
    Qv2::JsonValue reply;
    if (!ParseObject(response, reply)) return Finish("the web guest service answered no JSON object");
    std::int32_t code = 0;
    if (reply.Contains("RETURN_CODE") && !reply.QueryInt("RETURN_CODE", code)) code = -1;
    if (code != 0) return Finish("the web guest service refused (" + std::to_string(code) + ")");
    Qv2::JsonValue result;
    reply.QueryValue("RESULT", result);
    // Only non-empty ids replace what is held: a success without ids keeps
    // the identity.
    auto take = [&result](const std::string& key, std::string& held) {
        std::string value;
        if (QueryText(result, key, value) && !value.empty()) held = value;
    };
    take("WebDeviceNoString", m_deviceNumber);
    take(KEY_WEB_DEVICE_ID, m_webDeviceId);
    take(KEY_WEB_APP_UUID, m_webAppUuid);
    take(KEY_WEB_DEVICE_UUID, m_webDeviceUuid);
    std::vector<Qv2::JsonValue> accounts;
    result.QueryArray("AccountList", accounts);
    for (const Qv2::JsonValue& account : accounts) {
        std::string type;
        if (!QueryText(account, "Type", type) || type != "master") continue;
        QueryText(account, "LoginCode", m_loginCode);
        break;
    }
    if (!m_deviceNumber.empty()) SaveKeyValue(DEVICE_ID_KEY, m_deviceNumber);
    if (!m_webDeviceId.empty()) SaveKeyValue(KEY_WEB_DEVICE_ID, m_webDeviceId);
    if (!m_webDeviceUuid.empty()) SaveKeyValue(KEY_WEB_DEVICE_UUID, m_webDeviceUuid);
    if (!m_webAppUuid.empty()) SaveKeyValue(KEY_WEB_APP_UUID, m_webAppUuid);
    DeviceCross::UUID::SaveUUIDDeviceStorage(m_webDeviceUuid, m_webDeviceId, m_deviceNumber, true);
    DeviceCross::UUID::SaveUUIDAppStorage(m_webAppUuid, m_webDeviceId, true);
    Finish(m_loginCode.empty() ? "the web guest service answered no master login code" : "");
}

// ---- area and IP

void DeviceUtility::RequestAreaAndIp()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::shared_ptr<ResourceManager> queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    if (!queue) return;
    std::weak_ptr<bool> alive = m_alive;
    queue->LoadHttpRequest(
        SettingTag(SettingXML::TAG_AREA_AND_IP), {}, {}, 0,
        [this, alive](std::shared_ptr<Engine::HttpResponse> response) {
            if (alive.lock() && response) OnAreaAndIpResponse(response);
        },
        nullptr, GUEST_SENDS, GUEST_PRIORITY, GUEST_TIMEOUT, false);
}

void DeviceUtility::OnAreaAndIpResponse(const std::shared_ptr<Engine::HttpResponse>& response)
{
    if (!response->IsSucceed()) return;
    const std::string body = Body(response);
    if (body.empty()) return;
    const std::string ip = IpOfAreaReply(Nodrik::ConvertString_BIG5_TO_UTF8(body));
    std::lock_guard<std::mutex> lock(m_ipLock);
    m_ip = ip;
}

std::string DeviceUtility::IpOfAreaReply(const std::string& text)
{
    const std::size_t first = text.find(',');
    if (first == std::string::npos) return text;
    const std::string rest = text.substr(first + 1);
    return rest.substr(0, rest.find(','));
}

// ---- Lua

LuaBind::LuaRef DeviceUtility::GetAppsFlyerInfoForLua()
{
    lua_State* L = LuaEngineState();
    LuaBind::LuaRef table = LuaBind::LuaRef::NewTable(L);
    int index = 1;
    for (const auto& [key, value] : AppsFlyerCross::GetAppsFlyerInfo()) {
        LuaBind::LuaRef entry = LuaBind::LuaRef::NewTable(L);
        entry.Set("attr", key);
        entry.Set("val", value);
        table.Set(index++, entry);
    }
    return table;
}

void DeviceUtility::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetDeviceUtiliy", &DeviceUtility::GetCompForLua)
        .BeginClass<DeviceUtility>("DeviceUtility")
        .AddFunction("GetVersion", &DeviceUtility::GetVersion)
        .AddFunction("GetVersionCode", &DeviceUtility::GetVersionCode)
        .AddFunction("IsAndroidOfficial", &DeviceUtility::IsAndroidOfficialForLua)
        .AddFunction("IsAndroid", &DeviceUtility::IsAndroidForLua)
        .AddFunction("IsiOS", &DeviceUtility::IsiOSForLua)
        .AddFunction("IsWindows", &DeviceUtility::IsWindowsForLua)
        .AddFunction("GetIOSDeviceType", &DeviceUtility::GetIOSDeviceType)
        .AddFunction("GetiOSIDFV", &DeviceUtility::GetiOSIDFV)
        .AddFunction("GetiOSADID", &DeviceUtility::GetiOSADID)
        .AddFunction("GetPackageName", &DeviceUtility::GetPackageName)
        .AddFunction("GetMacAddress", &DeviceUtility::GetMacAddress)
        .AddFunction("GetUserClientType", &DeviceUtility::GetUserClientType)
        .AddFunction("Share", &DeviceUtility::Share)
        .AddFunction("ShareThree", &DeviceUtility::ShareThree)
        .AddFunction("CheckAppIsInstalled", &DeviceUtility::CheckAppIsInstalled)
        .AddFunction("LaunchApp", &DeviceUtility::LaunchApp)
        .AddFunction("GetOSVersion", &DeviceUtility::GetOSVersion)
        .AddFunction("GetDeviceModel", &DeviceUtility::GetDeviceModel)
        .AddFunction("GetSystemInfoMachine", &DeviceUtility::GetSystemInfoMachine)
        .AddFunction("GetDeviceId", &DeviceUtility::GetDeviceId)
        .AddFunction("GetNewDeviceId", &DeviceUtility::GetNewDeviceId)
        .AddFunction("RequestMail", &DeviceUtility::RequestMail)
        .AddFunction("GetAppsFlyerInfo", &DeviceUtility::GetAppsFlyerInfoForLua)
        .AddFunction("GetIMEIFromDevice", &DeviceUtility::GetIMEIFromDevice)
        .AddFunction("GetAdvertisingId", &DeviceUtility::GetAdvertisingId)
        .AddFunction("GetUUIDFromAppStorage", &DeviceUtility::GetUUIDFromAppStorage)
        .AddFunction("GetUUIDFromDeviceStorage", &DeviceUtility::GetUUIDFromDeviceStorage)
        .AddFunction("CheckAllIdentifiersForWeb", &DeviceUtility::CheckAllIdentifiersForWeb)
        .AddFunction("RequestDeviceID", &DeviceUtility::RequestDeviceIDForLua)
        .AddFunction("GetLoginFlagToStorage", &DeviceUtility::GetLoginFlagToStorage)
        .AddFunction("SaveLoginFlagToStorage", &DeviceUtility::SaveLoginFlagToStorage)
        .AddFunction("GetFCMToken", &DeviceUtility::GetFCMToken)
        .AddFunction("SetClipBoardString", &DeviceUtility::SetClipBoardString)
        .AddFunction("GetStringFromClipboard", &DeviceUtility::GetStringFromClipboard)
        .AddFunction("SetOrientation", &DeviceUtility::SetOrientation)
        .AddFunction("GetIp", &DeviceUtility::GetIp)
        .AddFunction("RegisterFCMTopic", &DeviceUtility::RegisterFCMTopic)
        .AddFunction("SetLargestVersion", &DeviceUtility::SetLargestVersion)
        .AddFunction("IsLargestVersion", &DeviceUtility::IsLargestVersion)
        .AddFunction("GetCurrentVersionFolder", &DeviceUtility::GetCurrentVersionFolder)
        .AddFunction("RequestIDFA", &DeviceUtility::RequestIDFA)
        .AddFunction("SetIOSHomeIndicatorAutoHide", &DeviceUtility::SetIOSHomeIndicatorAutoHide)
        .AddFunction("EnterPipMode", &DeviceUtility::EnterPipMode)
        .AddFunction("CopyToClipboard", &DeviceUtility::CopyToClipboard)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
