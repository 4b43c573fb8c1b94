#include "Nodrik/DayOfYear.h"
#include "Nodrik/Exception.h"
#include "Nodrik/TimeOfDay.h"
#include "Nodrik/Weekday.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Nodrik::Weekday;
using Nodrik::Lexical::DayOfYear;
using Nodrik::Lexical::TimeOfDay;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(TimeOfDayTest, AcceptsHoursMinutesAndOptionalSeconds)
{
    const struct {
        const char* text;
        Nodrik::Uint32 hour, minute, second;
    } cases[] = {
        {"7:05", 7, 5, 0}, {"07:05", 7, 5, 0}, {"23:59:59", 23, 59, 59}, {"0:00", 0, 0, 0}, {"19:30:01", 19, 30, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(TimeOfDay::Validate(c.text));
        const TimeOfDay time(c.text);
        EXPECT_EQ(c.hour, time.GetHour());
        EXPECT_EQ(c.minute, time.GetMinute());
        EXPECT_EQ(c.second, time.GetSecond());
    }
    const TimeOfDay midnight;
    EXPECT_EQ(0u, midnight.GetHour());
}

TEST(TimeOfDayTest, RefusesOtherTextsWithAReport)
{
    for (const char* text : {"24:00", "07:5", "7", "7:60", "12:00:60", " 7:05", "7:05 ", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TimeOfDay::Validate(text));
        TraceCapture capture;
        try {
            TimeOfDay time{std::string(text)};
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("TimeOfDay", e.GetFunction());
            EXPECT_EQ("Invalid operation", e.GetText());
            EXPECT_EQ("Nodrik/src/Nodrik/Lexical", e.GetFile());
        }
        EXPECT_EQ((std::vector<Message>{{3, "FAIL: TimeOfDay - Invalid time string"},
                                        {2, std::string("  timeString: ") + text}}),
                  capture.Messages());
    }
}

TEST(DayOfYearTest, TextIsCheckedByPatternOnly)
{
    const struct {
        const char* text;
        Nodrik::Uint32 month, day;
    } cases[] = {{"2/30", 2, 30}, {"12-25", 12, 25}, {"01/09", 1, 9}, {"1/31", 1, 31}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(DayOfYear::Validate(c.text));
        const DayOfYear day(c.text);
        EXPECT_EQ(c.month, day.GetMonth());
        EXPECT_EQ(c.day, day.GetDay());
    }
    for (const char* text : {"13/1", "0/5", "2/32", "2.3", "2/3/4", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DayOfYear::Validate(text));
        TraceCapture capture;
        EXPECT_THROW(DayOfYear{std::string(text)}, Nodrik::Exception);
        EXPECT_EQ((std::vector<Message>{{3, "FAIL: DayOfYear - Invalid date string"},
                                        {2, std::string("  dateString: ") + text}}),
                  capture.Messages());
    }
}

TEST(DayOfYearTest, NumbersAreCheckedAgainstTheMonth)
{
    EXPECT_EQ(29u, DayOfYear(2, 29).GetDay());
    EXPECT_EQ(0u, DayOfYear(4, 0).GetDay()); // a day of 0 passes
    EXPECT_EQ(1u, DayOfYear().GetMonth());

    const struct {
        Nodrik::Uint32 month, day;
        const char* reason;
    } cases[] = {{13, 1, "Month is out of range"}, {2, 30, "Day is out of range"}, {4, 31, "Day is out of range"}};
    for (const auto& c : cases) {
        TraceCapture capture;
        try {
            DayOfYear(c.month, c.day);
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("DayOfYear", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ(
            (std::vector<Message>{{3, std::string("FAIL: DayOfYear - ") + c.reason},
                                  {2, "  month: " + std::to_string(c.month) + ", day: " + std::to_string(c.day)}}),
            capture.Messages());
    }
    try {
        DayOfYear(0, 1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ("Month number is out of range 1..12", e.what());
    }
}

TEST(WeekdayTest, LooksNamesUpInAnyCase)
{
    const struct {
        const char* name;
        Nodrik::WeekdayValue value;
    } cases[] = {{"TUESDAY", 2}, {"Tue", 2}, {"sun", 0}, {"Saturday", 6}, {"wEdNeSdAy", 3}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Weekday::IsValidName(c.name));
        EXPECT_EQ(c.value, Weekday(std::string(c.name)).GetValue()) << c.name;
    }
    EXPECT_EQ(5, Weekday(Nodrik::WeekdayValue(5)).as_number());
}

TEST(WeekdayTest, UnknownNameAndValueThrow)
{
    EXPECT_FALSE(Weekday::IsValidName("tues"));
    TraceCapture capture;
    try {
        Weekday day(std::string("tues"));
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Lookup", e.GetFunction());
        EXPECT_EQ("Invalid operation", e.GetText());
    }
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: Lookup - Not a weekday"}, {2, "  string: tues"}}), capture.Messages());

    try {
        Weekday day(Nodrik::WeekdayValue(7));
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ("Weekday is out of range 0..6", e.what());
    }
}

} // namespace
