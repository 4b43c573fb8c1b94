#pragma once

#include <string>

namespace Tovera {

// Google Analytics views and events through the Java activity, sent in
// every environment. Any thread (the HTTP queue and the patch downloader
// report from theirs); nothing happens without the Java side.
class GoogleAnalyticsCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    static void Launch() {}
    static void SendViewTracker(std::string view);
    static void SendEventTracker(std::string category, std::string action, std::string label, int value);
    static void SetUserID(int id);

    GoogleAnalyticsCross() = delete;
};

} // namespace Tovera
