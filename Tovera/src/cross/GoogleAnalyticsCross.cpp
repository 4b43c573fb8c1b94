#include "Tovera/cross/GoogleAnalyticsCross.h"

#include "Engine/JavaBridge.h"

namespace Tovera {

const char* const GoogleAnalyticsCross::JAVA_CLASS = "org/orvantix/cpp/AppActivity";

void GoogleAnalyticsCross::SendViewTracker(std::string view)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendGoogleAnalyticsViewTracker", "(Ljava/lang/String;)V",
                                             view);
}

void GoogleAnalyticsCross::SendEventTracker(std::string category, std::string action, std::string label, int value)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SendGoogleAnalyticsEventTracker",
                                             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", category,
                                             action, label, value);
}

void GoogleAnalyticsCross::SetUserID(int id)
{
    Engine::JavaBridge::CallStaticVoidMethod(JAVA_CLASS, "SetGoogleAnalyticsUserID", "(I)V", id);
}

} // namespace Tovera
