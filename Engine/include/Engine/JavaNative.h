#pragma once

#include <optional>
#include <string>

#include "Engine/JavaTypes.h"

namespace Engine {

// What a Java native needs to read its arguments and make its result,
// without the platform header:
//
//   std::string mail = JavaNative::ToString(env, text);
//   return JavaNative::NewString(env, "10.0.0.1");
//
// Texts cross as UTF-16 both ways (never the VM's modified UTF-8), so
// emoji and other supplementary characters survive; an unpaired surrogate
// from Java becomes U+FFFD. Null references are answered with the empty
// value. A Java exception raised on the way is cleared. Use the helpers on
// the thread that received the environment.
class JavaNative {
public:
    // "" for a null string.
    static std::string ToString(JavaEnv env, JavaObject text);
    // A new local string reference; null when it could not be made.
    static JavaObject NewString(JavaEnv env, const std::string& text);
    // 0 for a null array.
    static int ArrayLength(JavaEnv env, JavaObject array);
    // Element i of an object array as text; nullopt when the array is null,
    // i is out of range or the element is null or no string.
    static std::optional<std::string> StringAt(JavaEnv env, JavaObject array, int index);

    JavaNative() = delete;
};

} // namespace Engine
