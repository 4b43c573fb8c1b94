#pragma once

namespace Tovera {

// Vibration through the app's Java side.
class VibrateCross {
public:
    static const char* const JAVA_CLASS; // "org/orvantix/cpp/AppActivity"

    // Calls the activity's static vibrate(int) with the duration; nothing
    // when the Java method is not there.
    static void vibrate(int duration);

    VibrateCross() = delete;
};

} // namespace Tovera
