#include "Qv2/PrizeCode.h"

#include <gtest/gtest.h>

#include "Nodrik/Exception.h"

using Qv2::PrizeCode;

TEST(PrizeCodeTest, ParsesKindsAndIds)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t kind, itemId, webPrizeId;
    };
    const Case cases[] = {
        {"00020001", true, 2, 0, 0},   {"00020002", true, 6, 0, 0},  {"00020003", true, 7, 0, 0},
        {"00020004", true, 8, 0, 0},   {"00020006", true, 11, 0, 0}, {"00020005", true, 0, 0, 0},
        {"0101001A", true, 1, 26, 0},  {"00030001", true, 3, 0, 0},  {"00040001", true, 10, 0, 0},
        {"00040010", true, 4, 0, 16},  {"00050009", true, 5, 0, 0},  {"00060003", true, 9, 0, 0},
        {"ABCD1234", true, 0, 0, 0},   {"0002000G", false, 0, 0, 0}, {"0002001", false, 0, 0, 0},
        {"000200011", false, 0, 0, 0}, {" 0020001", false, 0, 0, 0}, {"+0020001", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PrizeCode code;
        EXPECT_EQ(c.ok, code.TryParse(c.text)) << c.text;
        EXPECT_EQ(c.kind, code.GetKind()) << c.text;
        EXPECT_EQ(c.itemId, code.GetVitemId()) << c.text;
        EXPECT_EQ(c.webPrizeId, code.GetWebPrizeId()) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.text, code.ToString());
        }
    }
    PrizeCode cash("00040001");
    EXPECT_TRUE(cash.IsCash());
    EXPECT_TRUE(cash.IsWebPrize());
    EXPECT_TRUE(PrizeCode("00020001").IsMoney());
    EXPECT_EQ("00000000", PrizeCode().ToString());
}

TEST(PrizeCodeTest, NamedCodes)
{
    EXPECT_EQ("00020001", PrizeCode::Icoin().ToString());
    EXPECT_EQ("00020002", PrizeCode::Diamand().ToString());
    EXPECT_EQ("00030001", PrizeCode::Gold().ToString());
    EXPECT_EQ("00050001", PrizeCode::ScratchCard().ToString());
    EXPECT_EQ("0101012C", PrizeCode::Vitem(300).ToString());
    EXPECT_EQ("0004000A", Qv2::WebPrize(10).ToString());
    EXPECT_EQ("00060003", PrizeCode::CurrencyCode(static_cast<Qv2::CurrencyType>(5)).ToString());
    EXPECT_EQ("00020002", PrizeCode::CurrencyCode(Qv2::CURRENCY_TYPE_DIAMOND).ToString());
    EXPECT_EQ("00020001", PrizeCode::CurrencyCode(Qv2::CURRENCY_TYPE_MONEY).ToString());
}

TEST(PrizeCodeTest, NumberIsTheDecimalSuffix)
{
    EXPECT_EQ(1234u, PrizeCode("00051234").GetNumber());
    EXPECT_THROW(PrizeCode("0005123A").GetNumber(), std::exception);
}
