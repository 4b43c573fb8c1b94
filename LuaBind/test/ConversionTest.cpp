/*
 * Sends values from Lua through bound C++ functions and back, to pin down how arguments and
 * results are converted. The fixture registers one small function per C++ type in the table C,
 * mostly returning its argument unchanged. The tests then compare the printed result, or the error
 * text, for integers, booleans and strings.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

enum class Color { Red = 1, Blue = 2 };

class ConversionTest : public LuaTestState {
protected:
    ConversionTest()
    {
        // Enum and View change their argument, so a value passed through untouched would be
        // noticed. Zeros gives the length 4 explicitly, because building the string from the bare
        // literal would stop at the first zero byte.
        LuaBind::GetGlobalNamespace(L)
            .BeginNamespace("C")
            .AddFunction("Int", [](int v) { return v; })
            .AddFunction("Byte", [](std::uint8_t v) { return v; })
            .AddFunction("Unsigned", [](std::uint32_t v) { return v; })
            .AddFunction("Int64", [](std::int64_t v) { return v; })
            .AddFunction("Double", [](double v) { return v; })
            .AddFunction("Bool", [](bool v) { return v; })
            .AddFunction("Enum", [](Color c) { return c == Color::Blue ? Color::Red : Color::Blue; })
            .AddFunction("Length", [](const std::string& s) { return s.size(); })
            .AddFunction("Echo", [](std::string s) { return s; })
            .AddFunction("View", [](std::string_view s) { return std::string(s.rbegin(), s.rend()); })
            .AddFunction("Zeros", [] { return std::string("a\0b\0", 4); })
            .EndNamespace();
    }
};

TEST_F(ConversionTest, IntegersAreCheckedThenCutToTheirWidth)
{
    struct Case {
        const char* call;
        const char* result; // or part of the error
    };
    // Fractions are cut toward zero, then the value wraps to the width of the target: 300 becomes
    // 300 - 256 = 44 in a byte, and 2^32 + 3 becomes 3 in an int. Only numbers that do not fit a
    // 64-bit integer are refused, such as NaN, infinity and 2^63, which is one above the largest.
    // The 2^53 case is exact in C++ and looks rounded because Lua prints 14 significant digits.
    const std::vector<Case> cases = {
        {"C.Int(5)", "5"},
        {"C.Int(5.9)", "5"},
        {"C.Int(-5.9)", "-5"},
        {"C.Int('7')", "7"},
        {"C.Int(' 0x10 ')", "16"},
        {"C.Int(2^31)", "-2147483648"},
        {"C.Int(2^32 + 3)", "3"},
        {"C.Byte(300)", "44"},
        {"C.Byte(-1)", "255"},
        {"C.Unsigned(-1)", "4294967295"},
        {"C.Int64(2^53)", "9.007199254741e+15"},
        {"C.Int(nil)", "bad argument #1 to 'Int' (number expected, got nil)"},
        {"C.Int()", "bad argument #1 to 'Int' (number expected, got no value)"},
        {"C.Int({})", "bad argument #1 to 'Int' (number expected, got table)"},
        {"C.Int('seven')", "bad argument #1 to 'Int' (number expected, got string)"},
        {"C.Int(true)", "bad argument #1 to 'Int' (number expected, got boolean)"},
        {"C.Int(0/0)", "number has no integer representation"},
        {"C.Int(math.huge)", "number has no integer representation"},
        {"C.Int64(2^63)", "number has no integer representation"},
        {"C.Double('1.5')", "1.5"},
        {"C.Double('x')", "bad argument #1 to 'Double' (number expected, got string)"},
        {"C.Enum(2)", "1"},
    };
    for (const Case& c : cases) {
        // Eval gives back the error text when the expression fails, so one table can hold results
        // and errors alike.
        std::string result = Eval(c.call);
        EXPECT_NE(std::string::npos, result.find(c.result)) << c.call << " -> " << result;
    }
}

TEST_F(ConversionTest, BooleansFollowLuaTruth)
{
    struct Case {
        const char* call;
        const char* result;
    };
    // Only nil and false are false, so 0 and the empty string are true. A missing argument counts
    // as false here, whereas a missing number is an error.
    const std::vector<Case> cases = {
        {"C.Bool(nil)", "false"}, {"C.Bool(false)", "false"}, {"C.Bool()", "false"},
        {"C.Bool(0)", "true"},    {"C.Bool('')", "true"},     {"C.Bool({})", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, Eval(c.call)) << c.call;
}

TEST_F(ConversionTest, StringsAreBinarySafe)
{
    // The doubled backslash leaves the escape for Lua to read, so the zero bytes arise inside the
    // Lua string. Its length is 5, not the 1 that a conversion stopping at the first zero would
    // give.
    EXPECT_EQ("5", Eval("C.Length('a\\0b\\0c')"));
    EXPECT_EQ("true", Eval("C.Echo('x\\0y\\255') == 'x\\0y\\255'"));
    EXPECT_EQ("true", Eval("C.View('a\\0b') == 'b\\0a'"));
    EXPECT_EQ("4", Eval("#C.Zeros()"));
    EXPECT_EQ("12", Eval("C.Echo(12)")); // numbers pass as strings, as in Lua
    EXPECT_NE(std::string::npos, Eval("C.Echo({})").find("bad argument #1 to 'Echo' (string expected, got table)"));
    EXPECT_NE(std::string::npos, Eval("C.Echo(nil)").find("string expected, got nil"));
}

} // namespace
