#include "Qv2/JsonValue.h"

#include <gtest/gtest.h>

#include "Nodrik/Exception.h"

using Qv2::JsonArray;
using Qv2::JsonValue;

namespace {

JsonValue Parse(const std::string& text)
{
    JsonValue v;
    EXPECT_TRUE(v.TryParse(text).first) << text;
    return v;
}

} // namespace

TEST(JsonValueTest, CopiesShareTheValueButQueriedValuesAreIndependent)
{
    JsonValue a = JsonValue::EmptyObject();
    JsonValue b = a;
    JsonValue queried;
    a.SetInt("n", 1);
    ASSERT_TRUE(a.QueryValue("n", queried));
    a.SetInt("n", 2);

    int32_t n = 0;
    EXPECT_TRUE(b.QueryInt("n", n));
    EXPECT_EQ(2, n);
    EXPECT_TRUE(queried.TryAsInt(n));
    EXPECT_EQ(1, n);
}

TEST(JsonValueTest, CompactTextIsOneLineEndingInLineFeedWithSortedKeys)
{
    EXPECT_EQ("{}\n", JsonValue::EmptyObject().ToString());
    JsonValue v; // null becomes an object on its first set
    v.SetString("vr", "1.0");
    v.SetInt("gk", 12);
    v.SetUint("uct", 1057);
    v.SetBool("b", true);
    v.SetDouble("d", 0.5);
    EXPECT_EQ("{\"b\":true,\"d\":0.5,\"gk\":12,\"uct\":1057,\"vr\":\"1.0\"}\n", v.ToString());
    EXPECT_EQ(Qv2::JSON_OBJECT, v.GetType());
    EXPECT_NE(std::string::npos, v.ToStyledString().find("\n   \"gk\" : 12"));
}

TEST(JsonValueTest, QueriesFollowTheLibraryConversionRules)
{
    JsonValue v = Parse(R"({"null":null,"yes":true,"text":"5","neg":-1,"big":3000000000.0,
                            "half":2.5,"num":7,"arr":[1,2],"obj":{}})");
    struct Case {
        const char* key;
        bool asInt, asUint, asBool, asString;
    };
    const Case cases[] = {
        {"null", true, true, true, true},        {"yes", true, true, true, true},
        {"text", false, false, false, true},     {"neg", true, false, true, true},
        {"big", false, true, true, true},        {"half", true, true, true, true},
        {"arr", false, false, false, false},     {"obj", false, false, false, false},
        {"missing", false, false, false, false},
    };
    for (const Case& c : cases) {
        int32_t i = -99;
        uint32_t u = 99;
        bool b = false;
        std::string s = "untouched";
        EXPECT_EQ(c.asInt, v.QueryInt(c.key, i)) << c.key;
        EXPECT_EQ(c.asUint, v.QueryUint(c.key, u)) << c.key;
        EXPECT_EQ(c.asBool, v.QueryBool(c.key, b)) << c.key;
        EXPECT_EQ(c.asString, v.QueryString(c.key, s)) << c.key;
        if (!c.asInt) {
            EXPECT_EQ(-99, i) << c.key;
        }
        if (!c.asString) {
            EXPECT_EQ("untouched", s) << c.key;
        }
    }
    int32_t i = 0;
    ASSERT_TRUE(v.QueryInt("yes", i));
    EXPECT_EQ(1, i);
    std::string s;
    ASSERT_TRUE(v.QueryString("num", s));
    EXPECT_EQ("7", s);
}

TEST(JsonValueTest, ContainsIsFalseOnEveryNonObject)
{
    for (const char* text : {"[1]", "3", "null", "\"x\""}) {
        JsonValue v = Parse(text);
        int32_t n = 0;
        EXPECT_FALSE(v.Contains("0")) << text;
        EXPECT_FALSE(v.QueryInt("0", n)) << text;
    }
}

TEST(JsonValueTest, QueryArrayOfNullIsEmptyAndOfNumberFails)
{
    JsonValue v = Parse(R"({"none":null,"n":3,"list":[1,"a",{"k":true}]})");
    std::vector<JsonValue> out(2);
    EXPECT_TRUE(v.QueryArray("none", out));
    EXPECT_TRUE(out.empty());

    std::vector<JsonValue> keep(1, JsonValue::FromInt(9));
    EXPECT_FALSE(v.QueryArray("n", keep));
    ASSERT_EQ(1u, keep.size());

    ASSERT_TRUE(v.QueryArray("list", out));
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(Qv2::JSON_STRING, out[1].GetType());
    EXPECT_TRUE(out[2].Contains("k"));
}

