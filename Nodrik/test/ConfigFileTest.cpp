#include "Nodrik/ConfigFile.h"

#include "Nodrik/AnsiString.h"
#include "Nodrik/Exception.h"
#include "TestSupport/TempFolder.h"
#include "TestSupport/ThrownText.h"
#include "TestSupport/TraceCapture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include <string>
#include <vector>

#include "Nodrik/AnsiString.h"
#include "Nodrik/ConfigFile.h"
#include "Nodrik/Exception.h"
#include "TestSupport/TraceCapture.h"

namespace {

using TestSupport::ThrownText;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

class ConfigFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    std::string Put(const std::string& name, const std::string& content) const
    {
        m_folder.Write(name, content);
        return Path(name);
    }
    std::string Get(const std::string& name) const { return m_folder.Read(name); }

    TestSupport::TempFolder m_folder;
};

TEST(AnsiStringTest, TrimAndUnquote)
{
    const std::pair<const char*, const char*> trims[] = {
        {"  a b \t\r", "a b"},
        {"", ""},
        {" \n ", ""},
        {"\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const auto& c : trims) {
        EXPECT_EQ(c.second, Nodrik::AnsiString(c.first).Trim()) << c.first;
    }
    const std::pair<const char*, const char*> unquotes[] = {
        {"\"a\"", "a"}, {"a\"b", "a\"b"}, {"x\"a\"b\"y", "xa\"by"}, {"none", "none"}, {"\"\"", ""},
    };
    for (const auto& c : unquotes) {
        EXPECT_EQ(c.second, Nodrik::AnsiString(c.first).Unquote('"')) << c.first;
    }
}

TEST_F(ConfigFileTest, ReadsSectionsValuesCommentsAndQuotes)
{
    Put("game.ini", "top = first\n"
                    "; a comment\n"
                    "# another\n"
                    "\n"
                    "[Server]\r\n"
                    "host = example.org ; trailing comment\n"
                    "quoted = \"a # b\"\n"
                    "cut = a # b\n"
                    "one = say\"hi\n"
                    "two = x\"a\"b\"y\n"
                    "[ server ]\n"
                    "Port=0x1F\n");
    Nodrik::ConfigFile config(Path("game")); // ".ini" is appended
    EXPECT_EQ(Path("game.ini"), config.GetFileName());
    EXPECT_EQ("first", config.GetStringValue("", "TOP"));
    EXPECT_EQ("example.org", config.GetStringValue("SERVER", "host"));
    EXPECT_EQ("a # b", config.GetStringValue("server", "quoted"));
    EXPECT_EQ("a", config.GetStringValue("server", "cut"));
    EXPECT_EQ("say\"hi", config.GetStringValue("server", "one"));
    EXPECT_EQ("xa\"by", config.GetStringValue("server", "two"));
    EXPECT_EQ(31u, config.GetUintValue("server", "port"));

    std::vector<std::string> sections;
    config.GetAllSectionNames(sections);
    EXPECT_EQ((std::vector<std::string>{"", "Server"}), sections);
    std::vector<std::string> names;
    config.GetSection("server").GetAllValueNames(names);
    EXPECT_EQ((std::vector<std::string>{"host", "quoted", "cut", "one", "two", "Port"}), names);
}

TEST_F(ConfigFileTest, TypedGettersConvertOrFailWithTheirReport)
{
    Nodrik::ConfigFile config;
    config.InsertSection("s");
    const std::pair<const char*, const char*> values[] = {
        {"hex", "0x1F"}, {"ok", "OK"},   {"one", "1"},  {"f", "F"},      {"zero", "0"},
        {"yes", "yes"},  {"neg", "-12"}, {"pi", "3.5"}, {"text", "abc"}, {"True", "TRUE"},
    };
    for (const auto& v : values) {
        config.SetStringValue("s", v.first, v.second);
    }
    EXPECT_EQ(31u, config.GetUintValue("s", "hex"));
    EXPECT_EQ(-12, config.GetSintValue("s", "neg"));
    EXPECT_FLOAT_EQ(3.5f, config.GetFloatValue("s", "pi"));
    EXPECT_TRUE(config.GetBoolValue("s", "ok"));
    EXPECT_TRUE(config.GetBoolValue("s", "one"));
    EXPECT_TRUE(config.GetBoolValue("s", "true"));
    EXPECT_FALSE(config.GetBoolValue("s", "f"));
    EXPECT_FALSE(config.GetBoolValue("s", "zero"));

    struct Failure {
        std::string (*call)(const Nodrik::ConfigFile&);
        std::vector<Message> report;
        const char* thrown;
    };
    const Failure failures[] = {
        {[](const Nodrik::ConfigFile& c) { return std::to_string(c.GetSintValue("s", "hex")); },
         {{3, "FAIL: GetSintValue - Value can't be converted into a Sint"},
          {1, "  sectionName: s, valueName: hex, value: 0x1F"}},
         "GetSintValue: Invalid operation"},
        {[](const Nodrik::ConfigFile& c) { return std::to_string(c.GetBoolValue("s", "yes")); },
         {{3, "FAIL: GetBoolValue - Value can't be converted into a Bool"},
          {1, "  sectionName: s, valueName: yes, value: yes"}},
         "GetBoolValue: Invalid operation"},
        {[](const Nodrik::ConfigFile& c) { return std::to_string(c.GetUintValue("s", "text")); },
         {{3, "FAIL: GetUintValue - Value can't be converted into a Uint"},
          {1, "  sectionName: s, valueName: text, value: abc"}},
         "GetUintValue: Invalid operation"},
        {[](const Nodrik::ConfigFile& c) { return std::to_string(c.GetFloatValue("s", "text")); },
         {{3, "FAIL: GetFloatValue - Value can't be converted into a Float"},
          {1, "  sectionName: s, valueName: text, value: abc"}},
         "GetFloatValue: Invalid operation"},
        {[](const Nodrik::ConfigFile& c) { return std::to_string(c.GetUintValue("s", "missing")); },
         {{3, "FAIL: GetStringValue - Value not found"}, {1, "  sectionName: s, valueName: missing"}},
         "GetStringValue: Invalid operation"},
        {[](const Nodrik::ConfigFile& c) { return c.GetStringValue("nowhere", "x"); },
         {{3, "FAIL: GetSection - Section not found"}, {1, "  sectionName: nowhere"}},
         "GetSection: Invalid operation"},
    };
    for (const Failure& f : failures) {
        TraceCapture capture;
        EXPECT_EQ(f.thrown, ThrownText([&] { f.call(config); }));
        EXPECT_EQ(f.report, capture.Messages());
    }
}

TEST_F(ConfigFileTest, SettersNeedAnExistingSectionAndKeepTheOrder)
{
    Nodrik::ConfigFile config;
    TraceCapture capture;
    EXPECT_EQ("GetSection: Invalid operation", ThrownText([&] { config.SetUintValue("new", "a", 1); }));
    capture.Clear();
    config.InsertSection("new");
    config.SetUintValue("new", "a", 4000000000u);
    config.SetSintValue("new", "b", -5);
    config.SetBoolValue("new", "c", true);
    config.SetFloatValue("new", "d", 0.5f);
    config.SetWstringValue("new", "e", L"\u4E2D");
    config.SetStringValue("new", "A", "replaced"); // same name in another case
    EXPECT_EQ("replaced", config.GetStringValue("new", "a"));
    EXPECT_EQ("-5", config.GetStringValue("new", "b"));
    EXPECT_EQ("true", config.GetStringValue("new", "c"));
    EXPECT_EQ("0.5", config.GetStringValue("new", "d"));
    EXPECT_EQ("\xE4\xB8\xAD", config.GetStringValue("new", "e"));
    EXPECT_EQ(L"\u4E2D", config.GetWstringValue("new", "e"));
    std::vector<std::string> names;
    config.GetSection("new").GetAllValueNames(names);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), names);
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(ConfigFileTest, SavesTheUnnamedSectionFirstAndQuotesWhatWouldNotReadBack)
{
    Nodrik::ConfigFile config;
    config.SetStringValue("", "loose", "value");
    config.InsertSection("Main");
    config.SetStringValue("Main", "plain", "text");
    config.SetStringValue("Main", "spaced", "two words");
    config.InsertSection("Other");
    config.SetStringValue("Other", "empty", "");
    config.SaveToFile(Path("saved.cfg"));
    EXPECT_EQ(Path("saved.cfg"), config.GetFileName());
    EXPECT_EQ("loose = value\n"
              "\n"
              "[Main]\n"
              "plain = text\n"
              "spaced = \"two words\"\n"
              "\n"
              "[Other]\n"
              "empty = \n"
              "\n",
              Get("saved.cfg"));
}

