#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/ThreadChecker.h"
#include "Tovera/constants/DeviceUtilityConstants.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/IDeviceInfo.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/cross/IDeviceForJava.h"

namespace Engine {
class HttpResponse;
}

namespace Tovera {

// Component 2: device facts, the version folder and code, and the guest
// identity of this installation with its web services.
//
//   auto device = std::dynamic_pointer_cast<DeviceUtility>(compMgr->GetComp(COMP_ID_DEVICE_UTILITY));
//   device->RequestUserLC(false);            // the guest road to a login code
//   std::string lc;
//   if (device->GetUserLC(lc)) ...           // polled per frame; lc empty: failed
//
// Scripts reach it as Tovera.GetDeviceUtiliy(). Ids, tokens and login codes
// are secrets: they never reach a trace or analytics, and addresses are
// traced without their query. Main thread only, except GetIp.
class DeviceUtility : public IComp, public ILuaBridge, public IDeviceInfo, public IDeviceForJava {
public:
    static const std::string& OS_UNKNOW;
    static const std::string& OS_ANDROID;
    static const std::string& OS_WINDOWS;
    static const std::string& OS_IOS;
    static const std::string& DEV_UNKNOW;
    static const std::string& DEV_IPHONE;
    static const std::string& DEV_IPAD;
    static const std::string& DEVICE_ID_KEY;
    static const std::string& KEY_DEVICE_ID;
    static const std::string& KEY_DEVICE_UUID;
    static const std::string& KEY_APP_UUID;
    static const std::string& KEY_SESSION_TOKEN;
    static const std::string& KEY_WEB_DEVICE_ID;
    static const std::string& KEY_WEB_DEVICE_UUID;
    static const std::string& KEY_WEB_APP_UUID;
    static const std::string& GD;
    static const std::string& DOST_IOS;
    static const std::string& DOST_ANDROID;

