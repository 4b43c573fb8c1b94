#pragma once

#include <map>
#include <string>

namespace Tovera {

// AppsFlyer attribution and in-app events through the Java class
// AppsFlyerManager. The senders make a Java call only while the chosen
// server environment is production; GetUID and GetAppsFlyerInfo answer in
// every environment. Without the Java side they do nothing and answer
// empty values.
class AppsFlyerCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppsFlyerManager"

    static void Initialize() {}
    static void AppLaunch() {}
    static void SetAppsFlyerData(const std::string&, const std::string&) {}
    static void ShowReviewAlert() {}

    static void SetCurrencyCode(const std::string& code);
    static void SendEvent(const std::string& name, const std::string& value);
    static void SetUserId(const std::string& id);
    static void SendPurchaseEvent(const std::string& a, const std::string& b, std::string c);
    static std::string GetUID();
    // The Java side's key/value pairs; the first value of a repeated key is
    // kept, and elements that are no pair of strings are skipped.
    static std::map<std::string, std::string> GetAppsFlyerInfo();

    AppsFlyerCross() = delete;
};

} // namespace Tovera

// The Java calls themselves, in every environment.
extern "C" {
void SetCurrencyCodeWithJava(const char* code);
void SendEventWithJava(const char* name, const char* value);
void SetUserIdWithJava(const char* id);
void SendPurchaseEventWithJava(const char* a, const char* b, const char* c);
}
std::string GetUIDWithJava();
std::map<std::string, std::string> GetAppsFlyerInfoWithJava();
