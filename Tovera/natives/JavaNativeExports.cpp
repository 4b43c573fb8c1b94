// The exported Java natives of the app's native library: one thin entry per
// row of the natives list, under the name the VM looks up. The work is done
// by Tovera::JavaNatives in the app itself.
#include "Tovera/cross/JavaNatives.h"

#define TOVERA_EXPORT_JAVA_NATIVE(javaClass, method, result, params, args)                                             \
    extern "C" __attribute__((visibility("default"))) result Java_org_orvantix_cpp_##javaClass##_##method params       \
    {                                                                                                                  \
        return Tovera::JavaNatives::javaClass##_##method args;                                                         \
    }
TOVERA_JAVA_NATIVES(TOVERA_EXPORT_JAVA_NATIVE)
