/*
 * Checks a guard that binds to the first thread that calls it and refuses other threads until it
 * is detached. The final test goes through the checking macro, whose refusal aborts the process.
 */
#include "Nodrik/ThreadChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Nodrik::ThreadChecker;

// Joins before returning, so the plain bool and the captured references are not used by two
// threads at once.
bool OnOtherThread(ThreadChecker& checker)
{
    bool valid = false;
    std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
    return valid;
}

TEST(ThreadCheckerTest, TheFirstCallBindsAndOtherThreadsAreRefused)
{
    ThreadChecker checker;
    EXPECT_TRUE(checker.CalledOnValidThread());
    EXPECT_TRUE(checker.CalledOnValidThread());
    EXPECT_FALSE(OnOtherThread(checker));
    EXPECT_TRUE(checker.CalledOnValidThread());
}

TEST(ThreadCheckerTest, AnUnboundCheckerBindsToWhoeverCallsFirst)
{
    ThreadChecker checker;
    EXPECT_TRUE(OnOtherThread(checker));
    EXPECT_FALSE(checker.CalledOnValidThread());
}

TEST(ThreadCheckerTest, DetachLetsTheNextCallBindAnewAndACopyStartsUnbound)
{
    ThreadChecker checker;
    ASSERT_TRUE(checker.CalledOnValidThread());
    // Copied from a bound checker: had the binding been copied too, the other thread would be
    // refused.
    ThreadChecker copy(checker);
    EXPECT_TRUE(OnOtherThread(copy));
    checker.Detach();
    EXPECT_TRUE(OnOtherThread(checker));
    EXPECT_FALSE(checker.CalledOnValidThread());
}

// The build the tests run in has the checks on (THREAD_CHECKS).
static_assert(NODRIK_THREAD_CHECKS_ENABLED, "tests run with the thread checks on");

// The function's name is part of the message expected below, so renaming it breaks the death test.
void DriveOnce(ThreadChecker& checker)
{
    NODRIK_CHECK_THREAD(checker);
}

TEST(ThreadCheckerDeathTest, ACheckedCallOffItsThreadAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ThreadChecker checker;
    // Binds the checker to this thread first; otherwise the new thread would be the first caller
    // and would be accepted.
    DriveOnce(checker);
    EXPECT_DEATH(std::thread([&] { DriveOnce(checker); }).join(), "FAIL: DriveOnce - Called off its thread");
}

} // namespace
