#include "Tovera/components/DepositSession.h"

#include <mutex>

#include "Qv2/UserClient.h"
#include "Tovera/components/NetComp.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/cross/DeviceCross.h"

namespace Tovera {

namespace {

std::mutex& HooksMutex()
{
    static std::mutex mutex;
    return mutex;
}

DepositSession& Current()
{
    static DepositSession hooks = DepositSession::Defaults();
    return hooks;
}

std::shared_ptr<NetComp> SessionComp()
{
    return FindComp<NetComp>(COMP_ID_NET);
}

std::int64_t LocalSeconds()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

} // namespace

DepositSession DepositSession::Defaults()
{
    DepositSession hooks;
    // The session is the session component's (5), reached through the root.
    hooks.userClient = [] {
        std::shared_ptr<NetComp> net = SessionComp();
        return net ? net->GetUserClient() : std::shared_ptr<Qv2::IUserClient>();
    };
    hooks.ready = [] {
        Baal* root = Baal::GetInstance();
        std::shared_ptr<CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
        std::shared_ptr<NetComp> net = SessionComp();
        return compMgr && compMgr->IsStartUp(COMP_ID_NET) && net && net->GetUserClient() != nullptr;
    };
    hooks.queryLcEncode = [](LcCallback callback) {
        if (std::shared_ptr<NetComp> net = SessionComp()) {
            net->QueryLcEncode(std::move(callback));
        }
    };
    hooks.accountId = [](const std::shared_ptr<Qv2::IUserClient>& client) {
        return client ? client->GetAccountId() : 0u;
    };
    hooks.vipLevel = [](const std::shared_ptr<Qv2::IUserClient>& client) {
        return client ? static_cast<std::int32_t>(client->GetUserStatus().vipLevel) : 0;
    };
    hooks.packageName = [] { return DeviceCross::GetPackageName(); };
    hooks.now = &LocalSeconds;
    return hooks;
}

DepositSession DepositSession::Get()
{
    std::lock_guard<std::mutex> lock(HooksMutex());
    return Current();
}

void DepositSession::Set(const DepositSession& hooks)
{
    std::lock_guard<std::mutex> lock(HooksMutex());
    Current() = hooks;
}

} // namespace Tovera
