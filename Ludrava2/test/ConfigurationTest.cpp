/*
 * Exercises the registry of named configuration sections, which the whole process shares.
 * Constructing a ConfigSection registers it, and GetSection finds it again by name, without regard
 * to case; handles to one section share its values. A test that changes a library default must
 * therefore put it back, or later tests see the change. Failed lookups leave trace lines from the
 * inside out, and these are compared as a whole sequence.
 */
#include "Common/Configuration.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include "Nodrik/Exception.h"
#include "TestSupport/TraceCapture.h"

using Qv2::ConfigSection;
using Qv2::ConfigTuple;
using Qv2::Configuration;

namespace {

// Clears the trace as it reads, so the next comparison sees just the lines of its own step.
std::vector<std::string> TakeTexts(TestSupport::TraceCapture& trace)
{
    std::vector<std::string> texts = trace.Texts();
    trace.Clear();
    return texts;
}

// Sections of this test, registered during static construction as the library's own are.
const ConfigTuple kTestTuples[] = {
    {Qv2::CONFIG_TUPLE_BOOL, "Flag", 1},
    {Qv2::CONFIG_TUPLE_UINT, "Count", 0x1FFFFFFFFull}, // only the low 32 bits count
    {1, "Undefined", 0},
};
// The row count is given by hand and has to follow the array.
const ConfigSection s_testSection("ConfigurationTest", kTestTuples, 3);

// Catches Nodrik exceptions and nothing else: a boost::bad_get goes straight through, which is why
// the tests for a wrong kind use EXPECT_THROW.
template <typename F>
std::string ThrownText(F f)
{
    try {
        f();
    } catch (const Nodrik::Exception& e) {
        return e.GetText();
    }
    return "(nothing thrown)";
}

} // namespace

TEST(ConfigurationTest, LibraryDefaultsAreRegisteredAtStartUp)
{
    struct Case {
        const char* section;
        const char* value;
        uint32_t expected;
    };
    // Some names are spelled in another case on purpose, such as "numsocketbuffers" and
    // "userclient": the lookup must find them all the same.
    const Case uints[] = {
        {"BaseTransceiver", "ConnectTimeout", 10000},    {"BaseTransceiver", "numsocketbuffers", 30},
        {"BaseTransceiver", "NumReceivePackets", 1},     {"QvLoginTransceiver", "NumSocketBuffers", 2},
        {"QvLoginTransceiver", "ConnectTimeout", 10000}, {"LoginTransceiver", "BaseId", 0xFFFFFFFF},
        {"LoginTransceiver", "NumSocketBuffers", 2},     {"LoginTransceiver", "ConnectTimeout", 10000},
        {"userclient", "SocketPollingInterval", 20},
    };
    for (const Case& c : uints) {
        EXPECT_EQ(c.expected, Configuration::GetSection(c.section).GetUintValue(c.value))
            << c.section << "/" << c.value;
    }
    const std::pair<const char*, const char*> bools[] = {
        {"BaseTransceiver", "DisabledFlowControl"},
        {"UserClient", "DisableKeepAlive"},
        {"UserClient", "QuietDisconnectTrace"},
        {"UserClientManager", "EnableGameClientCmdFileLog"},
    };
    for (const auto& b : bools) EXPECT_FALSE(Configuration::GetSection(b.first).GetBoolValue(b.second)) << b.second;
}

TEST(ConfigurationTest, TupleTypesGiveKindAndDefinedness)
{
    EXPECT_TRUE(s_testSection.GetBoolValue("flag"));
    EXPECT_EQ(0xFFFFFFFFu, s_testSection.GetUintValue("COUNT"));
    EXPECT_EQ("ConfigurationTest", s_testSection.GetName());

    TestSupport::TraceCapture trace;
    // The row is there but holds no value. The inner lookup traces the value name alone, then the
    // getter adds the section, hence two pairs of lines.
    EXPECT_EQ("Invalid operation", ThrownText([] { s_testSection.GetBoolValue("Undefined"); }));
    EXPECT_EQ(
        (std::vector<std::string>{"FAIL: GetValue - Value not defined yet", "  valueName: Undefined",
                                  "FAIL: GetBoolValue", "  sectionName: ConfigurationTest, valueName: Undefined"}),
        TakeTexts(trace));
}

