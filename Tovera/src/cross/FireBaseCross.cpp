#include "Tovera/cross/FireBaseCross.h"

#include "Engine/JavaBridge.h"
#include "Tovera/cross/IEnvironmentForJava.h"

namespace Tovera {

const char* const FireBaseCross::JAVA_CLASS = "org/orvantix/cpp/FireBaseAdapter";

void FireBaseCross::SetCurrencyCode(const std::string& code)
{
    if (IsProductionEnvironment())
        Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetCurrencyCode", "(Ljava/lang/String;)V", code);
}

void FireBaseCross::SendEvent(const std::string& name, const std::string& value)
{
    if (IsProductionEnvironment())
        Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendEvent", "(Ljava/lang/String;Ljava/lang/String;)V",
                                                 name, value);
}

void FireBaseCross::SetUserId(const std::string& id)
{
    if (IsProductionEnvironment())
        Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetUserId", "(Ljava/lang/String;)V", id);
}

void FireBaseCross::SendPurchaseEvent(const std::string& a, const std::string& b, std::string c)
{
    if (IsProductionEnvironment())
        Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendPurchaseEvent",
                                                 "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a, b, c);
}

} // namespace Tovera
