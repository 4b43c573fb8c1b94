#include "Engine/JavaBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using Engine::JavaBridge;
using Engine::JavaStaticMethod;

namespace {

const char* const ACTIVITY = "org/orvantix/cpp/AppActivity";

// With no JavaVM attached nothing may be called, and every bridge answers
// its default, on any thread.
void ExpectDefaults()
{
    EXPECT_EQ(nullptr, JavaBridge::GetEnv());

    JavaStaticMethod method;
    EXPECT_FALSE(JavaBridge::GetStaticMethodInfo(method, ACTIVITY, "vibrate", "(I)V"));
    EXPECT_FALSE(method);
    EXPECT_EQ(nullptr, method.env);
    EXPECT_EQ(nullptr, method.classId);

    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "AddNoticfy", "(Ljava/lang/String;Ljava/lang/String;III)V",
                                                  std::string("title"), "text", 1, 2, 3));
    EXPECT_EQ("", JavaBridge::CallStaticStringMethod(ACTIVITY, "GetVersion", "()Ljava/lang/String;"));
    EXPECT_FALSE(JavaBridge::CallStaticBooleanMethod(ACTIVITY, "Purchase", "(Ljava/lang/String;Ljava/lang/String;)Z",
                                                     "a", "b"));
    EXPECT_EQ(0, JavaBridge::CallStaticIntMethod(ACTIVITY, "GetCount", "(F)I", 1.5f));
}

TEST(JavaBridge, WithoutAVirtualMachineEveryCallAnswersItsDefault)
{
    JavaBridge::SetJavaVM(nullptr);
    EXPECT_EQ(nullptr, JavaBridge::GetJavaVM());
    ExpectDefaults();
    std::thread(ExpectDefaults).join();
}

TEST(JavaBridge, NullNamesAndNullStringsAreSafe)
{
    JavaStaticMethod method;
    EXPECT_FALSE(JavaBridge::GetStaticMethodInfo(method, nullptr, "m", "()V"));
    EXPECT_FALSE(JavaBridge::GetStaticMethodInfo(method, ACTIVITY, nullptr, "()V"));
    EXPECT_FALSE(JavaBridge::GetStaticMethodInfo(method, ACTIVITY, "m", nullptr));
    EXPECT_EQ("", JavaBridge::JStringToString(nullptr, nullptr));
}

} // namespace
