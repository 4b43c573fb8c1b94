#include "Nodrik/ExceptionCatcher.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(ExceptionCatcherTest, ReportsEachKindOfExceptionWithItsExactLines)
{
    struct Case {
        const char* name;
        void (*thrower)();
        std::vector<Message> expected;
    };
    const Case cases[] = {
        {"nodrik",
         [] { NODRIK_THROW_INVALID_ARGUMENT(127, "Nodrik/src/Nodrik/SharedBuffer", "SharedBuffer"); },
         {{4, "\nERROR: Catch an Nodrik Exception"},
          {2, "  file: Nodrik/src/Nodrik/SharedBuffer, line: 127"},
          {2, "  function: SharedBuffer"},
          {2, "  what: Invalid argument"}}},
        {"std",
         [] { throw std::runtime_error("boom"); },
         {{4, "\nERROR: Catch a std::exception"}, {2, "  what: boom"}}},
        {"unknown", [] { throw 42; }, {{4, "\nERROR: Catch an unknown exception"}}},
    };
    for (const Case& c : cases) {
        TraceCapture capture;
        Nodrik::ExceptionCatcher<void> call(c.thrower);
        EXPECT_TRUE(call.IsCaught()) << c.name;
        EXPECT_EQ(c.expected, capture.Messages()) << c.name;
    }
}

struct Adder {
    int base = 10;
    int Add(int value) const { return base + value; }
    int Fail(int) const { throw std::logic_error("no"); }
};

TEST(ExceptionCatcherTest, KeepsTheResultOfACallThatReturns)
{
    TraceCapture capture;
    Adder adder;
    Nodrik::ExceptionCatcher<int> member(&Adder::Add, adder, 5);
    EXPECT_FALSE(member.IsCaught());
    EXPECT_EQ(15, member.GetResult());

    Nodrik::ExceptionCatcher<std::string> functor([](const std::string& s) { return s + "!"; }, std::string("hi"));
    EXPECT_EQ("hi!", functor.GetResult());
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(ExceptionCatcherTest, AThrowingCallLeavesADefaultResult)
{
    TraceCapture capture;
    Adder adder;
    Nodrik::ExceptionCatcher<int> call(&Adder::Fail, &adder, 1);
    EXPECT_TRUE(call.IsCaught());
    EXPECT_EQ(0, call.GetResult());
    EXPECT_TRUE(capture.Contains("  what: no"));
}

} // namespace
