#pragma once

#include <string>

namespace Tovera {

// The session's notices to the app's Java side:
//
//   NetCross::OnConnected(lc);        // once per connection, with a fresh login code
//   NetCross::OnDisconnected();
//
// Each calls a static method of the activity; without the Java method
// nothing happens and IsNetworkConnected answers true. Any thread.
class NetCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    static void OnConnected(const std::string& lc);
    static void OnDisconnected();
    static bool IsNetworkConnected();

    NetCross() = delete;
};

} // namespace Tovera
