#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport {

// The process's one Java VM for the JVM tests, started with -Xcheck:jni on
// the test's class folder (and, with a natives library, the system property
// the Java side loads it from):
//
//   class MyTest : public TestSupport::JvmTest {};
//   TEST_F(MyTest, CallsReachJava) {
//       Engine::JavaBridge::CallStaticVoidMethod(...);
//       EXPECT_EQ(Lines({"vibrate|100"}), TakeJavaCalls());
//   }
//
// Everything the VM prints is kept; a test fails when the VM reported a
// JNI misuse ("WARNING in native method", "FATAL ERROR in native method")
// during it.
bool StartJvm(const std::string& classPath, const std::string& nativesLibrary, std::string& error);
// The VM's printed lines that report JNI misuse, since the last call.
std::vector<std::string> TakeJniWarnings();
// The Java side's record of the static calls it received, since the last call.
std::vector<std::string> TakeJavaCalls();
// Calls a native from a new java.lang.Thread (NativeDriver.run) and
// answers its result as text.
std::string Drive(const std::string& what, const std::string& a = std::string(), const std::string& b = std::string(),
                  int i = 0, int j = 0, bool z = false);

typedef std::vector<std::string> Lines;

// The fixture is for test programs made by add_jvm_tests, which define the
// class folder (and the natives library) of the program.
#ifdef ORVANTIX_JAVA_CLASS_PATH
#ifndef ORVANTIX_JAVA_NATIVES
#define ORVANTIX_JAVA_NATIVES ""
#endif

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartJvm(ORVANTIX_JAVA_CLASS_PATH, ORVANTIX_JAVA_NATIVES, error)) << error;
        TakeJavaCalls();
        TakeJniWarnings();
    }
    void TearDown() override { EXPECT_EQ(Lines(), TakeJniWarnings()); }
};
#endif

} // namespace TestSupport
