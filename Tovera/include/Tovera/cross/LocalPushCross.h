#pragma once

#include <string>

namespace Tovera {

// Local notifications through the app's Java activity; the texts and
// numbers are passed on unchanged and mean what the Java side makes of
// them. Nothing happens without the Java side. Main thread.
class LocalPushCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    static void AddNoticfy(const std::string& a, const std::string& b, int c, int d, int e);
    static void CancelNotify(int id);

    LocalPushCross() = delete;
};

} // namespace Tovera
