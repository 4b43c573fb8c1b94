#pragma once

#include <string>

namespace Tovera {

// The device facts that content delivery reads from the device component
// (component 2), which implements this interface:
//
//   auto device = FindComp<IDeviceInfo>(COMP_ID_DEVICE_UTILITY);
//   std::string folder = device ? device->GetCurrentVersionFolder() : std::string();
//
// Callers treat a missing component as the empty version folder, version
// "0.0.0", version code 0 and client type 1057. Main thread only.
class IDeviceInfo {
public:
    virtual ~IDeviceInfo() = default;

    // The app's version text, dot-separated numbers.
    virtual std::string GetVersion() = 0;
    // The version as one number (1.2.3 gives 1002003); 0 or less: none.
    virtual int GetVersionCode() = 0;
    // The folder name that settings and patch addresses carry.
    virtual std::string GetCurrentVersionFolder() = 0;
    virtual int GetUserClientType(bool unused) = 0;

protected:
    IDeviceInfo() = default;
    IDeviceInfo(const IDeviceInfo&) = default;
    IDeviceInfo& operator=(const IDeviceInfo&) = default;
};

// The facts above read through the root, with the defaults when component 2
// is missing.
struct DeviceFacts {
    static constexpr int DEFAULT_USER_CLIENT_TYPE = 1057;

    static std::string Version();
    static int VersionCode();
    static std::string CurrentVersionFolder();
    static int UserClientType();
};

} // namespace Tovera
