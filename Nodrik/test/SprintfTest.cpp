/*
 * Checks a printf-like formatter that goes by the type of the argument rather than by the letter
 * of the directive. A table of results covers the normal cases, a second table covers the
 * exceptions and their text, and the last test passes directives that have no argument to match.
 */
#include "Nodrik/Sprintf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

TEST(SprintfTest, FormatsEachArgumentByItsOwnType)
{
    // The 8-bit integers are character types in C++, and a stream would print them as characters.
    // Here they must come out as numbers, "0A" and "-3".
    const std::uint8_t byte = 0x0A;
    const std::int8_t negativeByte = -3;
    // The largest 64-bit value; passing through 32 bits would turn it into 4294967295.
    const std::uint64_t big = 18446744073709551615ull;
    const std::string text = "abc";
    struct Case {
        std::string actual;
        const char* expected;
    };
    // Some letters disagree with their argument on purpose: "%s" with 5 gives "5" and "%d" with a
    // string gives the string. Wide text becomes UTF-8, so one character yields three bytes. "%1%"
    // may repeat and still uses a single argument.
    const Case cases[] = {
        {Nodrik::Sprintf("%u.%u", 1u, 2u), "1.2"},
        {Nodrik::Sprintf("%s", 5), "5"},
        {Nodrik::Sprintf("%d", std::string("text")), "text"},
        {Nodrik::Sprintf("%02X", byte), "0A"},
        {Nodrik::Sprintf("%d", negativeByte), "-3"},
        {Nodrik::Sprintf("%02u%02u%02u-%02u%02u%02u", 26u, 12u, 21u, 0u, 11u, 22u), "261221-001122"},
        {Nodrik::Sprintf("[%4u]", 7u), "[   7]"},
        {Nodrik::Sprintf("%c", 'x'), "x"},
        {Nodrik::Sprintf("%d", -42), "-42"},
        {Nodrik::Sprintf("%u", big), "18446744073709551615"},
        {Nodrik::Sprintf("%s=%s", "key", text), "key=abc"},
        {Nodrik::Sprintf("%s", std::wstring(L"\u4E2D")), "\xE4\xB8\xAD"},
        {Nodrik::Sprintf("%s", L"wide"), "wide"},
        {Nodrik::Sprintf("%s:%u", "host", 80), "host:80"},
        {Nodrik::Sprintf("no directives"), "no directives"},
        {Nodrik::Sprintf("100%%"), "100%"},
        {Nodrik::Sprintf("%1% and %1%", 9), "9 and 9"},
        {Nodrik::Sprintf("%s", Nodrik::TET_UTF8), "65001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.actual);
    }
}

TEST(SprintfTest, FormattingErrorsThrowRuntimeErrorEndingWithTheFormat)
{
    struct Case {
        const char* format;
        // Lambdas without captures convert to this one pointer type, which hides that the calls
        // pass different numbers of arguments.
        std::string (*call)(const char*);
    };
    const Case cases[] = {
        {"%u.%u", [](const char* f) { return Nodrik::Sprintf(f, 1u); }},
        {"%u", [](const char* f) { return Nodrik::Sprintf(f, 1u, 2u); }},
        {"%", [](const char* f) { return Nodrik::Sprintf(f, 1u); }},
        {"%s %n %s", [](const char* f) { return Nodrik::Sprintf(f); }},
    };
    for (const Case& c : cases) {
        try {
            c.call(c.format);
            // Unlike FAIL, this records the failure and lets the remaining cases run.
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            const std::string tail = std::string(" format=") + c.format + "\n";
            // Demands some text before the tail, and keeps the subtraction below from wrapping
            // when the message is too short.
            ASSERT_GT(what.size(), tail.size()) << what;
            EXPECT_EQ(tail, what.substr(what.size() - tail.size())) << what;
        }
    }
}

TEST(SprintfTest, DownloadedTemplatesCannotReachPrintfDirectives)
{
    // "%n" and "%p" would write or read memory in the printf family; here
    // "%n" is nothing and "%p" only formats the argument it is given.
    EXPECT_EQ("", Nodrik::Sprintf("%n%n%n%n"));
    EXPECT_EQ("7", Nodrik::Sprintf("%p", 7));
    EXPECT_THROW(Nodrik::Sprintf("%s%s%s%s%p"), std::runtime_error);
}

} // namespace
