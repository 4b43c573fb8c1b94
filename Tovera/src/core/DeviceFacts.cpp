#include <memory>

#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/IDeviceInfo.h"

namespace Tovera {
namespace {

std::shared_ptr<IDeviceInfo> Device()
{
    return FindComp<IDeviceInfo>(COMP_ID_DEVICE_UTILITY);
}

} // namespace

std::string DeviceFacts::Version()
{
    std::shared_ptr<IDeviceInfo> device = Device();
    return device ? device->GetVersion() : "0.0.0";
}

int DeviceFacts::VersionCode()
{
    std::shared_ptr<IDeviceInfo> device = Device();
    return device ? device->GetVersionCode() : 0;
}

std::string DeviceFacts::CurrentVersionFolder()
{
    std::shared_ptr<IDeviceInfo> device = Device();
    return device ? device->GetCurrentVersionFolder() : std::string();
}

int DeviceFacts::UserClientType()
{
    std::shared_ptr<IDeviceInfo> device = Device();
    return device ? device->GetUserClientType(false) : DEFAULT_USER_CLIENT_TYPE;
}

} // namespace Tovera
