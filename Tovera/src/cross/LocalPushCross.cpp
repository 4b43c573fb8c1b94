#include "Tovera/cross/LocalPushCross.h"

#include "Engine/JavaBridge.h"

namespace Tovera {

const char* const LocalPushCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

void LocalPushCross::AddNoticfy(const std::string& a, const std::string& b, int c, int d, int e)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "AddNoticfy", "(Ljava/lang/String;Ljava/lang/String;III)V", a,
                                             b, c, d, e);
}

void LocalPushCross::CancelNotify(int id)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "CancelNotify", "(I)V", id);
}

} // namespace Tovera
