#include "Nodrik/PropertyList.h"
#include "Nodrik/Exception.h"
#include "Nodrik/StringList.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Nodrik::Lexical::Property;
using Nodrik::Lexical::PropertyList;
using Nodrik::Lexical::StringList;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(PropertyTest, ParsesNameEqualsValue)
{
    const struct {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=1", "a", "1"},
        {"  key_1 =  some/path.txt  ", "key_1", "some/path.txt"},
        {"mail=x@y.z", "mail", "x@y.z"},
        {"odd=!#$%&'*+,./?\\", "odd", "!#$%&'*+,./?\\"},
        {"a b=1", "", ""}, // a name is one word
        {"a=", "", ""},    // a value has at least one character
        {"=1", "", ""},
        {"a=1 2", "", ""},
        {"a=x-y", "", ""}, // "-" is not a value character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Property property{std::string(c.text)};
        EXPECT_EQ(c.name, property.GetName());
        EXPECT_EQ(c.value, property.GetValue());
    }
    EXPECT_EQ("k=v", Property("k", "v").ToString());
}

TEST(PropertyListTest, ParsesSemicolonSeparatedProperties)
{
    const PropertyList list("a=1; B=2;;");
    EXPECT_EQ("2", list.GetValue("b"));
    EXPECT_EQ("1", list.GetValue("A"));
    EXPECT_TRUE(list.HasValue("B"));
    EXPECT_FALSE(list.HasValue("c"));

    Nodrik::ConstEnumerator<Property> properties = list.GetProperties();
    std::vector<std::string> seen;
    while (properties.MoveNext()) {
        seen.push_back(properties.Current().ToString());
    }
    EXPECT_EQ((std::vector<std::string>{"a=1", "B=2"}), seen);

    EXPECT_TRUE(PropertyList().GetProperties().IsEmpty());
    EXPECT_TRUE(PropertyList(" ; ;").GetProperties().IsEmpty());
}

TEST(PropertyListTest, BadPiecesReportAndThrow)
{
    const struct {
        const char* text;
        const char* reason;
        const char* detail;
    } cases[] = {
        {"a=1;A=2", "Duplicate property", "  property: A=2"},
        {"a b=1", "Not a valid property", "  token: a b=1"},
        {"x=1; 100%s ", "Not a valid property", "  token: 100%s"}, // the piece is data, not a format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TraceCapture capture;
        try {
            PropertyList list{std::string(c.text)};
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ("PropertyListImpl", e.GetFunction());
            EXPECT_EQ("Invalid operation", e.GetText());
        }
        EXPECT_EQ((std::vector<Message>{{3, std::string("FAIL: PropertyListImpl - ") + c.reason}, {2, c.detail}}),
                  capture.Messages());
    }
}

TEST(PropertyListTest, MissingNameReportsAndThrows)
{
    const PropertyList list("a=1");
    TraceCapture capture;
    try {
        list.GetValue("b");
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        EXPECT_EQ("GetValue", e.GetFunction());
        EXPECT_EQ("Invalid operation", e.GetText());
    }
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: GetValue - Property not found"}, {2, "  name: b"}}), capture.Messages());
}

TEST(StringListTest, SplitsAtAnySeparatorDroppingEmptyPieces)
{
    const struct {
        const char* text;
        const char* separators;
        std::vector<std::string> pieces;
    } cases[] = {
        {"x,,y;z", ",;", {"x", "y", "z"}},
        {",x,", ",", {"x"}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"a b", ",", {"a b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const StringList list(c.text, c.separators);
        EXPECT_EQ(c.pieces, std::vector<std::string>(list.begin(), list.end()));
    }
}

} // namespace
