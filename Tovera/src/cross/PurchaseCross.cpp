#include "Tovera/cross/PurchaseCross.h"

#include "Engine/JavaBridge.h"
#include "Engine/JavaNative.h"
#include "JavaNativeSupport.h"
#include "Tovera/components/DepositComp.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {

const char* const PurchaseCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

bool PurchaseCross::Purchase(const std::string& url, const std::string& data)
{
    return Engine::JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "Purchase",
                                                       "(Ljava/lang/String;Ljava/lang/String;)Z", url, data);
}

namespace JavaNatives {

void PurchaseAdapter_PurchaseResponse(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaBool ok,
                                      Engine::JavaObject data)
{
    Guard("PurchaseAdapter.PurchaseResponse", [&] {
        if (std::shared_ptr<DepositComp> store = FindComp<DepositComp>(COMP_ID_DEPOSIT))
            store->OnBuyResult(ok != 0, Engine::JavaNative::ToString(env, data));
    });
}

void PurchaseAdapter_WebViewClosed(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("PurchaseAdapter.WebViewClosed", [&] {
        if (std::shared_ptr<DepositComp> store = FindComp<DepositComp>(COMP_ID_DEPOSIT)) store->WebViewClosed();
    });
}

void PurchaseAdapter_CancelRegister(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("PurchaseAdapter.CancelRegister", [&] {
        if (std::shared_ptr<DepositComp> store = FindComp<DepositComp>(COMP_ID_DEPOSIT)) store->CancelRegister();
    });
}

void PurchaseAdapter_SuccessRegister(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject text)
{
    Guard("PurchaseAdapter.SuccessRegister", [&] {
        if (std::shared_ptr<DepositComp> store = FindComp<DepositComp>(COMP_ID_DEPOSIT))
            store->SuccessRegister(Engine::JavaNative::ToString(env, text));
    });
}

} // namespace JavaNatives

} // namespace Tovera
