#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Engine/JavaBridge.h"
#include "Engine/JavaNative.h"

using Engine::JavaBridge;

namespace {

const char* const ACTIVITY = "org/orvantix/cpp/AppActivity";

// With no JavaVM attached nothing may be called, and every bridge answers
// its default, on any thread.
void ExpectDefaults() {
    EXPECT_EQ(nullptr, JavaBridge::GetEnv());

    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "vibrate", "(I)V"));

    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "AddNoticfy",
                                                  "(Ljava/lang/String;Ljava/lang/String;III)V",
                                                  std::string("title"), "text", 1, 2, 3));
    EXPECT_EQ("", JavaBridge::CallStaticStringMethod(ACTIVITY, "GetVersion", "()Ljava/lang/String;"));
    EXPECT_FALSE(JavaBridge::CallStaticBooleanMethod(ACTIVITY, "Purchase",
                                                     "(Ljava/lang/String;Ljava/lang/String;)Z", "a", "b"));
    EXPECT_EQ(0, JavaBridge::CallStaticIntMethod(ACTIVITY, "GetCount", "(F)I", 1.5f));
    EXPECT_FALSE(JavaBridge::CallStaticStringRowsMethod(ACTIVITY, "getDataInfo", "()[Ljava/lang/Object;"));
}

TEST(JavaBridge, WithoutAVirtualMachineEveryCallAnswersItsDefault) {
    JavaBridge::SetJavaVM(nullptr);
    EXPECT_EQ(nullptr, JavaBridge::GetJavaVM());
    ExpectDefaults();
    std::thread(ExpectDefaults).join();
}

TEST(JavaBridge, NullNamesAndNullStringsAreSafe) {
    EXPECT_FALSE(JavaBridge::HasStaticMethod(nullptr, "m", "()V"));
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, nullptr, "()V"));
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "m", nullptr));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(nullptr, "m", "()V"));
    EXPECT_EQ("", Engine::JavaNative::ToString(nullptr, nullptr));
    EXPECT_EQ(nullptr, Engine::JavaNative::NewString(nullptr, "text"));
    EXPECT_EQ(0, Engine::JavaNative::ArrayLength(nullptr, nullptr));
    EXPECT_FALSE(Engine::JavaNative::StringAt(nullptr, nullptr, 0));
}

}  // namespace
