#include "Nodrik/Exception.h"
#include "Nodrik/IpAddressFilter.h"
#include "Nodrik/IpAddressRange.h"
#include "Nodrik/MacAddress.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nodrik::Lexical::IpAddressFilter;
using Nodrik::Lexical::IpAddressRange;
using Nodrik::Lexical::MacAddress;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;
typedef std::vector<std::string> Texts;

TEST(IpAddressRangeTest, ExpandsTheLastPlace)
{
    const struct {
        const char* pattern;
        const char* start;
        const char* end;
        Texts first; // the first addresses listed
        std::size_t count;
    } cases[] = {
        {"10.0.0.5-7", "10.0.0.5", "10.0.0.7", {"10.0.0.5", "10.0.0.6", "10.0.0.7"}, 3},
        {"10.20.1.10-20", "10.20.1.10", "10.20.1.20", {"10.20.1.10", "10.20.1.11"}, 11},
        {"10.0.0.*", "10.0.0.0", "10.0.0.255", {"10.0.0.0", "10.0.0.1"}, 256},
        // Places before the last widen the range but not the list.
        {"10.0.*.*", "10.0.0.0", "10.0.255.255", {"10.0.0.0", "10.0.0.1"}, 256},
        {"10.0.3-4.1-2", "10.0.3.1", "10.0.4.2", {"10.0.3.1", "10.0.3.2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const IpAddressRange range(c.pattern);
        EXPECT_EQ(c.start, range.GetStart().ToString());
        EXPECT_EQ(c.end, range.GetEnd().ToString());
        Texts all;
        range.GetAllIpAddress(all);
        ASSERT_EQ(c.count, all.size());
        EXPECT_EQ(c.first, Texts(all.begin(), all.begin() + static_cast<long>(c.first.size())));
    }
}

TEST(IpAddressRangeTest, PatternWithoutWildcardsIsKeptAsItStands)
{
    IpAddressRange range;
    EXPECT_TRUE(range.TryParse("10.0.0.300"));
    Texts all;
    range.GetAllIpAddress(all);
    EXPECT_EQ((Texts{"10.0.0.300"}), all);
    EXPECT_EQ("0.0.0.0", range.GetStart().ToString());
    EXPECT_EQ("0.0.0.0", range.GetEnd().ToString());
}

TEST(IpAddressRangeTest, RefusesMisplacedOrMalformedPlaces)
{
    for (const char* pattern : {"10.*.0.1", "10.0.0.7-5", "10.0.0", "10.0.0.1-300", "10.0.0.1-2-3", "10.0.0.x-2",
                                "*.0.0.1", "10.0.*.1", "10.0.0.1-", "10.0.0.*.*"}) {
        SCOPED_TRACE(pattern);
        IpAddressRange range;
        EXPECT_FALSE(range.TryParse(pattern));
        Texts all;
        range.GetAllIpAddress(all);
        EXPECT_TRUE(all.empty());

        TraceCapture capture;
        try {
            IpAddressRange thrown{std::string(pattern)};
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("IpAddressRange", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ((std::vector<Message>{{3, "FAIL: IpAddressRange - Invalid pattern format"},
                                        {2, std::string("  pattern: ") + pattern}}),
                  capture.Messages());
    }
}

TEST(IpAddressFilterTest, MatchesAnyOfItsPatterns)
{
    const IpAddressFilter filter("10.0.0.1, 10.0.1.*;192.168.*.1");
    const struct {
        const char* address;
        bool matches;
    } cases[] = {{"10.0.1.9", true}, {"10.0.0.1", true},    {"192.168.77.1", true},  {"10.0.2.9", false},
                 {"10.0.1", false},  {"10.0.1.9.1", false}, {"192.168.77.2", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.matches, filter.Matches(c.address)) << c.address;
    }
    EXPECT_TRUE(filter.Matches(Nodrik::IpEndpoint(Nodrik::IpAddress("10.0.1.200"), 80)));

    const IpAddressFilter any("*");
    EXPECT_TRUE(any.Matches("anything at all"));
    EXPECT_FALSE(IpAddressFilter("").Matches("10.0.0.1"));
}

TEST(IpAddressFilterTest, ComparesTokenByToken)
{
    const IpAddressFilter filter("unused");
    EXPECT_TRUE(filter.DoMatch("10.20.10.1", "10.20.*.*"));
    EXPECT_FALSE(filter.DoMatch("10.20.10", "10.20.*.*"));
    EXPECT_FALSE(filter.DoMatch("30.10.20.1", "10.20.*.*"));
    EXPECT_TRUE(filter.DoMatch("fe80:1:2", "fe80:*:2"));
    EXPECT_TRUE(filter.DoMatch(" 10.20.1.1 ", "10.20.1.1")); // white space is dropped
    EXPECT_FALSE(filter.DoMatch("10.20.1.1", "10.2.1.1"));
}

TEST(MacAddressTest, SplitsSixHexadecimalPairs)
{
    const MacAddress mac("01-02-03-04-05-06");
    EXPECT_EQ(0x060504030201ull, mac.ToUint64());
    EXPECT_EQ(1u, mac.ToUint64() & 0xFF);
    EXPECT_EQ(6u, (mac.ToUint64() >> 40) & 0xFF);
    EXPECT_EQ("01-02-03-04-05-06", mac.ToString());
    EXPECT_EQ(0xFFEEDDCCBBAAull, MacAddress("aa:BB:cc:DD:ee:FF").ToUint64());
    EXPECT_EQ(0x0F000000000Aull, MacAddress("a:0:0-0:0:f").ToUint64());
    EXPECT_EQ(0u, MacAddress().ToUint64());

    unsigned int parts[6] = {};
    EXPECT_TRUE(MacAddress::Split("00:1b:2C:3d:4E:5f", parts));
    EXPECT_EQ(0x1bu, parts[1]);
    EXPECT_EQ(0x5fu, parts[5]);
}

TEST(MacAddressTest, RefusesOtherTexts)
{
    for (const char* text : {"01-02-03-04-05", "01-02-03-04-05-06-07", "001-02-03-04-05-06", "01.02.03.04.05.06",
                             "0g-02-03-04-05-06", " 01-02-03-04-05-06", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(MacAddress::Validate(text));
        TraceCapture capture;
        try {
            MacAddress mac{std::string(text)};
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("MacAddress", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ(
            (std::vector<Message>{{3, "FAIL: MacAddress - Invalid address"}, {2, std::string("  address: ") + text}}),
            capture.Messages());
    }
}

} // namespace
