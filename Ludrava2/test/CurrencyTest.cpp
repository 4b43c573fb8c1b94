#include "Qv2/Currency.h"

#include <gtest/gtest.h>

#include <limits>

#include "Nodrik/Exception.h"
#include "TestSupport/TraceCapture.h"

using Qv2::Currency;

namespace {

std::vector<std::string> TakeTexts(TestSupport::TraceCapture& trace)
{
    std::vector<std::string> texts = trace.Texts();
    trace.Clear();
    return texts;
}

Currency Make(uint32_t type, const char* name, double rate)
{
    Currency c;
    c.type = type;
    c.name = name;
    c.rate = rate;
    return c;
}

} // namespace

TEST(CurrencyTest, IsAboutConvertsThroughTheRatesWithoutRoundingDown)
{
    EXPECT_EQ(10, Make(1, "a", 1.0).IsAbout(Make(2, "b", 0.3), 3));
    EXPECT_EQ(1, Make(1, "a", 0.5).IsAbout(Make(2, "b", 1.0), 3));
    try {
        Make(1, "a", 1.0).IsAbout(Make(2, "b", 0.0), 3);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Ludrava2/Common/Currency", e.GetFile());
        EXPECT_EQ("IsAbout", e.GetFunction());
        EXPECT_EQ("Check failed \"target.rate > 0.0f\"", e.GetText());
    }
}

TEST(CurrencyTest, FindAndIsCurrency)
{
    std::vector<Currency> list = {Make(1, "00020001", 1.0), Make(6, "00060004", 2.0)};
    int index = -1;
    EXPECT_EQ("00060004", Currency::Find(list, static_cast<Qv2::CurrencyType>(6), index).name);
    EXPECT_EQ(1, index);
    EXPECT_TRUE(Currency::IsCurrency(list, "00020001"));
    EXPECT_FALSE(Currency::IsCurrency(list, "00020002"));

    TestSupport::TraceCapture trace;
    try {
        Currency::Find(list, Qv2::CURRENCY_TYPE_DIAMOND);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("Invalid argument", e.GetText());
    }
    EXPECT_EQ((std::vector<std::string>{"FAIL: Find - CurrencyType does not exist", "  CurrencyType: 2"}),
              TakeTexts(trace));
}

TEST(CurrencyTest, DetailLookups)
{
    std::vector<Qv2::CurrencyDetail> details(2);
    details[0].type = 1;
    details[0].name = "00020001";
    details[1].type = 9;
    details[1].name = "00060007";
    EXPECT_EQ(&details[1], Qv2::CurrencyDetail::Find(details, static_cast<Qv2::CurrencyType>(9)));
    EXPECT_EQ(nullptr, Qv2::CurrencyDetail::Find(details, Qv2::CURRENCY_TYPE_DIAMOND));
    EXPECT_EQ(9u, Qv2::CurrencyDetail::GetCurrencyType(details, "00060007"));
    EXPECT_EQ(0u, Qv2::CurrencyDetail::GetCurrencyType(details, "nope"));
    EXPECT_TRUE(Qv2::CurrencyDetail::IsCurrency(details, "00020001"));
}

TEST(CurrencyTest, IsAboutIsDefinedForEveryRateTheServerMaySend)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int maxInt = std::numeric_limits<int>::max();
    const int minInt = std::numeric_limits<int>::min();
    struct Case {
        double rate, targetRate;
        int amount;
        int expected;
    };
    const Case cases[] = {
        {0.0, 1.0, 5, 0},
        {-2.0, 1.0, 5, -9}, // -10 + 0.000001 truncates toward zero
        {1e300, 1.0, 5, maxInt},
        {-1e300, 1.0, 5, minInt},
        {1e300, 1e-300, 1, maxInt},
        {1.0, 1e-300, -1, minInt},
        {inf, 1.0, 1, maxInt},
        {inf, 1.0, -1, minInt},
        {inf, 1.0, 0, 0}, // 0 * inf is NaN
        {nan, 1.0, 7, 0},
        {1.0, inf, 7, 0},
        {inf, inf, 7, 0},
        {1.0, 1.0, maxInt, maxInt},
        {1.0, 1.0, minInt, minInt + 1}, // the small addition, truncated toward zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Make(1, "a", c.rate).IsAbout(Make(2, "b", c.targetRate), c.amount))
            << c.rate << " / " << c.targetRate << " x " << c.amount;
    }
    for (double badTarget : {0.0, -1.0, -inf, nan}) {
        EXPECT_THROW(Make(1, "a", 1.0).IsAbout(Make(2, "b", badTarget), 3), Nodrik::Exception) << badTarget;
    }
}

TEST(CurrencyTest, SaturatedConversionEdges)
{
    EXPECT_EQ(std::numeric_limits<int>::max(), Qv2::ToIntSaturated(2147483647.9));
    EXPECT_EQ(std::numeric_limits<int>::max(), Qv2::ToIntSaturated(2147483648.0));
    EXPECT_EQ(std::numeric_limits<int>::min(), Qv2::ToIntSaturated(-2147483648.9));
    EXPECT_EQ(std::numeric_limits<int>::min(), Qv2::ToIntSaturated(-2147483649.0));
    EXPECT_EQ(-3, Qv2::ToIntSaturated(-3.7));
    EXPECT_EQ(0, Qv2::ToIntSaturated(std::numeric_limits<double>::quiet_NaN()));
}
