// The natives of the app's activity: each converts its Java arguments at
// once and, except the account id, hands its work to the main thread.
#include <cstdint>

#include "Engine/JavaNative.h"
#include "JavaNativeSupport.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/cross/ISessionForJava.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {
namespace JavaNatives {

void AppActivity_OnLowMemery(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("AppActivity.OnLowMemery", [] {
        PostToMainThread("AppActivity.OnLowMemery", [] { Engine::Director::GetInstance().PurgeCachedData(); });
    });
}

void AppActivity_OnRequestMail(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject text)
{
    Guard("AppActivity.OnRequestMail", [&] {
        PostToMainThread("AppActivity.OnRequestMail",
                         [mail = Engine::JavaNative::ToString(env, text)] { CallLuaGlobal("OnRequestEmail", mail); });
    });
}

void AppActivity_LaunchAppFromURL(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaObject url)
{
    Guard("AppActivity.LaunchAppFromURL", [&] {
        PostToMainThread("AppActivity.LaunchAppFromURL", [address = Engine::JavaNative::ToString(env, url)] {
            Baal::GetInstance()->SetSchemesData(address);
        });
    });
}

// The Java signature answers a signed int: an id of 2^31 and above crosses
// with its 32 bits unchanged, which the Java side reads back with
// Integer.toUnsignedLong.
Engine::JavaInt AppActivity_GetAccountId(Engine::JavaEnv, Engine::JavaObject)
{
    return Guard("AppActivity.GetAccountId", Engine::JavaInt(0), [] {
        std::shared_ptr<ISessionForJava> session = FindComp<ISessionForJava>(COMP_ID_NET);
        const std::uint32_t id = session ? session->GetAccountIdForJava() : 0;
        return static_cast<Engine::JavaInt>(static_cast<std::int64_t>(id) -
                                            (id > INT32_MAX ? (std::int64_t(1) << 32) : 0));
    });
}

void AppActivity_OnNotifyPictureInPictureModeChanged(Engine::JavaEnv, Engine::JavaObject,
                                                     Engine::JavaBool inPictureInPicture)
{
    Guard("AppActivity.OnNotifyPictureInPictureModeChanged", [&] {
        PostToMainThread("AppActivity.OnNotifyPictureInPictureModeChanged",
                         [on = inPictureInPicture != 0] { CallLuaGlobal("OnNotifyPictureInPictureModeChanged", on); });
    });
}

void AppActivity_onWindowInteractive(Engine::JavaEnv, Engine::JavaObject)
{
    Guard("AppActivity.onWindowInteractive",
          [] { PostToMainThread("AppActivity.onWindowInteractive", [] { CallLuaGlobal("OnWindowChange"); }); });
}

} // namespace JavaNatives
} // namespace Tovera