    DeviceUtility() = default;
    ~DeviceUtility() override = default;
    DeviceUtility(const DeviceUtility&) = delete;
    DeviceUtility& operator=(const DeviceUtility&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    // A stopped component may be started again on another thread.
    void OnStop() override { m_threadChecker.Detach(); }
    void RegisterLua() override;

    static std::shared_ptr<DeviceUtility> GetCompForLua();

    // Platform: the desktop host plays the Android phone.
    static std::string GetOS();
    static bool IsAndroid();
    static bool IsiOS();
    static bool IsWindows();
    static bool IsAndroidOfficial() { return false; }

    int GetUserClientType(bool unused) override;
    std::string GetVersion() override;
    // "1.2.3" gives 1002003; anything but three whole numbers from 0 to 999
    // gives 0 (see the .cpp for why 999).
    int GetVersionCode() override;
    std::string GetCurrentVersionFolder() override;
    static int VersionCodeOf(const std::string& version);

    std::string GetMacAddress();
    std::string GetPackageName();
    std::string GetOSVersion();
    std::string GetDeviceModel();
    std::string GetFCMToken();
    std::string GetStringFromClipboard();
    std::string GetAdvertisingId();
    std::string GetSystemInfoMachine() { return std::string(); }
    std::string GetiOSIDFV() { return std::string(); }
    std::string GetiOSADID() { return std::string(); }
    std::string GetIMEIFromDevice() { return std::string(); }
    std::string GetIOSDeviceType() { return DEV_UNKNOW; }
    bool CheckAppIsInstalled(const std::string& app);
    bool CopyToClipboard(const std::string& text);
    void Share();
    void ShareThree(const std::string& a, const std::string& b, const std::string& c, bool d);
    void LaunchApp(const std::string& a, const std::string& b, const std::string& c);
    void RequestMail();
    void RegisterFCMTopic();
    void SetClipBoardString(const std::string& text);
    void SetOrientation(int orientation);
    void EnterPipMode();
    void RequestIDFA() {}
    void SetIOSHomeIndicatorAutoHide(bool) {}

    std::string GetIp() override;
    void SetLargestVersion(bool largest) { m_largestVersion = largest; }
    bool IsLargestVersion() const { return m_largestVersion; }

    // Identity readers: memory first, then the device-storage file. A web
    // read switches every later read to the web ids for the rest of the run.
    std::string GetDeviceId(bool web);
    std::string GetNewDeviceId(bool web);
    std::string GetUUIDFromAppStorage(bool web) const { return web || m_webMode ? m_webAppUuid : m_appUuid; }
    std::string GetUUIDFromDeviceStorage(bool web) const { return web || m_webMode ? m_webDeviceUuid : m_deviceUuid; }
    std::string GetLoginFlagToStorage();
    void SaveLoginFlagToStorage(const std::string& flag);
    void ClearSessionToken() { m_sessionToken.clear(); }
    static void CreateUUID(std::string& first, std::string& second);

    // The guest login code, native or web road.
    void RequestUserLC(bool web);
    bool GetUserLC(std::string& lc);
    // Why the last request ended without a code; empty after a code.
    const std::string& GetUserLCFailure() const { return m_failure; }

    void RequestDeviceID();
    void CheckAllIdentifiers(unsigned deviceNumber);
    void RequestSessionToken(const std::string& deviceStorageId);
    void RequestLostDeviceUniqueID(const std::string& deviceStorageId, const std::string& appStorageId,
                                   const std::string& deviceId, unsigned oldDevice);
    void RequestBindID(unsigned oldDevice);
    void OnUUIDResponse(unsigned oldDevice, const std::shared_ptr<Engine::HttpResponse>& response);
    void DoRequestUserLC();
    void OnFailed(const std::string& reason);

    void CheckAllIdentifiersForWeb(int mode);
    void RequesWebtDeviceID(int mode);
    void RequestAreaAndIp();

    // The address in an area-and-IP reply already in UTF-8: its second
    // comma-separated field (the whole text without a comma).
    static std::string IpOfAreaReply(const std::string& text);

private:
    void Post(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
              std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler);
    void Get(const std::string& url, std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler);
    bool Queue(const std::string& url, int type, const std::string& body, const std::vector<std::string>& headers,
               std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> handler);
    void Finish(const std::string& reason);
    void OnDeviceIdResponse(const std::shared_ptr<Engine::HttpResponse>& response);
    void OnUserLCResponse(const std::shared_ptr<Engine::HttpResponse>& response);
    void OnWebDeviceIdResponse(const std::shared_ptr<Engine::HttpResponse>& response);
    void OnAreaAndIpResponse(const std::shared_ptr<Engine::HttpResponse>& response);
    std::string SettingTag(const char* tag) const;
    void SaveKeyValue(const std::string& key, const std::string& value);
    std::string LoadKeyValue(const std::string& key);

    // Lua faces of the static and by-reference members.
    bool IsAndroidForLua() { return IsAndroid(); }
    bool IsiOSForLua() { return IsiOS(); }
    bool IsWindowsForLua() { return IsWindows(); }
    bool IsAndroidOfficialForLua() { return IsAndroidOfficial(); }
    void RequestDeviceIDForLua() { RequestDeviceID(); }
    LuaBind::LuaRef GetAppsFlyerInfoForLua();

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Nodrik::ThreadChecker m_threadChecker;

    std::string m_sessionToken;
    std::string m_loginCode;
    std::string m_deviceId;
    std::string m_deviceNumber;
    std::string m_appUuid;
    std::string m_deviceUuid;
    std::string m_webDeviceId;
    std::string m_webAppUuid;
    std::string m_webDeviceUuid;
    std::string m_loginFlag;
    bool m_webMode = false;
    bool m_wantLC = false;
    bool m_finished = false;
    std::string m_failure;
    bool m_largestVersion = false;

    mutable std::mutex m_ipLock; // the configuration natives read it on Java threads
    std::string m_ip;
};

} // namespace Tovera
