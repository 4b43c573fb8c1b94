#include "Tovera/components/DepositSession.h"

#include <mutex>

#include "Qv2/UserClient.h"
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
    // The session component is not part of this build yet: no session, and
    // a login-code query that is never answered.
    hooks.userClient = [] { return std::shared_ptr<Qv2::IUserClient>(); };
    hooks.ready = [] { return false; };
    hooks.queryLcEncode = [](LcCallback) {};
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
