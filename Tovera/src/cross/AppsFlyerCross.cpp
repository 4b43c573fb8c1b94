#include "Tovera/cross/AppsFlyerCross.h"

#include "Engine/JavaBridge.h"
#include "Tovera/cross/IEnvironmentForJava.h"

namespace {

const char* const CLASS = "org/orvantix/cpp/AppsFlyerManager";

} // namespace

extern "C" {

void SetCurrencyCodeWithJava(const char* code)
{
    Engine::JavaBridge::CallStaticVoidMethod(CLASS, "SetCurrencyCode", "(Ljava/lang/String;)V", code);
}

void SendEventWithJava(const char* name, const char* value)
{
    Engine::JavaBridge::CallStaticVoidMethod(CLASS, "SendEvent", "(Ljava/lang/String;Ljava/lang/String;)V", name,
                                             value);
}

void SetUserIdWithJava(const char* id)
{
    Engine::JavaBridge::CallStaticVoidMethod(CLASS, "SendUserId", "(Ljava/lang/String;)V", id);
}

void SendPurchaseEventWithJava(const char* a, const char* b, const char* c)
{
    Engine::JavaBridge::CallStaticVoidMethod(CLASS, "SendPurchaseEvent",
                                             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a, b, c);
}

} // extern "C"

std::string GetUIDWithJava()
{
    return Engine::JavaBridge::CallStaticStringMethod(CLASS, "getAppsFlyerUID", "()Ljava/lang/String;");
}

std::map<std::string, std::string> GetAppsFlyerInfoWithJava()
{
    std::map<std::string, std::string> info;
    std::optional<Engine::JavaStringRows> rows =
        Engine::JavaBridge::CallStaticStringRowsMethod(CLASS, "getDataInfo", "()[Ljava/lang/Object;");
    if (!rows) return info;
    for (const auto& row : *rows) {
        if (row.size() < 2 || !row[0] || !row[1]) continue;
        info.emplace(*row[0], *row[1]); // a repeated key keeps its first value
    }
    return info;
}

namespace Tovera {

const char* const AppsFlyerCross::JAVA_CLASS = CLASS;

void AppsFlyerCross::SetCurrencyCode(const std::string& code)
{
    if (IsProductionEnvironment()) SetCurrencyCodeWithJava(code.c_str());
}

void AppsFlyerCross::SendEvent(const std::string& name, const std::string& value)
{
    if (IsProductionEnvironment()) SendEventWithJava(name.c_str(), value.c_str());
}

void AppsFlyerCross::SetUserId(const std::string& id)
{
    if (IsProductionEnvironment()) SetUserIdWithJava(id.c_str());
}

void AppsFlyerCross::SendPurchaseEvent(const std::string& a, const std::string& b, std::string c)
{
    if (IsProductionEnvironment()) SendPurchaseEventWithJava(a.c_str(), b.c_str(), c.c_str());
}

std::string AppsFlyerCross::GetUID()
{
    return GetUIDWithJava();
}

std::map<std::string, std::string> AppsFlyerCross::GetAppsFlyerInfo()
{
    return GetAppsFlyerInfoWithJava();
}

} // namespace Tovera
