#include "Tovera/cross/DeviceCross.h"

#include <atomic>

#include "Engine/Director.h"
#include "Engine/JavaBridge.h"
#include "Engine/View.h"

namespace Tovera {

namespace {

using Engine::JavaBridge;

const char* const STRING_RESULT = "()Ljava/lang/String;";

std::atomic<int> g_orientation{1};

std::string CallString(const char* method) {
    return JavaBridge::CallStaticStringMethod(DeviceCross::JAVA_CLASS, method, STRING_RESULT);
}

}  // namespace

const char* const DeviceCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

std::string DeviceCross::GetVersion() {
    return CallString("getVersion");
}
std::string DeviceCross::GetMacAddress() {
    return CallString("getMacAddress");
}
std::string DeviceCross::GetPackageName() {
    return CallString("getPackageString");
}
std::string DeviceCross::GetOSVersion() {
    return CallString("getOSVersion");
}
std::string DeviceCross::GetDeviceModel() {
    return CallString("getDeviceModel");
}
std::string DeviceCross::GetFCMtoken() {
    return CallString("getFCMtoken");
}
std::string DeviceCross::GetStringFromClipboard() {
    return CallString("GetStringFromClipboard");
}

void DeviceCross::RegisterFCMTopic() {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "RegisterFCMTopic", "()V");
}

void DeviceCross::Share() {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "Share", "()V");
}

void DeviceCross::ShareThree(const char* a, const char* b, const char* c, bool d) {
    JavaBridge::CallStaticVoidMethod(
        JAVA_CLASS, "ShareThree",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/Boolean;)V", a, b, c,
        Engine::JavaBoxedBoolean{d});
}

bool DeviceCross::CheckAppIsInstalled(const std::string& app) {
    return JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "CheckAppIsInstalled", "(Ljava/lang/String;)Z",
                                               app);
}

void DeviceCross::LaunchApp(const std::string& a, const std::string& b, const std::string& c) {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "LaunchApp",
                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a, b, c);
}

void DeviceCross::RequestMail() {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "RequestMail", "()V");
}

void DeviceCross::SetClipBoardString(const std::string& text) {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetClipBoardString", "(Ljava/lang/String;)V", text);
}

bool DeviceCross::CopyToClipboard(const std::string& text) {
    return JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "CopyToClipboard", "(Ljava/lang/String;)Z", text);
}

void DeviceCross::EnterPipMode() {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "EnterPipMode", "()V");
}

void DeviceCross::SetOrientation(int orientation) {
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

int DeviceCross::GetOrientation() {
    return g_orientation;
}

std::string DeviceCross::UUID::GetAdvertisingId() {
    return CallString("GetAdvertisingId");
}

std::string DeviceCross::UUID::GetFileFromDeviceStorage(const std::string& name) {
    return JavaBridge::CallStaticStringMethod(JAVA_CLASS, "GetFileFromDeviceStorage",
                                              "(Ljava/lang/String;)Ljava/lang/String;", name);
}

void DeviceCross::UUID::SaveFileDeviceStorage(const std::string& name, const std::string& content) {
    JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SaveFileDeviceStorage",
                                     "(Ljava/lang/String;Ljava/lang/String;)V", name, content);
}

std::string GetAppPath() {
    return CallString("GetAppPath");
}

std::string GetDevicePath() {
    return CallString("GetDevicePath");
}

}  // namespace Tovera
