// The natives of the Java class ConfigAdapter: configuration values only
// the native core holds, read at the moment of the call on the calling Java
// thread. Each component answers under its own lock; nothing here changes
// anything, calls Lua or touches the engine's scene.
#include <iterator>

#include "Engine/JavaNative.h"
#include "Engine/UserDefault.h"
#include "JavaNativeSupport.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/cross/IDeviceForJava.h"
#include "Tovera/cross/IEnvironmentForJava.h"
#include "Tovera/cross/ISessionForJava.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {
namespace JavaNatives {

namespace {

// The environment names in the order of their numbers.
const char* const kEnvironmentNames[] = {"program",      "development", "testing",
                                         "cloudTesting", "iostesting",  "production"};

std::string TagData(const char* tag)
{
    std::shared_ptr<IEnvironmentForJava> environment = FindComp<IEnvironmentForJava>(COMP_ID_ENVIRONMENT);
    return environment ? environment->GetTagDataForJava(tag) : std::string();
}

ISessionForJava::SessionFacts SessionFacts()
{
    std::shared_ptr<ISessionForJava> session = FindComp<ISessionForJava>(COMP_ID_NET);
    return session ? session->GetSessionFactsForJava() : ISessionForJava::SessionFacts();
}

template <class Read>
Engine::JavaObject AnswerText(const char* native, Engine::JavaEnv env, Read read)
{
    return Guard(native, Engine::JavaObject(nullptr), [&] { return Engine::JavaNative::NewString(env, read()); });
}

Engine::JavaObject AnswerTag(const char* native, Engine::JavaEnv env, const char* tag)
{
    return AnswerText(native, env, [tag] { return TagData(tag); });
}

} // namespace

Engine::JavaObject ConfigAdapter_GetIpFromWebService(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerText("ConfigAdapter.GetIpFromWebService", env, [] {
        std::shared_ptr<IDeviceForJava> device = FindComp<IDeviceForJava>(COMP_ID_DEVICE_UTILITY);
        return device ? device->GetIp() : std::string();
    });
}

Engine::JavaBool ConfigAdapter_GetBoolByKey(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject key)
{
    return Guard("ConfigAdapter.GetBoolByKey", Engine::JavaBool(0), [&] {
        const std::string name = Engine::JavaNative::ToString(env, key);
        return Engine::JavaBool(Engine::UserDefault::GetInstance().GetBoolForKey(name, false) ? 1 : 0);
    });
}

Engine::JavaInt ConfigAdapter_GetSystemEnvironment(Engine::JavaEnv, Engine::JavaObject)
{
    return Guard("ConfigAdapter.GetSystemEnvironment", Engine::JavaInt(0), [] {
        std::shared_ptr<IEnvironmentForJava> environment = FindComp<IEnvironmentForJava>(COMP_ID_ENVIRONMENT);
        if (!environment) return Engine::JavaInt(0);
        const std::string name = environment->GetEnvironmentName();
        for (std::size_t i = 0; i < std::size(kEnvironmentNames); ++i) {
            if (name == kEnvironmentNames[i]) return static_cast<Engine::JavaInt>(i);
        }
        return Engine::JavaInt(0);
    });
}

Engine::JavaObject ConfigAdapter_GetFacebookRegisterUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetFacebookRegisterUrl", env, "facebookRegisterUrl");
}

Engine::JavaObject ConfigAdapter_GetFacebookRegisterCountUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetFacebookRegisterCountUrl", env, "facebookRegisterCountUrl");
}

Engine::JavaObject ConfigAdapter_GetFacebookApplicationId(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetFacebookApplicationId", env, "FBID");
}

Engine::JavaObject ConfigAdapter_GetFacebookAuthUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetFacebookAuthUrl", env, "facebookAuthCheck");
}

Engine::JavaObject ConfigAdapter_GetPayDataUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetPayDataUrl", env, "payDataUrl");
}

Engine::JavaObject ConfigAdapter_GetPurchaseTraceUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetPurchaseTraceUrl", env, "LogPurchaseMoneyTrace");
}

Engine::JavaObject ConfigAdapter_GetPurchaseCheckConsumeUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetPurchaseCheckConsumeUrl", env, "CheckIsComsume");
}

Engine::JavaObject ConfigAdapter_GetPurchaseCheckBlackQuotaUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetPurchaseCheckBlackQuotaUrl", env, "ProductQuotaCheckUrl");
}

Engine::JavaObject ConfigAdapter_GetAPNUrl(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerTag("ConfigAdapter.GetAPNUrl", env, "androidAPNS");
}

Engine::JavaObject ConfigAdapter_GetNickname(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerText("ConfigAdapter.GetNickname", env, [] { return SessionFacts().nickname; });
}

Engine::JavaObject ConfigAdapter_GetUserName(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerText("ConfigAdapter.GetUserName", env, [] { return SessionFacts().userName; });
}

// Decimal text of the unsigned id, so 4000000000 stays 4000000000.
Engine::JavaObject ConfigAdapter_GetAccountId(Engine::JavaEnv env, Engine::JavaObject)
{
    return AnswerText("ConfigAdapter.GetAccountId", env, [] {
        const ISessionForJava::SessionFacts facts = SessionFacts();
        return std::to_string(facts.hasSession ? facts.accountId : 0u);
    });
}

} // namespace JavaNatives
} // namespace Tovera
