#include <gtest/gtest.h>

#include <string>

#include "Engine/DictionaryFile.h"
#include "Engine/FileUtils.h"

using Engine::Value;
using Engine::ValueMap;

namespace {

class DictionaryFileTest : public ::testing::Test {
protected:
    DictionaryFileTest()
    {
        Engine::FileUtils::GetInstance().SetResourceRoot(std::string(ENGINE_TEST_FIXTURES) + "/dictionary");
    }
    ~DictionaryFileTest() override { Engine::FileUtils::GetInstance().Reset(); }
};

TEST_F(DictionaryFileTest, ReadsEveryKindOfValue)
{
    ValueMap map = Engine::ReadDictionaryFile("strings.xml");
    struct Case {
        const char* key;
        Value::Type type;
        const char* text;
    } cases[] = {
        {"title", Value::Type::String, "麻將 & more"}, {"count", Value::Type::Integer, "12"},
        {"ratio", Value::Type::Double, "1.5"},         {"enabled", Value::Type::Boolean, "true"},
        {"hidden", Value::Type::Boolean, "false"},     {"empty", Value::Type::String, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(map.count(c.key), 1u) << c.key;
        EXPECT_EQ(map[c.key].GetType(), c.type) << c.key;
        EXPECT_EQ(map[c.key].AsString(), c.text) << c.key;
    }
    EXPECT_EQ(map["nested"].AsValueMap().at("inner").AsString(), "deep");
    ASSERT_EQ(map["list"].AsValueVector().size(), 2u);
    EXPECT_EQ(map["list"].AsValueVector()[1].AsString(), "2");
    // A key followed by another key has no value and is skipped; the next
    // pair still counts.
    EXPECT_EQ(map.count("orphan"), 0u);
    EXPECT_EQ(map.size(), 8u);
}

TEST_F(DictionaryFileTest, WhatIsNoDictionaryGivesAnEmptyOne)
{
    const std::string cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><string>b</string>", // cut short
        "<plist><array><string>b</string></array></plist>",
    };
    for (const std::string& text : cases) {
        EXPECT_TRUE(Engine::ReadDictionaryData(text.data(), text.size()).empty()) << text;
    }
    EXPECT_TRUE(Engine::ReadDictionaryFile("missing.xml").empty());
    const std::string bare = "<dict><key>a</key><string>b</string></dict>";
    EXPECT_EQ(Engine::ReadDictionaryData(bare.data(), bare.size()).at("a").AsString(), "b");
}

TEST_F(DictionaryFileTest, DeepNestingIsCutOffNotFollowed)
{
    std::string text = "<plist><dict><key>top</key><string>kept</string>";
    // 90 nested elements: within the XML parser's own limit, beyond ours.
    const int depth = 45;
    for (int i = 0; i < depth; ++i) {
        text += "<key>k</key><array><dict>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</dict></array>";
    }
    text += "</dict></plist>";
    ValueMap map = Engine::ReadDictionaryData(text.data(), text.size());
    EXPECT_EQ(map.at("top").AsString(), "kept");
    int levels = 0;
    const ValueMap* level = &map;
    while (level->count("k") && !level->at("k").AsValueVector().empty()) {
        level = &level->at("k").AsValueVector()[0].AsValueMap();
        ++levels;
    }
    EXPECT_GT(levels, 10);
    EXPECT_LT(levels, depth);
}

} // namespace
