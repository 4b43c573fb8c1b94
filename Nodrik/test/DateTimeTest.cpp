#include "TestSupport/ZoneScope.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/conversion.hpp>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "Nodrik/DateTime.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/MonthTable.h"
#include "TestSupport/TraceCapture.h"

namespace {

using Nodrik::DateTime;
using Nodrik::TimeSpan;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;
typedef std::vector<Nodrik::Uint8> Bytes;

DateTime Read(const Bytes& bytes)
{
    Nodrik::MemoryReader reader(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    DateTime value = DateTime::MinValue();
    reader.ReadObject(value);
    return value;
}

std::string OutOfRangeText(const Bytes& bytes)
{
    try {
        Read(bytes);
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no exception";
}

TEST(DateTimeTest, ReadsTheSevenByteWireForm)
{
    EXPECT_EQ("2024-02-29 23:59:59", Read({0xE8, 0x07, 0x02, 0x1D, 0x17, 0x3B, 0x3B}).ToString());
    // Hour, minute and second are added unchecked: 24:00 is the next midnight.
    EXPECT_EQ("2024-03-01 00:00:00", Read({0xE8, 0x07, 0x02, 0x1D, 0x18, 0x00, 0x00}).ToString());
    EXPECT_EQ("1400-01-01 00:00:00", Read({0x78, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00}).ToString());
}

TEST(DateTimeTest, WireFormDateChecksUseTheirOwnTexts)
{
    const struct {
        Bytes bytes;
        const char* text;
    } cases[] = {
        {{0xE7, 0x07, 0x02, 0x1D, 0, 0, 0}, "Day of month is not valid for year"},      // 2023-02-29
        {{0x6C, 0x07, 0x02, 0x1D, 0, 0, 0}, "Day of month is not valid for year"},      // 1900-02-29
        {{0xD0, 0x07, 0x02, 0x1D, 0, 0, 0}, ""},                                        // 2000-02-29 is fine
        {{0x77, 0x05, 0x01, 0x01, 0, 0, 0}, "Year is out of valid range: 1400..10000"}, // 1399
        {{0x11, 0x27, 0x01, 0x01, 0, 0, 0}, "Year is out of valid range: 1400..10000"}, // 10001
        {{0xE8, 0x07, 0x0D, 0x01, 0, 0, 0}, "Month number is out of range 1..12"},
        {{0xE8, 0x07, 0x00, 0x01, 0, 0, 0}, "Month number is out of range 1..12"},
        {{0xE8, 0x07, 0x01, 0x20, 0, 0, 0}, "Day of month value is out of range 1..31"},
        {{0xE8, 0x07, 0x04, 0x1F, 0, 0, 0}, "Day of month is not valid for year"}, // April 31
    };
    for (const auto& c : cases) {
        if (*c.text == '\0') {
            EXPECT_EQ("2000-02-29 00:00:00", Read(c.bytes).ToString());
        } else {
            EXPECT_EQ(c.text, OutOfRangeText(c.bytes));
        }
    }
}

TEST(DateTimeTest, ShortWireFormThrowsTheReaderCheckAndKeepsTheValue)
{
    const Bytes bytes = {0xE8, 0x07, 0x02, 0x1D, 0x17, 0x3B};
    Nodrik::MemoryReader reader(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    DateTime value = DateTime::FromDate(2000, 1, 1);
    try {
        reader.ReadObject(value);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Check failed \"m_end >= m_current + sizeof( Uint8 )\"", e.GetText());
    }
    EXPECT_EQ(DateTime::FromDate(2000, 1, 1), value);
}

TEST(DateTimeTest, YearTenThousandIsAcceptedFromParts)
{
    const DateTime value = Read({0x10, 0x27, 0x03, 0x01, 0, 0, 0}); // 10000-03-01
    EXPECT_GT(value, DateTime::MaxValue());
    EXPECT_EQ(TimeSpan(24 * 60, 0, 0) + TimeSpan(0, 0, 0, 1),
              value - DateTime::MaxValue()); // 31 + 29 days (a leap year) and 1 µs
    EXPECT_EQ("10000-03-01 00:00:00", value.ToString());
    Bytes bytes(7);
    Nodrik::MemoryWriter writer(bytes.data(), 7);
    (value + TimeSpan(23, 59, 59)).WriteToStream(writer);
    EXPECT_EQ((Bytes{0x10, 0x27, 0x03, 0x01, 0x17, 0x3B, 0x3B}), bytes);
}

// Arithmetic can leave the range a date is built in; the texts then throw
// the same year-range error as a special value.
TEST(DateTimeTest, DatesOutsideTheYearRangeHaveNoText)
{
    const DateTime outside[] = {DateTime::MinValue() - TimeSpan(24, 0, 0),
                                DateTime::FromDate(10000, 12, 31) + TimeSpan(24, 0, 0)};
    for (const DateTime& value : outside) {
        try {
            value.ToDateString();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ("Year is out of valid range: 1400..10000", e.what());
        }
    }
    EXPECT_EQ("10000-12-31", DateTime::FromDate(10000, 12, 31).ToDateString());
}

TEST(DateTimeTest, WritesTheWireFormBack)
{
    Bytes bytes(7);
    Nodrik::MemoryWriter writer(bytes.data(), 7);
    (DateTime::FromDate(2024, 2, 29) + TimeSpan(23, 59, 59, 500000)).WriteToStream(writer);
    EXPECT_EQ((Bytes{0xE8, 0x07, 0x02, 0x1D, 0x17, 0x3B, 0x3B}), bytes); // no fractions on the wire
}

TEST(DateTimeTest, TextForms)
{
    const DateTime value = DateTime::FromDate(2024, 3, 7) + TimeSpan(9, 5, 0);
    EXPECT_EQ("2024-03-07", value.ToDateString());
    EXPECT_EQ("2024-03-07 09:05:00", value.ToString());
    EXPECT_EQ("2024-03-07 09:05:00.250000", (value + TimeSpan::FromMilliseconds(250)).ToString());
    EXPECT_EQ("2024-03-07 09:05", value.ToStringWithoutSecond());
    EXPECT_EQ("1400-01-01 00:00:00", DateTime::MinValue().ToString());
    EXPECT_EQ("9999-12-31 23:59:59.999999", DateTime::MaxValue().ToString());
    EXPECT_EQ("07/03/2024 09h05 000000", value.Format("%d/%m/%Y %Hh%M %f"));
    EXPECT_EQ("2024", value.Format("%Y"));
}

TEST(DateTimeTest, SpecialValuesHaveNoDateText)
{
    for (const DateTime& special : {DateTime(), DateTime::PositiveInfinity(), DateTime::NegativeInfinity()}) {
        try {
            special.ToDateString();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ("Year is out of valid range: 1400..10000", e.what());
        }
        EXPECT_THROW(special.ToString(), std::out_of_range);
        EXPECT_THROW(special.ToStringWithoutSecond(), std::out_of_range);
    }
    EXPECT_TRUE(DateTime().IsNotADateTime());
    EXPECT_LT(DateTime::NegativeInfinity(), DateTime::MinValue());
    EXPECT_GT(DateTime::PositiveInfinity(), DateTime::MaxValue());
}

TEST(DateTimeTest, ArithmeticWithSpans)
{
    const DateTime start = DateTime::FromDate(2023, 12, 31) + TimeSpan(23, 0, 0);
    const DateTime later = start + TimeSpan(2, 30, 0);
    EXPECT_EQ("2024-01-01 01:30:00", later.ToString());
    EXPECT_EQ(TimeSpan(2, 30, 0), later - start);
    EXPECT_EQ(start, later - TimeSpan(2, 30, 0));
    EXPECT_EQ(TimeSpan(-2, -30, 0), start - later);
}

TEST(DateTimeTest, FromDateChecksTheDate)
{
    EXPECT_EQ("2024-02-29 00:00:00", DateTime::FromDate(2024, 2, 29).ToString());
    EXPECT_THROW(DateTime::FromDate(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime::FromDate(1399, 12, 31), std::out_of_range);
}

TEST(DateTimeTest, TryParseAcceptsDateAndTime)
{
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"2024-03-07 10:20:30", "2024-03-07 10:20:30"},
        {"2024/3/7 10:20:30", "2024-03-07 10:20:30"},
        {"2024-Mar-07 10:20", "2024-03-07 10:20:00"},
        {"2024-march-07 10:20", "2024-03-07 10:20:00"},
        {"2024.03.07 10:75", "2024-03-07 11:15:00"},
        {"2024-03-07 -1:30", "2024-03-06 22:30:00"},
        {"2024-03-07 10:20:30.1234567", "2024-03-07 10:20:30.123456"},
        {"2024-03-07 10:20:30.25", "2024-03-07 10:20:30.250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime value;
        EXPECT_TRUE(value.TryParse(c.text));
        EXPECT_EQ(c.value, value.ToString());
    }
}

TEST(DateTimeTest, TryParseFailureReportsAndKeepsTheValue)
{
    for (const char* text : {"2024-03-07", "yesterday", "2024-13-01 10:00", "2023-02-29 10:00", "2024-03-07 1x:00",
                             "2024-Foo-07 10:00", "2024-+3-07 10:00", "2024-03-\xB7\xB7 10:00", "99999999-03-07 10:00",
                             "2024-Septembers-07 10:00", "Mar-2024-07 10:00", "2024-03-07 10:0000000000000001",
                             "2024-03-07 10:\xD9"
                             "5",
                             "2024-03-07 00:&mar"}) {
        SCOPED_TRACE(text);
        TraceCapture capture;
        DateTime value = DateTime::FromDate(2001, 2, 3);
        EXPECT_FALSE(value.TryParse(text));
        EXPECT_EQ(DateTime::FromDate(2001, 2, 3), value);
        EXPECT_EQ((std::vector<Message>{{3, "FAIL: TryParse - time_from_string() throws"},
                                        {2, std::string("  input: ") + text}}),
                  capture.Messages());
    }
}

TEST(DateTimeTest, FromMacroReadsBuildDateTexts)
{
    EXPECT_EQ("2024-03-07 10:20:30", DateTime::FromMacro("Mar  7 2024", "10:20:30").ToString());
    EXPECT_EQ("2024-03-17 10:20:30", DateTime::FromMacro("built mar 17 2024!", "10:20:30").ToString());
    EXPECT_EQ("2024-12-01 00:00:05", DateTime::FromMacro("DEC 1 2024", "0:0:5").ToString());
}

TEST(DateTimeTest, FromMacroFailuresReportAndThrow)
{
    const struct {
        const char* date;
        const char* reason;
    } cases[] = {
        {"March", "Parse date string failed: regex not matched"},
        {"7 Mar 2024", "Parse date string failed: regex not matched"},
        {"Abc  7 2024", "Parse date string failed: month is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        TraceCapture capture;
        try {
            DateTime::FromMacro(c.date, "10:20:30");
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("FromMacro", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
            EXPECT_EQ("Nodrik/src/Nodrik/Lexical", e.GetFile());
        }
        EXPECT_EQ((std::vector<Message>{{3, std::string("FAIL: FromMacro - ") + c.reason},
                                        {2, std::string("  inputDate: ") + c.date}}),
                  capture.Messages());
    }
    EXPECT_THROW(DateTime::FromMacro("Feb 30 2024", "10:00:00"), std::out_of_range);
}

TEST(MonthTableTest, FindsShortMonthNamesInAnyCase)
{
    const Nodrik::Lexical::MonthTable table;
    const char* names[] = {"Jan", "feb", "MAR", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "dEC"};
    for (Nodrik::Uint32 m = 1; m <= 12; ++m) {
        Nodrik::Uint32 month = 0;
        EXPECT_TRUE(table.Find(names[m - 1], month)) << names[m - 1];
        EXPECT_EQ(m, month);
    }
    Nodrik::Uint32 untouched = 77;
    EXPECT_FALSE(table.Find("March", untouched));
    EXPECT_EQ(77u, untouched);
}

// Pins the zone so that local time is a known offset from UTC.
class LocalTimeTest : public ::testing::Test {
protected:
    TestSupport::ZoneScope m_zone{"XST-8"}; // 8 hours east of UTC, no daylight saving
};

TEST_F(LocalTimeTest, NowIsLocalWallClockTime)
{
    const boost::posix_time::ptime utcBefore = boost::posix_time::from_time_t(std::time(nullptr));
    const DateTime now = DateTime::Now();
    const boost::posix_time::ptime utcAfter = boost::posix_time::from_time_t(std::time(nullptr) + 1);
    const TimeSpan eightHours(8, 0, 0);
    EXPECT_GE(now, DateTime(utcBefore) + eightHours);
    EXPECT_LE(now, DateTime(utcAfter) + eightHours);
}

} // namespace
