#include "Tovera/cross/VibrateCross.h"

#include "Engine/JavaBridge.h"

namespace Tovera {

const char* const VibrateCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

void VibrateCross::vibrate(int duration)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "vibrate", "(I)V", duration);
}

} // namespace Tovera
