#pragma once

#include <string>

namespace Tovera {

// The purchase bridge to the app's Java side: asks it to open the payment
// page. What the page does comes back through the natives of
// org/orvantix/cpp/PurchaseAdapter, which reach the store component (14).
//
//   bool taken = PurchaseCross::Purchase(address, "{\"amount\":100.0,...}\n");
//
// Main thread.
class PurchaseCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    // True when the Java side took the page; false also when its method is missing.
    static bool Purchase(const std::string& url, const std::string& data);

    PurchaseCross() = delete;
};

} // namespace Tovera
