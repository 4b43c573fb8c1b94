// Code that runs late in process exit (an exit handler, a singleton of high
// longevity) may still use the value types after their shared helpers are gone.
#include "Nodrik/DateTime.h"
#include "Nodrik/Lexical.h"
#include "Nodrik/Random.h"
#include "Nodrik/SharedBuffer.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Weekday.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void UseValuesAfterTheirHelpersAreGone()
{
    // Exit code 3 means the helpers still existed, which would test nothing.
    if (Nodrik::Lexical::StringStream::GetExistingInstance() || !Nodrik::Lexical::StringStream::IsDestroyed()) {
        std::_Exit(3);
    }
    if (Nodrik::Lexical::IntegerToStringConverter<Nodrik::Lexical::HexPadding>().Apply(
            static_cast<unsigned char>(10)) != "0a" ||
        Nodrik::Lexical::FloatingToStringConverter<>().Apply(0.5) != "0.5") {
        std::_Exit(4);
    }
    if (Nodrik::DateTime::FromDate(2024, 3, 7).Format("%Y/%m/%d") != "2024/03/07") {
        std::_Exit(5);
    }
    if (Nodrik::Weekday::IsValidName("mon")) { // the table is gone: no names, no crash
        std::_Exit(6);
    }
    const Nodrik::Uint32 value = Nodrik::GenRandomUint(1, 3);
    if (value < 1 || value > 3) {
        std::_Exit(7);
    }
    Nodrik::TickClock::Now();
    Nodrik::SharedBuffer buffer(16); // taken from and given back to the heap
    buffer.GetData()[15] = 1;
}

TEST(ValuesAtExitDeathTest, ValueTypesStillWorkAfterTheirSingletonsAreDestroyed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no helpers yet
    EXPECT_EXIT(
        {
            // Registered before the helpers exist, so it runs after they are destroyed.
            std::atexit(&UseValuesAfterTheirHelpersAreGone);
            Nodrik::Lexical::IntegerToStringConverter<>().Apply(1);
            Nodrik::DateTime::FromDate(2000, 1, 1).Format("%Y");
            Nodrik::Weekday::IsValidName("mon");
            Nodrik::GenRandomUint(0, 1);
            Nodrik::TickClock::Now();
            Nodrik::SharedBuffer(1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
