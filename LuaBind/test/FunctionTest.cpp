/*
 * Checks the conversion between Lua functions and std::function both ways. The fixture keeps
 * functions received from Lua in its own members, so the tests can call them from C++ long after
 * the Lua call that handed them over. Errors and wrong result types must then surface as C++
 * exceptions.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

class FunctionTest : public LuaTestState {
protected:
    FunctionTest()
    {
        // Store reports whether the function it received is non-empty, which makes nil visible as
        // false. Adder's inner lambda copies base, since the parameter is gone by the time Lua
        // calls the result.
        LuaBind::GetGlobalNamespace(L)
            .AddFunction("Store",
                         [this](std::function<int(int, const std::string&)> fn) {
                             stored = std::move(fn);
                             return static_cast<bool>(stored);
                         })
            .AddFunction("StoreNotice", [this](std::function<void(std::string)> fn) { notice = std::move(fn); })
            .AddFunction("Adder", [](int base) { return std::function<int(int)>([base](int v) { return base + v; }); });
    }

    std::function<int(int, const std::string&)> stored;
    std::function<void(std::string)> notice;
};

TEST_F(FunctionTest, LuaFunctionsBecomeStdFunctionsThatOutliveTheirScope)
{
    // offset is local to the block, so after the collection it survives only through the closure
    // that stored holds. The call gives 2 + 3 + 100 = 105.
    ASSERT_EQ("", Run("do local offset = 100\n"
                      "  Store(function(n, s) return n + #s + offset end) end\n"
                      "collectgarbage('collect')"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(105, stored(2, "abc"));

    ASSERT_EQ("", Run("StoreNotice(function(text) last = text end)"));
    notice("hello");
    EXPECT_EQ("hello", Eval("last"));

    ASSERT_EQ("", Run("Store(function() error('callback failed', 0) end)"));
    try {
        stored(1, "");
        ADD_FAILURE() << "no throw";
    } catch (const LuaBind::LuaException& e) {
        EXPECT_STREQ("callback failed", e.what());
    }
    ASSERT_EQ("", Run("Store(function() return 'not a number' end)"));
    // The call itself succeeds; it is the conversion of its result to int that throws.
    EXPECT_THROW(stored(1, ""), LuaBind::TypeError);

    EXPECT_EQ("false", Eval("Store(nil)"));
    EXPECT_NE(std::string::npos, Eval("Store(5)").find("bad argument #1 to 'Store' (function expected, got number)"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(FunctionTest, StdFunctionsBecomeLuaFunctions)
{
    EXPECT_EQ("15", Eval("Adder(10)(5)"));
    EXPECT_EQ("function", Eval("type(Adder(1))"));
    // The bad argument is found when the returned function is called, not when Adder makes it.
    EXPECT_NE(std::string::npos, Eval("Adder(1)('x')").find("number expected, got string"));
}

TEST_F(FunctionTest, StdFunctionCalledAfterTheStateClosedThrows)
{
    ASSERT_EQ("", Run("Store(function() return 1 end)"));
    Close();
    // The std::function is still non-empty after Close, so calling it has to throw instead of
    // reaching into the closed state.
    EXPECT_THROW(stored(1, ""), LuaBind::LuaException);
}

} // namespace
