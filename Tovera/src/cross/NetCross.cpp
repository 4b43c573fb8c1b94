#include "Tovera/cross/NetCross.h"

#include "Engine/JavaBridge.h"

namespace Tovera {

const char* const NetCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

void NetCross::OnConnected(const std::string& lc)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "OnConnected", "(Ljava/lang/String;)V", lc);
}

void NetCross::OnDisconnected()
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "OnDisconnected", "()V");
}

bool NetCross::IsNetworkConnected()
{
    if (!Engine::JavaBridge::HasStaticMethod(JAVA_CLASS, "IsNetworkConnected", "()Z")) {
        return true;
    }
    return Engine::JavaBridge::CallStaticBooleanMethod(JAVA_CLASS, "IsNetworkConnected", "()Z");
}

} // namespace Tovera
