/*
 * Exercises LuaRef, the C++ handle to a Lua value: how long it keeps the value alive, how calls
 * and field access report errors, and how values are cast. The lifetime tests watch an object
 * through a weak Lua table, which does not keep it alive, and force collections to see whether a
 * reference still holds it. Several tests end by checking that the Lua stack is empty, so these
 * operations must leave nothing behind.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

using LuaBind::LuaException;
using LuaBind::LuaRef;

class LuaRefTest : public LuaTestState {
protected:
    // Whether the value kept in the weak table under name has been collected.
    bool Collected(const char* name)
    {
        Run("collectgarbage('collect'); collectgarbage('collect')");
        return Eval(std::string("weak.") + name) == "nil";
    }
};

TEST_F(LuaRefTest, ReferenceKeepsItsValueUntilTheLastCopyGoes)
{
    // Once the chunk ends its local t is gone, so holder is the only strong reference left in Lua.
    ASSERT_EQ("", Run("weak = setmetatable({}, {__mode = 'v'})\n"
                      "local t = {answer = 42}\n"
                      "weak.t = t\n"
                      "holder = t"));
    {
        LuaRef ref = LuaRef::Global(L, "holder");
        Run("holder = nil");
        LuaRef copy = ref;
        LuaRef assigned;
        assigned = copy;
        LuaRef moved = std::move(ref);
        EXPECT_FALSE(Collected("t"));
        EXPECT_EQ(42, moved.Get("answer").Cast<int>());
        EXPECT_EQ(42, assigned.Get("answer").Cast<int>());
        EXPECT_TRUE(ref.IsNil()); // NOLINT: a moved-from reference is nil
        // Dropping moved and copy, after ref was emptied by the move, leaves assigned as the one
        // remaining owner. It goes at the end of the block, and only then may the table be
        // collected.
        moved = LuaRef();
        copy = LuaRef(L);
        EXPECT_FALSE(Collected("t")); // assigned still refers to it
    }
    EXPECT_TRUE(Collected("t"));
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaRefTest, LastCopyDroppedOnAnotherThreadIsReleasedOnTheLuaThread)
{
    ASSERT_EQ("", Run("weak = setmetatable({}, {__mode = 'v'})\n"
                      "holder = {}\n"
                      "weak.t = holder"));
    LuaRef ref = LuaRef::Global(L, "holder");
    Run("holder = nil");
    // The sole reference moves into the lambda, so the assignment on the worker thread drops the
    // last one. A Lua state must not be used from two threads at once, so the release cannot
    // happen there.
    std::thread worker([kept = std::move(ref)]() mutable { kept = LuaRef(); });
    // Joining first makes sure that the drop has happened before the checks below.
    worker.join();
    EXPECT_FALSE(Collected("t")); // only recorded so far
    LuaRef::Global(L, "weak");    // the next use on this thread releases it
    EXPECT_TRUE(Collected("t"));
}

TEST_F(LuaRefTest, ReferencesOutliveAClosedState)
{
    LuaRef table = LuaRef::NewTable(L);
    table.RawSet("x", 1);
    LuaRef function = LuaRef::Make(L, std::string("not a function"));
    LuaRef copy = table;
    // From here on the handles refer to a closed state: queries answer nil, null or 0, while calls
    // and field access throw.
    Close();
    EXPECT_FALSE(table.IsStateOpen());
    EXPECT_TRUE(table.IsNil());
    EXPECT_EQ(nullptr, table.State());
    EXPECT_EQ(0u, copy.Length());
    EXPECT_THROW(function(), LuaException);
    EXPECT_THROW(table.Get("x"), LuaException);
    LuaRef third = copy; // copying and destroying touch no freed state
    third = table;
}

TEST_F(LuaRefTest, ProtectedCallsAnswerTheFirstResultOrThrowTheLuaMessage)
{
    ASSERT_EQ("", Run("function add(a, b) return a + b, 'ignored' end\n"
                      "function fail(v) error(v, 0) end\n"
                      "function nothing() end"));
    // Only the first result is kept, so 'ignored' is dropped; a function without results gives
    // nil.
    EXPECT_EQ(5, LuaRef::Global(L, "add")(2, 3).Cast<int>());
    EXPECT_TRUE(LuaRef::Global(L, "nothing")().IsNil());

    struct Case {
        const char* code; // argument of fail(...), or a global to call
        std::string message;
    };
    // A number is turned into text for the message, but a table or nil has no text and is replaced
    // by a fixed one.
    const std::vector<Case> cases = {
        {"'plain text'", "plain text"},
        {"12", "12"},
        {"{}", "missing error"},
        {"nil", "missing error"},
    };
    for (const Case& c : cases) {
        // The value goes through a global so that it reaches fail as a LuaRef of whatever type it
        // has.
        ASSERT_EQ("", Run(std::string("arg = ") + c.code));
        try {
            LuaRef::Global(L, "fail")(LuaRef::Global(L, "arg"));
            ADD_FAILURE() << c.code << " did not throw";
        } catch (const LuaException& e) {
            EXPECT_EQ(c.message, e.what()) << c.code;
        }
    }
    try {
        LuaRef::Global(L, "missing")(1);
        ADD_FAILURE() << "calling nil did not throw";
    } catch (const LuaException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("attempt to call a nil value")) << e.what();
    }
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaRefTest, MethodCallsPassTheTableAsSelf)
{
    ASSERT_EQ("", Run("callbacks = {base = 10}\n"
                      "function callbacks:Offset(n) return self.base + n end\n"
                      "function callbacks:Fail() error('method failed', 0) end"));
    LuaRef callbacks = LuaRef::Global(L, "callbacks");
    // self.base is found only if the table is passed ahead of the argument: 10 + 3 = 13.
    EXPECT_EQ(13, callbacks.CallMethod("Offset", 3).Cast<int>());
    EXPECT_THROW(callbacks.CallMethod("Missing"), LuaException);
    try {
        callbacks.CallMethod("Fail");
    } catch (const LuaException& e) {
        EXPECT_STREQ("method failed", e.what());
    }
    EXPECT_THROW(LuaRef(L).CallMethod("Anything"), LuaException); // nil has no methods
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaRefTest, GetAndSetRunMetamethodsRawAccessDoesNot)
{
    // __newindex only records the key and stores nothing, so a Set that runs it leaves the field
    // absent and the log one longer.
    ASSERT_EQ("", Run("log = {}\n"
                      "proxy = setmetatable({}, {\n"
                      "  __index = function(t, k) return 'meta ' .. k end,\n"
                      "  __newindex = function(t, k, v) log[#log + 1] = k end})\n"
                      "strict = setmetatable({}, {__index = function(t, k) error('no ' .. k, 0) end})"));
    LuaRef proxy = LuaRef::Global(L, "proxy");
    EXPECT_EQ("meta x", proxy.Get("x").Cast<std::string>());
    EXPECT_EQ("meta y", proxy["y"].Cast<std::string>());
    EXPECT_TRUE(proxy.RawGet("x").IsNil());
    proxy.Set("a", 1);
    proxy.RawSet("b", 2);
    // Set("a") went to the log alone, while RawSet("b") stored its value directly and added no
    // entry, so the log length stays 1.
    EXPECT_EQ("nil", Eval("rawget(proxy, 'a')"));
    EXPECT_EQ("2", Eval("rawget(proxy, 'b')"));
    EXPECT_EQ("1", Eval("#log"));
    EXPECT_EQ(1u, LuaRef::Global(L, "log").Length());

    try {
        LuaRef::Global(L, "strict").Get("field");
        ADD_FAILURE() << "no throw";
    } catch (const LuaException& e) {
        EXPECT_STREQ("no field", e.what());
    }
    EXPECT_THROW(LuaRef(L).Get("x"), LuaException);
    // Raw access has no metamethod to fall back on and needs a real table, so nil is reported as a
    // TypeError.
    EXPECT_THROW(LuaRef(L).RawGet("x"), LuaBind::TypeError);
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(LuaRefTest, CastsAndTypes)
{
    ASSERT_EQ("", Run("t = {n = 7, s = '8', f = function() end, b = false}"));
    LuaRef t = LuaRef::Global(L, "t");
    EXPECT_TRUE(t.IsTable());
    EXPECT_TRUE(t["f"].IsFunction());
    EXPECT_TRUE(t["n"].IsNumber());
    EXPECT_TRUE(t["s"].IsString());
    EXPECT_TRUE(t["b"].IsBool());
    // Casts follow Lua's own coercion, so the string '8' reads as a number and the number 7 as a
    // string.
    EXPECT_EQ(8, t["s"].Cast<int>());
    EXPECT_EQ("7", t["n"].Cast<std::string>());
    EXPECT_FALSE(t["b"].Cast<bool>());
    EXPECT_THROW(t["f"].Cast<int>(), LuaBind::TypeError);
    // A missing field is nil, which does not convert to a string.
    EXPECT_THROW(t["missing"].Cast<std::string>(), LuaBind::TypeError);
    EXPECT_TRUE(t.RawEquals(LuaRef::Global(L, "t")));
    EXPECT_FALSE(t.RawEquals(t["f"]));
    EXPECT_EQ("7", t["n"].ToString());
    // A default-constructed reference belongs to no state and still prints as nil.
    EXPECT_EQ("nil", LuaRef().ToString());
    EXPECT_EQ(0, lua_gettop(L));
}

} // namespace
