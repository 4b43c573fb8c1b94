#pragma once

#include <string>

namespace Tovera {

// Device facts and services of the app's Java activity, as static calls:
//
//   std::string version = DeviceCross::GetVersion();   // "" without the Java side
//   DeviceCross::ShareThree("title", "text", "url", true);
//
// Every call answers its default (empty text, false) and does nothing else
// when the Java method or the VM is missing. Main thread.
class DeviceCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    static std::string GetVersion();
    static std::string GetMacAddress();
    static std::string GetPackageName();
    static std::string GetOSVersion();
    static std::string GetDeviceModel();
    static std::string GetFCMtoken();
    static void RegisterFCMTopic();
    static void Share();
    static void ShareThree(const char* a, const char* b, const char* c, bool d);
    static bool CheckAppIsInstalled(const std::string& app);
    static void LaunchApp(const std::string& a, const std::string& b, const std::string& c);
    // The answer comes back through the activity's native OnRequestMail.
    static void RequestMail();
    static void SetClipBoardString(const std::string& text);
    static bool CopyToClipboard(const std::string& text);
    static std::string GetStringFromClipboard();
    static void EnterPipMode();
    // 0 portrait, anything else landscape. A change swaps the view's frame
    // size, sets the design size (1136 x 640 landscape, 640 x 1136
    // portrait, shown whole) and tells the activity; the same orientation
    // again does nothing. Landscape (1) is remembered at start.
    static void SetOrientation(int orientation);
    static int GetOrientation();

    // What the Android build answers without the Java side.
    static std::string GetSystemInfoMachine() { return std::string(); }
    static std::string GetiOSIDFV() { return std::string(); }
    static std::string GetiOSADID() { return std::string(); }
    static bool IsDeviceIsPad() { return false; }
    static void RequestIDFA() {}
    static void SetIOSHomeIndicatorAutoHide(bool) {}

    // The device-storage side of the guest identity: files kept by the Java
    // side outside the app's folder, named without a folder.
    class UUID {
    public:
        static std::string GetAdvertisingId();
        static std::string GetIMEIFromDevice() { return std::string(); }
        // The file's content; empty when missing or without the Java side.
        static std::string GetFileFromDeviceStorage(const std::string& name);
        static void SaveFileDeviceStorage(const std::string& name, const std::string& content);

        // The identity files, each name preceded by the environment's
        // prefix ("Develop_", "Test_" or none in production):
        //
        //   DeviceCross::UUID::SaveUUIDAppStorage(appId, deviceId, false);
        //   std::string text = DeviceCross::UUID::GetUUIDFromAppStorage(false);
        //
        // App-storage files live under the Java side's app path and are
        // replaced whole (written aside, then renamed), so a reader never
        // sees half a file. Readers answer empty when there is nothing.
        static std::string GetStoragePrefix();
        static std::string GetUUIDFromAppStorage(bool web);
        static std::string GetUUIDFromDeviceStorage(bool web);
        static void SaveUUIDAppStorage(const std::string& appUuid, const std::string& deviceId, bool web);
        static void SaveUUIDDeviceStorage(const std::string& deviceUuid, const std::string& deviceId,
                                          const std::string& deviceNumber, bool web);
        static std::string GetLoginFlagToStorage();
        static void SaveLoginFlagToStorage(const std::string& flag);

        UUID() = delete;
    };

    DeviceCross() = delete;
};

// The app-storage folder and a device path as the Java side names them;
// empty without it.
std::string GetAppPath();
std::string GetDevicePath();

} // namespace Tovera
