/*
 * Checks the border between C++ exceptions and Lua errors in both directions. The bound functions
 * throw, raise a Lua error or call back into Lua, and the tests catch the outcome with pcall or a
 * coroutine and compare the message. A global counter raised by a destructor shows whether the C++
 * frames left on the way were unwound.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

// Shared by the whole process, so the fixture sets it to 0 for each test; the exact count checked
// below depends on that.
int g_destroyed = 0;

// Counts its destruction, to see that C++ frames are unwound properly.
struct Guard {
    ~Guard() { ++g_destroyed; }
};

// Throws from its constructor for negative values, to cover an object that never comes into being.
struct Fragile {
    explicit Fragile(int v)
    {
        if (v < 0) throw std::invalid_argument("negative value");
    }
};

class ExceptionTest : public LuaTestState {
protected:
    ExceptionTest()
    {
        g_destroyed = 0;
        LuaBind::GetGlobalNamespace(L)
            .AddFunction("ThrowStd",
                         [] {
                             Guard guard;
                             throw std::runtime_error("C++ says no");
                         })
            .AddFunction("ThrowOther", [] { throw 42; })
            .AddFunction("ThrowLuaException", [] { throw LuaBind::LuaException("as Lua sees it"); })
            .AddFunction("CallBack",
                         [](LuaBind::LuaRef fn) {
                             // Created before the callback runs, so it is still alive when fn
                             // throws and its destruction proves the unwinding.
                             Guard guard;
                             return fn(1).Cast<int>();
                         })
            .AddFunction("RaiseLuaError",
                         [](lua_State* L) {
                             Guard guard;
                             // luaL_error does not return, so the guard is destroyed only if
                             // raising the error also unwinds this frame.
                             luaL_error(L, "raised by the Lua library");
                         })
            .AddFunction("Count", [] { return g_destroyed; })
            .BeginClass<Fragile>("Fragile")
            .AddConstructor<int>()
            .EndClass();
    }
};

TEST_F(ExceptionTest, CppExceptionsBecomeLuaErrors)
{
    struct Case {
        const char* call;
        const char* message; // the whole error text
    };
    // Level 0 in error() keeps Lua from putting a position in front of the message, which allows
    // comparing the whole text. In the last case the callback succeeds and it is the Cast<int> of
    // its table that throws.
    const std::vector<Case> cases = {
        {"ThrowStd()", "C++ says no"},
        {"ThrowOther()", "unknown C++ exception"},
        {"ThrowLuaException()", "as Lua sees it"},
        {"Fragile(-1)", "negative value"},
        // A Lua error inside a Lua callback of C++ comes back with its own message.
        {"CallBack(function(v) error('inner failure', 0) end)", "inner failure"},
        {"CallBack(function(v) return {} end)", "number expected, got table"},
    };
    for (const Case& c : cases) {
        // ok and err are globals so that the later Eval calls can read them. An empty answer from
        // Run means that pcall caught the error and the chunk itself ended normally.
        ASSERT_EQ("", Run(std::string("ok, err = pcall(function() return ") + c.call + " end)"));
        EXPECT_EQ("false", Eval("ok")) << c.call;
        EXPECT_EQ(c.message, Eval("err")) << c.call;
    }
    // After the failures the same functions still work: the callback receives 1 and returns 1 + 2
    // = 3.
    EXPECT_EQ("3", Eval("CallBack(function(v) return v + 2 end)"));
    EXPECT_EQ("true", Eval("Fragile(1) ~= nil"));
}

TEST_F(ExceptionTest, LuaErrorsRaisedInsideBoundCodeKeepTheirMessageAndUnwindCpp)
{
    ASSERT_EQ("", Run("ok, err = pcall(RaiseLuaError)"));
    EXPECT_EQ("false", Eval("ok"));
    EXPECT_NE(std::string::npos, Eval("err").find("raised by the Lua library")) << Eval("err");
    // Both bound frames ran their destructors: the one that raised, and the ones that
    // were left by C++ exceptions above.
    ASSERT_EQ("", Run("pcall(ThrowStd); pcall(CallBack, function() error('x') end)"));
    // One guard each from RaiseLuaError, ThrowStd and CallBack.
    EXPECT_EQ("3", Eval("Count()"));
}

TEST_F(ExceptionTest, ErrorsInsideCoroutinesStayInsideThem)
{
    // resume reports the error as false plus the message, and the chunk that called it carries on,
    // so Run sees no error.
    ASSERT_EQ("", Run("co = coroutine.create(function() ThrowStd() end)\n"
                      "ok, err = coroutine.resume(co)"));
    EXPECT_EQ("false", Eval("ok"));
    EXPECT_EQ("C++ says no", Eval("err"));
}

} // namespace
