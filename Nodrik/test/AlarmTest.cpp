#include "Nodrik/Alarm.h"
#include "Nodrik/Exception.h"

#include "TestSupport/TraceCapture.h"
#include "TestSupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

using namespace Nodrik;
using TestSupport::TraceCapture;

namespace {

DateTime At(Uint32 year, Uint32 month, Uint32 day, int hour, int minute, int second = 0)
{
    return DateTime::FromDate(year, month, day) + TimeSpan(hour, minute, second);
}

struct Case {
    const char* name;
    Alarm alarm;
    DateTime after;
    DateTime due;
};

void CheckCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.alarm.NextDueTimeAfter(c.after).ToString(), c.due.ToString());
    }
}

using TestSupport::ZoneScope;

} // namespace

TEST(AlarmTest, DailyAlarms)
{
    CheckCases({
        {"exactly due", DailyAlarm(8, 30), At(2024, 3, 7, 8, 30), At(2024, 3, 7, 8, 30)},
        {"a second late", DailyAlarm(8, 30), At(2024, 3, 7, 8, 30, 1), At(2024, 3, 8, 8, 30)},
        {"earlier that day", DailyAlarm("23:59:59"), At(2024, 3, 7, 0, 0), At(2024, 3, 7, 23, 59, 59)},
        {"across a month end", DailyAlarm("8:00"), At(2024, 4, 30, 9, 0), At(2024, 5, 1, 8, 0)},
        {"across a year end", DailyAlarm(0, 0), At(2024, 12, 31, 0, 0, 1), At(2025, 1, 1, 0, 0)},
        {"leap day", DailyAlarm(6, 0), At(2024, 2, 28, 7, 0), At(2024, 2, 29, 6, 0)},
        {"span wraps at a day", DailyAlarm(TimeSpan(26, 15, 30)), At(2024, 3, 7, 1, 0), At(2024, 3, 7, 2, 15, 30)},
    });
}

TEST(AlarmTest, WeeklyAlarms)
{
    // 2024-03-07 is a Thursday.
    CheckCases({
        {"later this week", WeeklyAlarm(Weekday(6), 10, 0), At(2024, 3, 7, 12, 0), At(2024, 3, 9, 10, 0)},
        {"same day, still ahead", WeeklyAlarm(Weekday("thu"), 13, 0), At(2024, 3, 7, 12, 0), At(2024, 3, 7, 13, 0)},
        {"same day, passed", WeeklyAlarm(Weekday(4), 11, 0), At(2024, 3, 7, 12, 0), At(2024, 3, 14, 11, 0)},
        {"next week", WeeklyAlarm(Weekday("Monday"), "09:15"), At(2024, 3, 7, 12, 0), At(2024, 3, 11, 9, 15)},
        {"to the month's last day", WeeklyAlarm(Weekday(0), TimeSpan(8, 0, 0)), At(2024, 3, 30, 12, 0),
         At(2024, 3, 31, 8, 0)},
    });
}

TEST(AlarmTest, MonthlyAlarms)
{
    CheckCases({
        {"31 in April is the 30th", MonthlyAlarm(31, 9, 0), At(2024, 4, 10, 8, 0), At(2024, 4, 30, 9, 0)},
        {"-1 in March is the 30th", MonthlyAlarm(-1, 9, 0), At(2024, 3, 10, 8, 0), At(2024, 3, 30, 9, 0)},
        {"31 in a leap February", MonthlyAlarm(31, 9, 0), At(2024, 2, 1, 0, 0), At(2024, 2, 29, 9, 0)},
        {"31 in a common February", MonthlyAlarm(31, 9, 0), At(2023, 2, 1, 0, 0), At(2023, 2, 28, 9, 0)},
        {"passed this month", MonthlyAlarm(5, "10:00"), At(2024, 3, 20, 0, 0), At(2024, 4, 5, 10, 0)},
        {"passed in December", MonthlyAlarm(15, 10, 0), At(2024, 12, 15, 10, 0, 1), At(2025, 1, 15, 10, 0)},
        {"exactly due moves on", MonthlyAlarm(15, 10, 0), At(2024, 6, 15, 10, 0), At(2024, 7, 15, 10, 0)},
        {"last day passed", MonthlyAlarm(31, 9, 0), At(2024, 1, 31, 10, 0), At(2024, 2, 29, 9, 0)},
        {"-1 after it passed", MonthlyAlarm(-1, 9, 0), At(2024, 3, 31, 10, 0), At(2024, 4, 29, 9, 0)},
    });
}

