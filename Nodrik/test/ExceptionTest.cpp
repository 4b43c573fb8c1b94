#include "Nodrik/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WhatCase {
    unsigned int line;
    const char* file;
    const char* function;
    const char* text;
    const char* expected;
};

TEST(ExceptionTest, WhatShowsFileLineAndTextButNotTheFunction)
{
    const WhatCase cases[] = {
        {127, "Nodrik/src/Nodrik/SharedBuffer", "SharedBuffer", "Invalid argument",
         "File: Nodrik/src/Nodrik/SharedBuffer, Line: 127, What: Invalid argument"},
        {0, "", "", "", "File: , Line: 0, What: "},
        {982, "ClientOrvantix/src/AI/RobotAI", "CountPlayerChea", "Not implemented",
         "File: ClientOrvantix/src/AI/RobotAI, Line: 982, What: Not implemented"},
        {7, "a%sb", "f", "100%", "File: a%sb, Line: 7, What: 100%"},
    };
    for (const WhatCase& c : cases) {
        Nodrik::Exception exception(c.line, c.file, c.function, c.text);
        EXPECT_STREQ(c.expected, exception.what());
        EXPECT_EQ(c.function, exception.GetFunction());
        EXPECT_EQ(c.line, exception.GetLine());
    }
}

TEST(ExceptionTest, ThrowMacrosCarryTheGivenPlaceAndTheFixedTexts)
{
    struct Case {
        void (*thrower)();
        const char* text;
    };
    const Case cases[] = {
        {[] { NODRIK_THROW_INVALID_ARGUMENT(11, "P", "F"); }, "Invalid argument"},
        {[] { NODRIK_THROW_INVALID_OPERATION(11, "P", "F"); }, "Invalid operation"},
        {[] { NODRIK_THROW_NOT_REACHED(11, "P", "F"); }, "Not reached"},
        {[] { NODRIK_THROW_NOT_IMPLEMENTED(11, "P", "F"); }, "Not implemented"},
        {[] { NODRIK_THROW_FUNCTION_FAILED(11, "P", "F"); }, "Function failed"},
        {[] { NODRIK_THROW_READ_OUT_OF_RANGE(11, "P", "F"); }, "Read out of range"},
        {[] { NODRIK_THROW(11, "P", "F", std::string("Too large")); }, "Too large"},
        {[] {
             std::size_t m_end = 0, m_current = 1;
             // The condition's spelling is the text: the formatter must leave it.
             // clang-format off
             NODRIK_CHECK(m_end >= m_current + sizeof( Nodrik::Uint8 ), 11, "P", "F");
             // clang-format on
         },
         "Check failed \"m_end >= m_current + sizeof( Nodrik::Uint8 )\""},
        {[] { Nodrik::ThrowCheckFailed(11, "P", "F", "true == result"); }, "Check failed \"true == result\""},
    };
    for (const Case& c : cases) {
        try {
            c.thrower();
            ADD_FAILURE() << "nothing thrown for " << c.text;
        } catch (const Nodrik::Exception& exception) {
            EXPECT_EQ(c.text, exception.GetText());
            EXPECT_EQ(11u, exception.GetLine());
            EXPECT_EQ("P", exception.GetFile());
            EXPECT_EQ("F", exception.GetFunction());
        }
    }
}

TEST(ExceptionTest, CheckPassesWhenTheConditionHolds)
{
    EXPECT_NO_THROW(NODRIK_CHECK(1 + 1 == 2, 1, "P", "F"));
}

std::vector<std::string> g_hooked;
void RecordingHook(const Nodrik::Exception& exception)
{
    g_hooked.push_back(exception.GetText());
}
void OtherHook(const Nodrik::Exception&) {}

TEST(ExceptionTest, CreateHookSeesEveryNewExceptionAndReturnsThePreviousHook)
{
    EXPECT_EQ(nullptr, Nodrik::Exception::SetCreateHook(&RecordingHook));
    g_hooked.clear();
    Nodrik::Exception first(1, "f", "g", "one");
    Nodrik::Exception second(2, "f", "g", std::string("two"));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), g_hooked);

    EXPECT_EQ(&RecordingHook, Nodrik::Exception::SetCreateHook(&OtherHook));
    EXPECT_EQ(&OtherHook, Nodrik::Exception::SetCreateHook(nullptr));
    g_hooked.clear();
    Nodrik::Exception third(3, "f", "g", "three");
    EXPECT_TRUE(g_hooked.empty());
}

} // namespace