TEST_F(ConfigFileTest, EveryValueThatIsSavedLoadsBackUnchanged)
{
    const std::vector<std::string> values = {
        "two words", "semi;colon",      "hash#tag",          "say \"hi\"", "\"",    "\"quoted\"",  "tab\there",
        "cr\r",      "back\\slash",     "C:\\Games\\",       " padded ",   "",      "bell\x07",    "a\"b;c",
        "x = y",     "[not a section]", "\xE4\xB8\xAD text", "\\\"",       "a\"#b", "nul\0inside",
    };
    Nodrik::ConfigFile config;
    config.InsertSection("s");
    for (std::size_t i = 0; i < values.size(); ++i) {
        config.SetStringValue("s", "v" + std::to_string(i), values[i]);
    }
    config.SaveToFile(Path("round.ini"));
    Nodrik::ConfigFile loaded(Path("round.ini"));
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], loaded.GetStringValue("s", "v" + std::to_string(i))) << i;
    }
}

// Every short value over the characters that matter to the reader: saving
// either refuses it or writes what loads back unchanged.
TEST_F(ConfigFileTest, ShortValuesOfEveryShapeLoadBackOrAreRefused)
{
    const std::string alphabet = "a \"#;\\=\t";
    std::vector<std::string> values = {""};
    for (std::size_t begin = 0, length = 1; length <= 3; ++length) {
        const std::size_t end = values.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (char c : alphabet) {
                values.push_back(values[i] + c);
            }
        }
        begin = end;
    }
    std::size_t refused = 0;
    TraceCapture quiet;
    for (const std::string& value : values) {
        Nodrik::ConfigFile config;
        config.InsertSection("s");
        config.SetStringValue("s", "v", value);
        try {
            config.SaveToFile(Path("shape.ini"));
        } catch (const Nodrik::Exception&) {
            ++refused;
            continue;
        }
        EXPECT_EQ(value, Nodrik::ConfigFile(Path("shape.ini")).GetStringValue("s", "v")) << "[" << value << "]";
    }
    // Only values that mix quotes with comment characters are beyond every form.
    EXPECT_LT(refused, values.size() / 4);
}

