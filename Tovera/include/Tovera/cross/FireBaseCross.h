#pragma once

#include <string>

namespace Tovera {

// Firebase analytics through the Java class FireBaseAdapter; a Java call is
// made only while the chosen server environment is production.
class FireBaseCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/FireBaseAdapter"

    static void SetCurrencyCode(const std::string& code);
    static void SendEvent(const std::string& name, const std::string& value);
    static void SetUserId(const std::string& id);
    static void SendPurchaseEvent(const std::string& a, const std::string& b, std::string c);

    FireBaseCross() = delete;
};

} // namespace Tovera