TEST(AlarmTest, MonthlyDayZeroWarnsAndGivesTheDailyTime)
{
    TraceCapture capture;
    EXPECT_EQ(MonthlyAlarm(0, 9, 0).NextDueTimeAfter(At(2024, 3, 7, 10, 0)), At(2024, 3, 8, 9, 0));
    EXPECT_TRUE(capture.Contains("WARNING: NextDueTimeAfter - Day of month is zero ?"));
    EXPECT_TRUE(capture.Contains("  inputTime: 2024-03-07 10:00:00"));
}

TEST(AlarmTest, YearlyAlarms)
{
    CheckCases({
        {"later this year", YearlyAlarm(12, 25, 8, 0), At(2024, 3, 7, 0, 0), At(2024, 12, 25, 8, 0)},
        {"passed this year", YearlyAlarm("3/1", 8, 0), At(2024, 3, 7, 0, 0), At(2025, 3, 1, 8, 0)},
        {"text day and time", YearlyAlarm("12-31", "23:59:59"), At(2024, 12, 31, 0, 0), At(2024, 12, 31, 23, 59, 59)},
        {"exactly due moves on", YearlyAlarm(1, 1, TimeSpan()), At(2024, 1, 1, 0, 0), At(2025, 1, 1, 0, 0)},
        {"leap day in a leap year", YearlyAlarm(2, 29, 12, 0), At(2024, 1, 1, 0, 0), At(2024, 2, 29, 12, 0)},
        {"leap day skips common years", YearlyAlarm(2, 29, 12, 0), At(2024, 3, 1, 0, 0), At(2028, 2, 29, 12, 0)},
        {"and skips 2100", YearlyAlarm("2/29", 12, 0), At(2096, 3, 1, 0, 0), At(2104, 2, 29, 12, 0)},
    });
}

TEST(AlarmTest, YearlyMisuse)
{
    {
        TraceCapture capture;
        EXPECT_EQ(YearlyAlarm(0, 5, 9, 0).NextDueTimeAfter(At(2024, 3, 7, 10, 0)), At(2024, 3, 8, 9, 0));
        EXPECT_TRUE(capture.Contains("WARNING: NextDueTimeAfter - Day of month is zero ?"));
    }
    try {
        YearlyAlarm(-1, 5, 9, 0).NextDueTimeAfter(At(2024, 3, 7, 10, 0));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetText(), "Not implemented");
        EXPECT_EQ(e.GetFile(), "Nodrik/src/Nodrik/Alarm");
    }
    EXPECT_THROW(YearlyAlarm("13/1", 9, 0), Exception);
}

TEST(AlarmTest, NeverAlarmAndTheDefaultAreNeverDue)
{
    EXPECT_EQ(NeverAlarm().NextDueTimeAfter(At(2024, 3, 7, 10, 0)), DateTime::MaxValue());
    EXPECT_EQ(Alarm().NextDueTime(), DateTime::MaxValue());
}

TEST(AlarmTest, NextDueTimeFollowsTheLocalClockOfThePinnedZone)
{
    // Compare with the local time the C library gives for the same zone,
    // also on the far side of a daylight-saving change.
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        SCOPED_TRACE(zone);
        ZoneScope pinned(zone);
        std::time_t before = std::time(nullptr);
        DateTime due = DailyAlarm(TimeSpan(0, 0, 0)).NextDueTime();
        std::time_t after = std::time(nullptr);
        std::tm local{};
        ASSERT_TRUE(localtime_r(&before, &local));
        DateTime expected = At(static_cast<Uint32>(local.tm_year + 1900), static_cast<Uint32>(local.tm_mon + 1),
                               static_cast<Uint32>(local.tm_mday), 0, 0) +
                            TimeSpan(24, 0, 0);
        std::tm localAfter{};
        ASSERT_TRUE(localtime_r(&after, &localAfter));
        if (local.tm_mday == localAfter.tm_mday) { // not straddling midnight
            EXPECT_EQ(due, expected);
        }
    }
}

TEST(AlarmTest, DueTimesAreLocalWallClockTimesAcrossADaylightSavingChange)
{
    ZoneScope pinned("EST5EDT,M3.2.0,M11.1.0");
    // 2024-03-10 02:30 does not exist on the wall clock there; the alarm
    // works on wall-clock values and names it anyway, like every DateTime.
    CheckCases({
        {"spring forward", DailyAlarm(2, 30), At(2024, 3, 10, 1, 0), At(2024, 3, 10, 2, 30)},
        {"fall back", DailyAlarm(1, 30), At(2024, 11, 3, 1, 45), At(2024, 11, 4, 1, 30)},
        {"weekly across it", WeeklyAlarm(Weekday(0), 9, 0), At(2024, 3, 9, 12, 0), At(2024, 3, 10, 9, 0)},
    });
}
