#include "Tovera/cross/LineCross.h"

#include "Engine/JavaBridge.h"
#include "Engine/JavaNative.h"
#include "JavaNativeSupport.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/cross/ISessionForJava.h"
#include "Tovera/cross/JavaNatives.h"

namespace Tovera {

const char* const LineCross::JAVA_CLASS = "org/orvantix/cpp/LineAdapter";

void LineCross::ShareMsg(const std::string& a, const std::string& b)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "ShareMsg", "(Ljava/lang/String;Ljava/lang/String;)V", a, b);
}

bool LineCross::StartLineLogin(const std::string& channelId, const LoginCallback&)
{
    return Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "StartLineLogin", "(Ljava/lang/String;)V", channelId);
}

void LineLoginResultTask::operator()() const
{
    if (std::shared_ptr<ISessionForJava> session = JavaNatives::FindComp<ISessionForJava>(COMP_ID_NET))
        session->OnLineLoginResult(m_ok, m_text, m_code);
}

namespace JavaNatives {

void LineAdapter_OnStartLineLogin(Engine::JavaEnv env, Engine::JavaObject, Engine::JavaBool ok, Engine::JavaObject text,
                                  Engine::JavaObject code)
{
    Guard("LineAdapter.OnStartLineLogin", [&] {
        PostToMainThread("LineAdapter.OnStartLineLogin",
                         LineLoginResultTask(ok != 0, Engine::JavaNative::ToString(env, text),
                                             Engine::JavaNative::ToString(env, code)));
    });
}

} // namespace JavaNatives

} // namespace Tovera
