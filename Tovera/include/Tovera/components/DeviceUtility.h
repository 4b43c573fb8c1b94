#pragma once

#include <string>

namespace Tovera {

// Device facts. Only the platform questions the framework itself asks are
// here so far; component 2 (identity, version, Lua interface) builds on it.
//
//   if (DeviceUtility::IsAndroid()) { ... }
class DeviceUtility {
public:
    // The platform's name: "Android" in this build (OS_ANDROID).
    static std::string GetOS();
    static bool IsAndroid();
    static bool IsiOS();
};

} // namespace Tovera