TEST(JsonValueTest, WideTextsTravelAsUtf8)
{
    JsonValue v = JsonValue::EmptyObject();
    v.SetWstring("name", L"\u4e2d");
    std::string narrow;
    ASSERT_TRUE(v.QueryString("name", narrow));
    EXPECT_EQ("\xE4\xB8\xAD", narrow);
    std::wstring wide;
    ASSERT_TRUE(v.QueryWstring("name", wide));
    EXPECT_EQ(L"\u4e2d", wide);
    ASSERT_TRUE(JsonValue::FromWstring(L"\u4e2d").TryAsWstring(wide));
    EXPECT_EQ(L"\u4e2d", wide);
}

TEST(JsonValueTest, FailedParseReportsTheReaderErrorAndKeepsWhatWasBuilt)
{
    JsonValue v;
    auto result = v.TryParse("{\"a\":1,");
    EXPECT_FALSE(result.first);
    EXPECT_NE(std::string::npos, result.second.find("Line 1"));
    EXPECT_TRUE(v.TryParse("// comment\n{\"a\":1}").first);
    EXPECT_TRUE(v.TryParse("{\"a\":1}").second.empty());
}

TEST(JsonValueTest, SetValueAndSetArrayStoreCopies)
{
    JsonValue inner = JsonValue::EmptyObject();
    inner.SetInt("x", 1);
    JsonValue outer = JsonValue::EmptyObject();
    outer.SetValue("inner", inner);
    outer.SetArray("list", {inner, JsonValue::FromString("s")});
    inner.SetInt("x", 2);
    EXPECT_EQ("{\"inner\":{\"x\":1},\"list\":[{\"x\":1},\"s\"]}\n", outer.ToString());

    outer.SetValue("self", outer); // a value given itself stores a snapshot, not a loop
    EXPECT_TRUE(outer.Contains("self"));
}

TEST(JsonValueTest, IsMemberConvertibleToInsertsTheMissingMemberAsNull)
{
    JsonValue v = JsonValue::EmptyObject();
    EXPECT_TRUE(v.IsMemberConvertibleTo("k", Qv2::JSON_INT));
    EXPECT_EQ("{\"k\":null}\n", v.ToString());
    JsonValue array = Parse("[1]");
    EXPECT_FALSE(array.IsMemberConvertibleTo("k", Qv2::JSON_INT));
}

TEST(JsonArrayTest, ArrayAccessGrowsAndAppendsCopies)
{
    JsonArray a;
    EXPECT_EQ(0u, a.Size());
    JsonValue item = JsonValue::FromInt(4);
    a.Append(item);
    EXPECT_EQ(1u, a.Size());
    EXPECT_EQ(Qv2::JSON_NULL, a.At(2).GetType());
    EXPECT_EQ(3u, a.Size());
    int32_t n = 0;
    EXPECT_TRUE(a.At(0).TryAsInt(n));
    EXPECT_EQ(4, n);
    EXPECT_EQ("[4,null,null]\n", a.ToString());

    JsonValue shared = Parse("[1,2]");
    JsonArray view(shared);
    view.Append(JsonValue::FromInt(3));
    EXPECT_EQ("[1,2,3]\n", shared.ToString());
}

TEST(JsonArrayTest, NonArrayValuesAreRefused)
{
    for (JsonValue v : {JsonValue::EmptyObject(), JsonValue(), JsonValue::FromInt(1)}) {
        try {
            JsonArray a(v);
            FAIL() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_STREQ("File: Ludrava2/Common/JsonValue, Line: 411, What: Invalid argument", e.what());
            EXPECT_EQ("JsonArray", e.GetFunction());
        }
    }
}

TEST(JsonValueTest, TypeTexts)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "NULL"}, {1, "INT"},   {2, "UINT"},   {3, "DOUBLE"},           {4, "STRING"},
        {5, "BOOL"}, {6, "ARRAY"}, {7, "OBJECT"}, {8, "8 (uknonwn type)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, Qv2::Translate(static_cast<Qv2::JsonValueType>(c.first)));
}

TEST(JsonValueTest, NestingPastTheReaderLimitFailsWithMessagesInsteadOfThrowing)
{
    struct Case {
        const char* name;
        std::string text;
        bool parses;
    };
    auto nested = [](std::size_t depth, const char* open, const char* close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open;
        for (std::size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    const Case cases[] = {
        {"arrays at the limit", nested(1000, "[", "]"), true},
        {"arrays past the limit", nested(1001, "[", "]"), false},
        {"objects past the limit", nested(1001, "{\"a\":", "}"), false},
        {"unclosed arrays far past the limit", std::string(60000, '['), false},
    };
    for (const Case& c : cases) {
        JsonValue v;
        std::pair<bool, std::string> result;
        ASSERT_NO_THROW(result = v.TryParse(c.text)) << c.name;
        EXPECT_EQ(c.parses, result.first) << c.name;
        EXPECT_EQ(c.parses, result.second.empty()) << c.name << ": " << result.second;
    }
    // The value stays usable after the refused parse.
    JsonValue v;
    v.TryParse(nested(2000, "[", "]"));
    EXPECT_TRUE(v.TryParse("{\"a\":1}").first);
    EXPECT_TRUE(v.Contains("a"));
}
