#include "Tovera/components/GuestRequest.h"

#include "Tovera/components/ISessionDevice.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

namespace Tovera {

namespace {

std::shared_ptr<ISessionDevice> Device()
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> comps = root ? root->GetCompMgr() : nullptr;
    return comps ? SessionDeviceOf(comps->GetComp(COMP_ID_DEVICE_UTILITY)) : nullptr;
}

} // namespace

void GuestRequest::RequestUserLC(bool web)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (std::shared_ptr<ISessionDevice> device = Device()) {
        device->RequestUserLC(web);
    }
}

bool GuestRequest::GetUserLC(std::string& lc)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::shared_ptr<ISessionDevice> device = Device();
    return device && device->GetUserLC(lc);
}

} // namespace Tovera
