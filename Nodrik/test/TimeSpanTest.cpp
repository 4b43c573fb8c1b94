/*
 * Pins down the text form of a time span, with its signs, fractions and special values, and then
 * its parts, totals, comparisons and arithmetic.
 */
#include "Nodrik/TimeSpan.h"

#include <gtest/gtest.h>

namespace {

using Nodrik::TimeSpan;

TEST(TimeSpanTest, DurationTextForm)
{
    // A fraction appears only when it is not zero, and then with six digits: 1250 ms gives
    // 00:00:01.250000. A minus sign stands once, before the hours.
    const struct {
        TimeSpan span;
        const char* text;
    } cases[] = {
        {TimeSpan(), "00:00:00"},
        {TimeSpan(9, 5, 7), "09:05:07"},
        {TimeSpan(26, 0, 0), "26:00:00"}, // hours are not reduced modulo 24
        {TimeSpan(123, 4, 5), "123:04:05"},
        {TimeSpan::FromMilliseconds(1250), "00:00:01.250000"},
        {TimeSpan::FromMicroseconds(1), "00:00:00.000001"},
        {-TimeSpan(1, 2, 3), "-01:02:03"},
        {TimeSpan::FromMilliseconds(-500), "-00:00:00.500000"},
        {TimeSpan::NotADateTime(), "not-a-date-time"},
        {TimeSpan::PositiveInfinity(), "+infinity"},
        {TimeSpan::NegativeInfinity(), "-infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.span.ToString());
    }
}

TEST(TimeSpanTest, PartsTotalsAndArithmetic)
{
    const TimeSpan span(1, 30, 15, 250000);
    EXPECT_EQ(1, span.Hours());
    EXPECT_EQ(30, span.Minutes());
    EXPECT_EQ(15, span.Seconds());
    EXPECT_EQ(5415250, span.TotalMilliseconds());
    // 3600 + 1800 + 15 seconds make 5415; the quarter second counts in the milliseconds but is
    // dropped here.
    EXPECT_EQ(5415, span.TotalSeconds());
    // Spans compare by their length, however it was split: 61 minutes equal 1 hour and 1 minute.
    EXPECT_EQ(TimeSpan(0, 61, 0), TimeSpan(1, 1, 0));
    EXPECT_EQ(TimeSpan::FromSeconds(90), TimeSpan(0, 1, 30));
    EXPECT_EQ(TimeSpan(3, 0, 0), TimeSpan(1, 0, 0) * 3);
    EXPECT_EQ(TimeSpan(0, 30, 0), TimeSpan(1, 0, 0) / 2);
    EXPECT_LT(TimeSpan::FromMilliseconds(999), TimeSpan::FromSeconds(1));
    EXPECT_TRUE((TimeSpan::PositiveInfinity() + TimeSpan(1, 0, 0)).IsSpecial());
    EXPECT_TRUE((-TimeSpan(0, 0, 1)).IsNegative());
}

} // namespace
