/*
 * Checks how singletons are created, in which order they are destroyed and what they do when used
 * too late. Destruction happens at process exit, so helper functions create the instances and call
 * std::exit in a child process, while the parent matches the exit code and the markers printed on
 * stderr. Failed creation, concurrent creation and the longevity comparison need no exit and run
 * in the test process itself.
 */
#include "Nodrik/Singleton.h"
#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Each service reports its destruction on stderr, where the death-test
// matcher of the parent can read the order.
template <Nodrik::Uint32 L, int Tag = 0>
class Service : public Nodrik::Singleton<Service<L, Tag>, L> {
public:
    // Tag allows distinct types of equal longevity, such as Service<7, 1> and Service<7, 2>. Each
    // instantiation has its own counter.
    Service() { ++s_constructed; }
    ~Service() { std::fprintf(stderr, "[destroyed %u/%d]", static_cast<unsigned>(L), Tag); }
    static inline std::atomic<int> s_constructed{0};
};

// The order 102, 0, 100 is neither ascending nor descending, so the expected 0, 100, 102 cannot
// come from creation order or its reverse.
void CreateInOrder102_0_100()
{
    Service<102>::GetInstance();
    Service<0>::GetInstance();
    Service<100>::GetInstance();
    std::exit(0);
}

void CreateEqualLongevities()
{
    Service<7, 1>::GetInstance();
    Service<7, 2>::GetInstance();
    std::exit(0);
}

void CheckAfterDestruction()
{
    std::fprintf(stderr, "[after: instance=%s constructed=%d]", Service<55>::GetInstance() == nullptr ? "null" : "live",
                 Service<55>::s_constructed.load());
}

void UseAfterDestruction()
{
    // Registered before the singleton exists, so it runs after its destruction.
    std::atexit(&CheckAfterDestruction);
    Service<55>::GetInstance();
    std::exit(0);
}

// Destroyed after every manager of the base library: the facades it uses
// are already gone and must degrade quietly.
class LateUser : public Nodrik::Singleton<LateUser, 0xFFFFFFFFu> {
public:
    // The marker is printed last, so a crash or an early exit in one of the steps before it leaves
    // the parent without its match.
    ~LateUser()
    {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "LateUser", "exit");
        {
            // The inner braces release the trace mutex before the exception code runs.
            Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
            Nodrik::Trace::Write(Nodrik::Trace::LEVEL_ERROR, "late");
        }
        // The catcher keeps the exception inside the destructor; one that escaped would end the
        // process through std::terminate.
        Nodrik::ExceptionCatcher<void> call([] { NODRIK_THROW_NOT_REACHED(1, "late", "LateUser"); });
        std::fprintf(stderr, "[late user done caught=%d]", call.IsCaught() ? 1 : 0);
    }
};

void TraceAndThrowAfterManagers()
{
    // Uses the trace facade while the process is still running normally, so that its manager
    // exists and is gone by the time LateUser is destroyed.
    Nodrik::Trace::ChangeListenerMinLevel(Nodrik::Trace::GetDebuggerListener(), Nodrik::Trace::LEVEL_VERBOSE);
    LateUser::GetInstance();
    Nodrik::Exception(1, "x", "y", "z"); // creates the exception manager too
    std::exit(0);
}

class Fragile : public Nodrik::Singleton<Fragile, 5> {
public:
    Fragile()
    {
        // The counter is static because it must outlive the failed object. The first call sees 1
        // and throws, leaving 0; the second sees 0 and succeeds.
        if (s_failuresLeft-- > 0) {
            throw std::runtime_error("not yet");
        }
    }
    static inline int s_failuresLeft = 1;
};

class Shared : public Nodrik::Singleton<Shared, 6> {
public:
    Shared() { ++s_constructed; }
    static inline std::atomic<int> s_constructed{0};
};

class SingletonExitTest : public ::testing::Test {
protected:
    // This style runs the test binary again for the child, which therefore starts without
    // singletons made by earlier tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SingletonExitTest, DestroysInAscendingLongevityWhateverTheCreationOrder)
{
    // The brackets are escaped because they are special in a regular expression. The markers must
    // follow each other with nothing between them.
    EXPECT_EXIT(CreateInOrder102_0_100(), ::testing::ExitedWithCode(0),
                "\\[destroyed 0/0\\]\\[destroyed 100/0\\]\\[destroyed 102/0\\]");
}

TEST_F(SingletonExitTest, AmongEqualLongevitiesTheLaterCreatedGoesFirst)
{
    EXPECT_EXIT(CreateEqualLongevities(), ::testing::ExitedWithCode(0), "\\[destroyed 7/2\\]\\[destroyed 7/1\\]");
}

TEST_F(SingletonExitTest, GetInstanceAfterDestructionIsNullAndCreatesNothing)
{
    EXPECT_EXIT(UseAfterDestruction(), ::testing::ExitedWithCode(0),
                "\\[destroyed 55/0\\]\\[after: instance=null constructed=1\\]");
}

TEST_F(SingletonExitTest, TraceAndExceptionsStillWorkQuietlyAfterTheirManagersAreGone)
{
    EXPECT_EXIT(TraceAndThrowAfterManagers(), ::testing::ExitedWithCode(0), "\\[late user done caught=1\\]");
}

TEST(SingletonTest, AFailedCreationIsRetriedByTheNextCall)
{
    EXPECT_THROW(Fragile::GetInstance(), std::runtime_error);
    // GetExistingInstance does not create, so it can show that the failed attempt left nothing
    // behind.
    EXPECT_EQ(nullptr, Fragile::GetExistingInstance());
    Fragile* instance = Fragile::GetInstance();
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(instance, Fragile::GetInstance());
}

TEST(SingletonTest, ConcurrentFirstCallsCreateExactlyOneInstance)
{
    std::vector<std::thread> threads;
    std::vector<Shared*> seen(16, nullptr);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread writes its own slot of a vector that is already at full size, so no lock is
        // needed. The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&seen, i] { seen[i] = Shared::GetInstance(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(1, Shared::s_constructed.load());
    for (Shared* instance : seen) {
        EXPECT_EQ(Shared::GetExistingInstance(), instance);
    }
}

TEST(SingletonTest, LongevityGreaterComparesUnsigned)
{
    // As a signed 32-bit number 0x80000000 is negative and would rank below 1, so a signed
    // comparison gives the opposite answers.
    Nodrik::Detail::LifetimeTracker low(1), high(0x80000000u);
    EXPECT_TRUE(Nodrik::Detail::LifetimeTracker::LongevityGreater(&high, &low));
    EXPECT_FALSE(Nodrik::Detail::LifetimeTracker::LongevityGreater(&low, &high));
    // Equal longevities must compare false both ways, as the standard sorting and heap algorithms
    // require.
    EXPECT_FALSE(Nodrik::Detail::LifetimeTracker::LongevityGreater(&low, &low));
}

} // namespace