TEST_F(ConfigFileTest, WhatNoFormCarriesIsRefusedBeforeTheFileIsTouched)
{
    Put("kept.ini", "old = content\n");
    struct Case {
        const char* section;
        const char* name;
        const char* value;
        std::vector<Message> report;
    };
    const Case cases[] = {
        {"s",
         "v",
         "line\nbreak",
         {{3, "FAIL: SaveToFile - Value does not read back"}, {1, "  sectionName: s, valueName: v"}}},
        {"s",
         "v",
         "a\"#b c\"",
         {{3, "FAIL: SaveToFile - Value does not read back"}, {1, "  sectionName: s, valueName: v"}}},
        {"s",
         "x=y",
         "1",
         {{3, "FAIL: SaveToFile - Value does not read back"}, {1, "  sectionName: s, valueName: x=y"}}},
        {"s", "n#", "1", {{3, "FAIL: SaveToFile - Value does not read back"}, {1, "  sectionName: s, valueName: n#"}}},
        {"semi;", "v", "1", {{3, "FAIL: SaveToFile - Section name does not read back"}, {1, "  sectionName: semi;"}}},
        {" ", "v", "1", {{3, "FAIL: SaveToFile - Section name does not read back"}, {1, "  sectionName:  "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Nodrik::ConfigFile config;
        config.InsertSection(c.section);
        config.SetStringValue(c.section, c.name, c.value);
        TraceCapture capture;
        EXPECT_EQ("SaveToFile: Invalid operation", ThrownText([&] { config.SaveToFile(Path("kept.ini")); }));
        EXPECT_EQ(c.report, capture.Messages());
        EXPECT_EQ("old = content\n", Get("kept.ini"));
        EXPECT_EQ("", config.GetFileName());
    }
}

TEST_F(ConfigFileTest, HandWrittenBackslashesStayAsTheyAre)
{
    Put("paths.ini", "[p]\n"
                     "win = \"C:\\temp\\new\"\n"
                     "share = \"\\\\server\\x41\"\n"
                     "spaced = \"C:\\Program Files\\x\"\n"
                     "raw = C:\\dir\\n\n"
                     "escaped = \"a\\\"b\"\n");
    Nodrik::ConfigFile config(Path("paths.ini"));
    EXPECT_EQ("C:\\temp\\new", config.GetStringValue("p", "win"));
    EXPECT_EQ("\\\\server\\x41", config.GetStringValue("p", "share"));
    EXPECT_EQ("C:\\Program Files\\x", config.GetStringValue("p", "spaced"));
    EXPECT_EQ("C:\\dir\\n", config.GetStringValue("p", "raw"));
    // A backslash protects nothing: the first and the last quote go.
    EXPECT_EQ("a\\\"b", config.GetStringValue("p", "escaped"));

    // Saved again, each reads back as it was.
    config.SaveToFile(Path("again.ini"));
    Nodrik::ConfigFile again(Path("again.ini"));
    for (const char* name : {"win", "share", "spaced", "raw", "escaped"}) {
        EXPECT_EQ(config.GetStringValue("p", name), again.GetStringValue("p", name)) << name;
    }
}

TEST_F(ConfigFileTest, ADuplicatedNameStopsTheLoadWithTheLineReport)
{
    Put("dup.ini", "[A]\nx = 1\n[a]\nX = 2\n");
    Nodrik::ConfigFile config;
    TraceCapture capture;
    EXPECT_EQ("AddValue: Invalid operation", ThrownText([&] { config.LoadFromFile(Path("dup.ini")); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: AddValue - Duplicated value name"},
                                    {1, "  sectionName: A, valueName: X"},
                                    {3, "FAIL: LoadFromIniFile"},
                                    {1, "  line: 4 : X = 2"}}),
              capture.Messages());
}

TEST_F(ConfigFileTest, ASyntaxErrorStopsTheLoadWithTheLineReport)
{
    Put("bad.ini", "[A]\n\njust words\n");
    Nodrik::ConfigFile config;
    TraceCapture capture;
    EXPECT_EQ("LoadFromIniFile: Invalid operation", ThrownText([&] { config.LoadFromFile(Path("bad.ini")); }));
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: LoadFromIniFile - Syntax error"},
                                    {3, "FAIL: LoadFromIniFile"},
                                    {1, "  line: 3 : just words"}}),
              capture.Messages());
}