TEST(ConfigurationTest, GetterOfAnotherKindFailsWithSectionAndValueNamed)
{
    TestSupport::TraceCapture trace;
    ConfigSection section = Configuration::GetSection("BaseTransceiver");
    // The value is found here and only its kind is wrong, so the getter's own pair of lines is all
    // that is traced.
    EXPECT_THROW(section.GetBoolValue("ConnectTimeout"), boost::bad_get);
    EXPECT_EQ(
        (std::vector<std::string>{"FAIL: GetBoolValue", "  sectionName: BaseTransceiver, valueName: ConnectTimeout"}),
        TakeTexts(trace));
}

TEST(ConfigurationTest, SetterMayChangeTheKindButNeedsAnExistingValue)
{
    const ConfigTuple tuples[] = {{Qv2::CONFIG_TUPLE_UINT, "Timeout", 5}};
    ConfigSection section("ConfigurationTest.Setter", tuples, 1);
    // Turns an unsigned value into a bool, after which the unsigned getter no longer works on it.
    section.SetBoolValue("Timeout", true);
    EXPECT_TRUE(section.GetBoolValue("Timeout"));
    EXPECT_THROW(section.GetUintValue("Timeout"), boost::bad_get);
    section.SetUintValue("TIMEOUT", 7);
    // Fetched afresh from the registry under a lower-case name, the section shows the 7 set
    // through the handle.
    EXPECT_EQ(7u, Configuration::GetSection("configurationtest.setter").GetUintValue("Timeout"));

    TestSupport::TraceCapture trace;
    // A setter does not create values; a missing name fails as it does in a getter.
    EXPECT_EQ("Invalid operation", ThrownText([&] { section.SetUintValue("Missing", 1); }));
    EXPECT_EQ(
        (std::vector<std::string>{"FAIL: GetValue - Value not found", "  valueName: Missing", "FAIL: SetUintValue",
                                  "  sectionName: ConfigurationTest.Setter, valueName: Missing"}),
        TakeTexts(trace));
}

TEST(ConfigurationTest, CopiesShareTheSectionAndTheFirstRegistrationWins)
{
    const ConfigTuple tuples[] = {{Qv2::CONFIG_TUPLE_UINT, "ConnectTimeout", 1}};
    // Differs from the library's section in case alone, so the name is taken. No error is raised:
    // the handle works on its own values, and the registry keeps the first section with its 10000.
    ConfigSection duplicate("BASETRANSCEIVER", tuples, 1);
    EXPECT_EQ(1u, duplicate.GetUintValue("ConnectTimeout")); // the handle keeps what it built
    EXPECT_EQ(10000u, Configuration::GetSection("BaseTransceiver").GetUintValue("ConnectTimeout"));

    ConfigSection copy = Configuration::GetSection("LoginTransceiver");
    ConfigSection other = copy;
    other.SetUintValue("NumSocketBuffers", 9);
    EXPECT_EQ(9u, copy.GetUintValue("NumSocketBuffers"));
    // Puts the default back; with a 9 left behind, LibraryDefaultsAreRegisteredAtStartUp would
    // fail whenever it ran after this test.
    other.SetUintValue("NumSocketBuffers", 2);
}

TEST(ConfigurationTest, UnknownSectionAndBadTuplesFail)
{
    TestSupport::TraceCapture trace;
    EXPECT_EQ("Invalid operation", ThrownText([] { Configuration::GetSection("NoSuchSection"); }));
    EXPECT_EQ((std::vector<std::string>{"FAIL: GetSection - Section not found", "  sectionName: NoSuchSection"}),
              TakeTexts(trace));

    // A tuple type the section does not know makes the constructor throw.
    const ConfigTuple bad[] = {{12, "Bad", 0}};
    EXPECT_EQ("Not reached", ThrownText([&] { ConfigSection s("ConfigurationTest.Bad", bad, 1); }));
    EXPECT_EQ(
        (std::vector<std::string>{"FAIL: Init - Create ConfigSection failed", "  sectionName: ConfigurationTest.Bad"}),
        TakeTexts(trace));
    // A section whose construction failed must not stay behind in the registry.
    EXPECT_THROW(Configuration::GetSection("ConfigurationTest.Bad"), Nodrik::Exception);

    ConfigSection undetermined("ConfigurationTest.Undetermined", ConfigSection::Undetermined());
    EXPECT_EQ("ConfigurationTest.Undetermined", Configuration::GetSection("ConfigurationTest.Undetermined").GetName());
    // Only a part of the text is compared here, as it may hold more than these words.
    EXPECT_NE(std::string::npos,
              std::string(ThrownText([] { Configuration::LoadFromFile("x.ini"); })).find("Not implemented"));
}
