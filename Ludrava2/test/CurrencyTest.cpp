#include "Qv2/Currency.h"

#include <gtest/gtest.h>

#include "Nodrik/Exception.h"
#include "TestSupport/TraceCapture.h"

using Qv2::Currency;

namespace {

std::vector<std::string> TakeTexts(TestSupport::TraceCapture& trace) {
    std::vector<std::string> texts = trace.Texts();
    trace.Clear();
    return texts;
}

Currency Make(uint32_t type, const char* name, double rate) {
    Currency c;
    c.type = type;
    c.name = name;
    c.rate = rate;
    return c;
}

}  // namespace

TEST(CurrencyTest, IsAboutConvertsThroughTheRatesWithoutRoundingDown) {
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

TEST(CurrencyTest, FindAndIsCurrency) {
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

TEST(CurrencyTest, DetailLookups) {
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