TEST_F(ConfigFileTest, AFailedLoadKeepsTheSettingsHeldBefore)
{
    Put("good.ini", "[keep]\nvalue = 1\n");
    Put("bad.ini", "[other]\nbroken line\n");
    Nodrik::ConfigFile config(Path("good.ini"));
    Nodrik::ConfigFile shared = config; // copies share content
    EXPECT_THROW(config.LoadFromFile(Path("bad.ini")), Nodrik::Exception);
    EXPECT_THROW(config.LoadFromFile(Path("missing.ini")), Nodrik::Exception);
    EXPECT_EQ(1u, shared.GetUintValue("keep", "value"));
    EXPECT_FALSE(shared.ContainsSection("other"));
    EXPECT_EQ(Path("good.ini"), config.GetFileName());

    Put("new.ini", "[fresh]\nv = 2\n");
    config.LoadFromFile(Path("new.ini"));
    EXPECT_FALSE(shared.ContainsSection("keep"));
    EXPECT_EQ(2u, shared.GetUintValue("fresh", "v"));
    EXPECT_TRUE(shared.ContainsSection(""));
}

TEST_F(ConfigFileTest, SectionHandlesReadAndWrite)
{
    Nodrik::ConfigFile config;
    Nodrik::ConfigFileSection section = config.InsertSection("h");
    section.SetStringValue("k", "v");
    const Nodrik::ConfigFile& constConfig = config;
    Nodrik::ConstConfigFileSection reader = constConfig.GetSection("H");
    EXPECT_TRUE(reader.ContainsValue("K"));
    EXPECT_FALSE(reader.ContainsValue("other"));
    EXPECT_EQ("v", reader.GetStringValue("k"));
    EXPECT_EQ("h", reader.GetName());
}

} // namespace
