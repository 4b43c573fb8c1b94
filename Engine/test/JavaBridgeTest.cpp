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
void ExpectDefaults()
{
    EXPECT_EQ(nullptr, JavaBridge::GetEnv());

    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "vibrate", "(I)V"));

    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "AddNoticfy", "(Ljava/lang/String;Ljava/lang/String;III)V",
                                                  std::string("title"), "text", 1, 2, 3));
    EXPECT_EQ("", JavaBridge::CallStaticStringMethod(ACTIVITY, "GetVersion", "()Ljava/lang/String;"));
    EXPECT_FALSE(
        JavaBridge::CallStaticBooleanMethod(ACTIVITY, "Purchase", "(Ljava/lang/String;Ljava/lang/String;)Z", "a", "b"));
    EXPECT_EQ(0, JavaBridge::CallStaticIntMethod(ACTIVITY, "GetCount", "(F)I", 1.5f));
    EXPECT_FALSE(JavaBridge::CallStaticStringRowsMethod(ACTIVITY, "getDataInfo", "()[Ljava/lang/Object;"));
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
    EXPECT_FALSE(JavaBridge::HasStaticMethod(nullptr, "m", "()V"));
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, nullptr, "()V"));
    EXPECT_FALSE(JavaBridge::HasStaticMethod(ACTIVITY, "m", nullptr));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(nullptr, "m", "()V"));
    EXPECT_EQ("", Engine::JavaNative::ToString(nullptr, nullptr));
    EXPECT_EQ(nullptr, Engine::JavaNative::NewString(nullptr, "text"));
    EXPECT_EQ(0, Engine::JavaNative::ArrayLength(nullptr, nullptr));
    EXPECT_FALSE(Engine::JavaNative::StringAt(nullptr, nullptr, 0));
}

} // namespace

namespace {

TEST(JavaBridge, AFakeReceivesTheCallsThatMatchTheirSignatures)
{
    std::vector<std::string> seen;
    JavaBridge::SetFake([&](const Engine::JavaCall& call) {
        std::string line = call.className + "." + call.methodName + call.signature + (call.probe ? " probe" : "");
        for (const Engine::JavaArgument& argument : call.arguments)
            line += " " + (argument.kind == Engine::JavaArgument::Kind::Text ? argument.text
                                                                             : std::to_string(argument.integer));
        seen.push_back(line);
        Engine::JavaAnswer answer;
        answer.found = call.methodName != "missing";
        answer.text = "answer";
        answer.integer = 5;
        return answer;
    });
    EXPECT_TRUE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    EXPECT_EQ("answer", JavaBridge::CallStaticStringMethod(ACTIVITY, "getVersion", "()Ljava/lang/String;"));
    EXPECT_EQ(5, JavaBridge::CallStaticIntMethod(ACTIVITY, "count", "(Ljava/lang/String;)I", "x"));
    EXPECT_EQ(0, JavaBridge::CallStaticIntMethod(ACTIVITY, "missing", "()I"));
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", "not an int"));
    EXPECT_TRUE(JavaBridge::HasStaticMethod(ACTIVITY, "vibrate", "(I)V"));
    JavaBridge::SetFake(nullptr);
    EXPECT_FALSE(JavaBridge::CallStaticVoidMethod(ACTIVITY, "vibrate", "(I)V", 100));
    const std::string cls = ACTIVITY;
    EXPECT_EQ((std::vector<std::string>{cls + ".vibrate(I)V 100", cls + ".getVersion()Ljava/lang/String;",
                                        cls + ".count(Ljava/lang/String;)I x", cls + ".missing()I",
                                        cls + ".vibrate(I)V probe"}),
              seen);
}

} // namespace
