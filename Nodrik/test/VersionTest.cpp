/*
 * Checks how a version of two to four dotted numbers is parsed, printed, packed into 64 bits and
 * compared. Bad text shows up in three ways: as a nonzero code from DoTryParse, as false from
 * TryParse, and as a report plus an exception from the constructor. Components are limited to
 * 65535, so four of them fit side by side in the packed value.
 */
#include "Nodrik/Version.h"
#include "Nodrik/Exception.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nodrik::Lexical::Version;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(VersionTest, ParsesTwoToFourComponents)
{
    // Empty components are skipped rather than read as zero, so "1..2" is 1.2 and ".3.4." is 3.4.
    // Components not given at the end become zero.
    const struct {
        const char* text;
        const char* full;
    } cases[] = {{"1.2", "1.2.0.0"},
                 {"1..2", "1.2.0.0"},
                 {"1.2.3.4", "1.2.3.4"},
                 {".3.4.", "3.4.0.0"},
                 {"65535.0.1", "65535.0.1.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.full, Version(c.text).ToString()) << c.text;
    }
}

TEST(VersionTest, TryParseResults)
{
    // 0 is success, 1 means fewer than two components, and 2 means a stray character or more than
    // four components. "..." gives 1 because its components are all empty.
    const struct {
        const char* text;
        int result;
    } cases[] = {{"1.2", 0}, {"1", 1}, {"", 1}, {"...", 1}, {"1.x", 2}, {"1.2 ", 2}, {"1.2.3.4.5", 2}};
    for (const auto& c : cases) {
        Version version(9, 9, 9, 9);
        EXPECT_EQ(c.result, version.DoTryParse(c.text)) << c.text;
        // The nines are a marker: a failed TryParse must leave the old value in place.
        Version kept(9, 9, 9, 9);
        EXPECT_EQ(c.result == 0, kept.TryParse(c.text)) << c.text;
        if (c.result != 0) {
            EXPECT_EQ(Version(9, 9, 9, 9), kept) << c.text;
        }
    }
}

TEST(VersionTest, BadTextReportsAndThrows)
{
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {{"1", "Version string should have at least 2 components"}, {"1.x", "Invalid version string"}};
    for (const auto& c : cases) {
        TraceCapture capture;
        try {
            Version version{std::string(c.text)};
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("Nodrik/src/Nodrik/Lexical", e.GetFile());
            EXPECT_EQ("Version", e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ((std::vector<Message>{{3, std::string("FAIL: Version - ") + c.reason},
                                        {2, std::string("  inputString: ") + c.text}}),
                  capture.Messages());
    }
}

TEST(VersionTest, TooLargeComponentIsClampedWithAWarning)
{
    TraceCapture capture;
    EXPECT_EQ("1.65535.0.0", Version("1.70000").ToString());
    // 70000 is over 65535. The component is counted from zero, so 1 names the second one.
    EXPECT_EQ((std::vector<Message>{{3, "WARNING: DoTryParse - Version component is too large"},
                                    {2, "  inputString: 1.70000, component: 1"}}),
              capture.Messages());

    // Far past 32 bits it still clamps instead of wrapping to a small number.
    EXPECT_EQ("65535.2.0.0", Version("4294967296.2").ToString());
}

TEST(VersionTest, TextForms)
{
    const Version version(2, 0, 5, 0);
    EXPECT_EQ("", version.PartialToString(0));
    EXPECT_EQ("2", version.PartialToString(1));
    EXPECT_EQ("2.0", version.PartialToString(2));
    EXPECT_EQ("2.0.5", version.PartialToString(3));
    EXPECT_EQ("2.0.5.0", version.PartialToString(4));

    // Revision 0 adds nothing, 1 to 26 become the letters a to z, and from 27 on there is no
    // letter left, so the number is printed.
    const struct {
        Nodrik::Uint16 revision;
        const char* text;
    } cases[] = {{0, "2.0.5"}, {1, "2.0.5a"}, {26, "2.0.5z"}, {27, "2.0.5.27"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Version(2, 0, 5, c.revision).ToStringWithAlphabetRevision());
    }

    // An unknown code such as %x is copied through unchanged.
    EXPECT_EQ("v3.4-%x", Version(3, 4, 5, 6).Format("v%M.%m-%x"));
    EXPECT_EQ("5/6", Version(3, 4, 5, 6).Format("%b/%r"));
}

TEST(VersionTest, PackedValueComparesComponentsInOrder)
{
    const Version version(1, 2, 3, 4);
    // The major number takes the top 16 bits and the revision the lowest 16, so comparing packed
    // values compares the major number first.
    EXPECT_EQ(0x0001000200030004ull, version.ToUint64());
    EXPECT_EQ(0u, version.PartialToUint64(0));
    EXPECT_EQ(0x0001000000000000ull, version.PartialToUint64(1));
    EXPECT_EQ(0x0001000200030000ull, version.PartialToUint64(3));
    EXPECT_EQ(version.ToUint64(), version.PartialToUint64(4));
    // Fields beyond the count are zeroed, so two versions that share 1.2 are equal at two fields
    // whatever follows.
    EXPECT_EQ(Version(1, 2, 9, 9).PartialToUint64(2), version.PartialToUint64(2));
    // Components compare as numbers; compared as text, "1.10" would sort before "1.9".
    EXPECT_LT(Version(1, 9, 0, 0), Version(1, 10, 0, 0));
    EXPECT_EQ(1, version.Major());
    EXPECT_EQ(4, version.Revision());
}

TEST(VersionTest, FieldCountOverFourReportsAndThrows)
{
    // The name selects the call below and is also the function name expected in the exception and
    // the report.
    for (const char* function : {"PartialToString", "PartialToUint64"}) {
        TraceCapture capture;
        try {
            if (std::string(function) == "PartialToString") {
                Version().PartialToString(5);
            } else {
                Version().PartialToUint64(5);
            }
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(function, e.GetFunction());
            EXPECT_EQ("Invalid argument", e.GetText());
        }
        EXPECT_EQ((std::vector<Message>{{3, std::string("FAIL: ") + function + " - Invalid field count"}}),
                  capture.Messages());
    }
}

} // namespace
