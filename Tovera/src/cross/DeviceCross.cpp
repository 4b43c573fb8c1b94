#include "Tovera/cross/DeviceCross.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/JavaBridge.h"
#include "Engine/View.h"
#include "Qv2/JsonValue.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/cross/IdentityFile.h"

namespace Tovera {

namespace {

using Engine::JavaBridge;

const char* const STRING_RESULT = "()Ljava/lang/String;";

std::atomic<int> g_orientation{1};

std::string CallString(const char* method)
{
    return JavaBridge::CallStaticStringMethod(DeviceCross::JAVA_CLASS, method, STRING_RESULT);
}

} // namespace

const char* const DeviceCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

std::string DeviceCross::GetVersion()
{
    return CallString("getVersion");
}
std::string DeviceCross::GetMacAddress()
{
    return CallString("getMacAddress");
}
std::string DeviceCross::GetPackageName()
{
    return CallString("getPackageString");
}
std::string DeviceCross::GetOSVersion()
{
    return CallString("getOSVersion");
}
std::string DeviceCross::GetDeviceModel()
{
    return CallString("getDeviceModel");
}
std::string DeviceCross::GetFCMtoken()
{
    return CallString("getFCMtoken");
}
std::string DeviceCross::GetStringFromClipboard()
{
    return CallString("GetStringFromClipboard");
}

void DeviceCross::RegisterFCMTopic()
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "RegisterFCMTopic", "()V");
}

void DeviceCross::Share()
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "Share", "()V");
}

void DeviceCross::ShareThree(const char* a, const char* b, const char* c, bool d)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "ShareThree",
                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/Boolean;)V", a,
                                     b, c, Engine::JavaBoxedBoolean{d});
}

bool DeviceCross::CheckAppIsInstalled(const std::string& app)
{
    return JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "CheckAppIsInstalled", "(Ljava/lang/String;)Z", app);
}

void DeviceCross::LaunchApp(const std::string& a, const std::string& b, const std::string& c)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "LaunchApp",
                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a, b, c);
}

void DeviceCross::RequestMail()
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "RequestMail", "()V");
}

void DeviceCross::SetClipBoardString(const std::string& text)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetClipBoardString", "(Ljava/lang/String;)V", text);
}

bool DeviceCross::CopyToClipboard(const std::string& text)
{
    return JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "CopyToClipboard", "(Ljava/lang/String;)Z", text);
}

void DeviceCross::EnterPipMode()
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "EnterPipMode", "()V");
}

void DeviceCross::SetOrientation(int orientation)
{
    if (orientation == g_orientation.load()) return;
    if (std::shared_ptr<Engine::View> view = Engine::Director::GetInstance().GetView()) {
        const Engine::Size frame = view->GetFrameSize();
        view->SetFrameSize(frame.height, frame.width);
        if (orientation != 0)
            view->SetDesignResolutionSize(1136, 640, Engine::ResolutionPolicy::ShowAll);
        else
            view->SetDesignResolutionSize(640, 1136, Engine::ResolutionPolicy::ShowAll);
    }
    g_orientation = orientation;
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetOrientation", "(I)V", orientation);
}

int DeviceCross::GetOrientation()
{
    return g_orientation;
}

std::string DeviceCross::UUID::GetAdvertisingId()
{
    return CallString("GetAdvertisingId");
}

std::string DeviceCross::UUID::GetFileFromDeviceStorage(const std::string& name)
{
    return JavaBridge::CallStaticStringMethod(JAVA_CLASS, "GetFileFromDeviceStorage",
                                              "(Ljava/lang/String;)Ljava/lang/String;", name);
}

void DeviceCross::UUID::SaveFileDeviceStorage(const std::string& name, const std::string& content)
{
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SaveFileDeviceStorage", "(Ljava/lang/String;Ljava/lang/String;)V",
                                     name, content);
}

namespace {

std::string FileName(bool web)
{
    return DeviceCross::UUID::GetStoragePrefix() + (web ? IDENTITY_FILE_WEB : IDENTITY_FILE_NATIVE);
}

std::string WithSeparator(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Writes the whole text aside and renames it over the file, so a crash or a
// full disk leaves the old file or the new one, never a torn one.
void ReplaceAppFile(FileManager& files, const std::string& path, const std::string& text)
{
    const std::string aside = path + ".new";
    if (!files.SaveFile(aside, text.data(), static_cast<std::int64_t>(text.size()))) return;
    std::error_code error;
    std::filesystem::rename(FileManager::WritablePathOf(aside), FileManager::WritablePathOf(path), error);
    if (error) files.RemoveFile(aside);
}

} // namespace

std::string DeviceCross::UUID::GetStoragePrefix()
{
    std::shared_ptr<Environment> environment = FindComp<Environment>(COMP_ID_ENVIRONMENT);
    if (!environment) return std::string();
    if (environment->IsProgram() || environment->IsDelvelop()) return "Develop_";
    if (environment->IsIOSTesting() || environment->IsTesting() || environment->IsCloudTesting()) return "Test_";
    return std::string();
}

std::string DeviceCross::UUID::GetUUIDFromAppStorage(bool web)
{
    // Without the Java side's app path a bare name would be looked up
    // through the search paths and could find a packaged file.
    const std::string folder = GetAppPath();
    if (folder.empty()) return std::string();
    const std::string path = WithSeparator(folder) + FileName(web);
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    if (!files.IsFileExist(path)) return std::string();
    return files.ReadText(path).value_or(std::string());
}

std::string DeviceCross::UUID::GetUUIDFromDeviceStorage(bool web)
{
    return GetFileFromDeviceStorage(FileName(web));
}

void DeviceCross::UUID::SaveUUIDAppStorage(const std::string& appUuid, const std::string& deviceId, bool web)
{
    std::shared_ptr<FileManager> files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
    const std::string folder = GetAppPath();
    if (!files || folder.empty()) return;
    Qv2::JsonValue object = Qv2::JsonValue::EmptyObject();
    object.SetString("appStorageInstallationID", appUuid);
    object.SetString("deviceID", deviceId);
    if (web) {
        object.SetString("WebAppStorageInstallationID", appUuid);
        object.SetString("WebDeviceID", deviceId);
    }
    ReplaceAppFile(*files, WithSeparator(folder) + FileName(web), object.ToString());
}

void DeviceCross::UUID::SaveUUIDDeviceStorage(const std::string& deviceUuid, const std::string& deviceId,
                                              const std::string& deviceNumber, bool web)
{
    Qv2::JsonValue object = Qv2::JsonValue::EmptyObject();
    object.SetString(web ? "WebDeviceStorageInstallationID" : "deviceStorageInstallationID", deviceUuid);
    object.SetString(web ? "WebDeviceID" : "deviceID", deviceId);
    object.SetString("WebDeviceNo", deviceNumber);
    SaveFileDeviceStorage(FileName(web), object.ToString());
}

std::string DeviceCross::UUID::GetLoginFlagToStorage()
{
    return GetFileFromDeviceStorage(GetStoragePrefix() + IDENTITY_FILE_USER);
}

void DeviceCross::UUID::SaveLoginFlagToStorage(const std::string& flag)
{
    Qv2::JsonValue object = Qv2::JsonValue::EmptyObject();
    object.SetString("Is_Login", flag);
    SaveFileDeviceStorage(GetStoragePrefix() + IDENTITY_FILE_USER, object.ToString());
}

std::string GetAppPath()
{
    return CallString("GetAppPath");
}

std::string GetDevicePath()
{
    return CallString("GetDevicePath");
}

} // namespace Tovera
