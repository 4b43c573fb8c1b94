#include "Tovera/components/DeviceUtility.h"

#include "Tovera/constants/DeviceUtilityConstants.h"

namespace Tovera {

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

} // namespace Tovera
