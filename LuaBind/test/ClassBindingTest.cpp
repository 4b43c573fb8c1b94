/*
 * Binds a small C++ class hierarchy into a Lua table called Game and checks it from the Lua side.
 * The fixture constructor registers free functions, a base class and a class derived from it on
 * the state L, and the tests then run short Lua snippets and compare the resulting text or error
 * message. Registration order matters: a base class has to be registered before DeriveClass names
 * it, otherwise a BindError is thrown. Two tests register more on top of the fixture's bindings,
 * to cover reopening and misuse.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

class Counter {
public:
    Counter() = default;
    explicit Counter(int start) : value_(start) {}
    virtual ~Counter() = default;

    void Add(int n) { value_ += n; }
    int Value() const { return value_; }
    void SetValue(int v) { value_ = v; }
    std::string Describe(const std::string& prefix) const { return prefix + std::to_string(value_); }
    static int Twice(int n) { return 2 * n; }
    // Reads the stack itself: answers every argument after self, doubled.
    int Doubles(lua_State* L)
    {
        // The count is taken before the loop because each push raises the top. For Doubles(1, 2,
        // 3) n is 4, self included, so slots 2 to 4 are read, 2, 4 and 6 are pushed, and the
        // answer 3 tells Lua how many values on top of the stack are results.
        int n = lua_gettop(L);
        for (int i = 2; i <= n; ++i) lua_pushnumber(L, 2 * lua_tonumber(L, i));
        return n - 1;
    }

    // Bound twice by member pointer, as the writable 'visible' and as 'readonly', so the same
    // field shows both property modes.
    int visible = 7;

private:
    int value_ = 0;
};

// A second base, so that the derived object's Counter part does not start at its
// own address.
struct Tagged {
    virtual ~Tagged() = default;
    std::string tag = "tag";
};

// Counter is the second base on purpose: a Stepper pointer has to be shifted before it can serve
// as a Counter pointer, and a binding that merely reinterpreted the address would read the wrong
// bytes. The count itself starts at 0, since only the step is passed to the constructor.
class Stepper : public Tagged, public Counter {
public:
    explicit Stepper(int step) : step_(step) {}
    void Step() { Add(step_); }
    int StepSize() const { return step_; }

private:
    int step_;
};

// The two parameter kinds differ for Lua: the pointer accepts nil and then counts as 0, while the
// reference needs a real object.
int Sum(const Counter& a, const Counter* b)
{
    return a.Value() + (b ? b->Value() : 0);
}

class ClassBindingTest : public LuaTestState {
protected:
    ClassBindingTest()
    {
        // EndClass hands the chain back to the namespace, which is why DeriveClass can follow it
        // directly. Make returns by value, Shared a shared pointer and Plain a raw pointer, so
        // three ways of passing an object to Lua are covered. The last two lambdas capture the
        // fixture and read its members when called, so they must not be called after the fixture
        // is gone.
        LuaBind::GetGlobalNamespace(L)
            .BeginNamespace("Game")
            .AddFunction("Sum", &Sum)
            .AddFunction("Make", [](int v) { return Counter(v); })
            .AddFunction("Shared", [this]() { return shared; })
            .AddFunction("Plain", [this]() { return &plain; })
            .AddConstant("VERSION", 3)
            .BeginClass<Counter>("Counter")
            .AddConstructor<int>()
            .AddFunction("Add", &Counter::Add)
            .AddFunction("Value", &Counter::Value)
            .AddFunction("Describe", &Counter::Describe)
            .AddFunction("Doubles", &Counter::Doubles)
            .AddFunction("Reset", [](Counter& c) { c.SetValue(0); })
            .AddStaticFunction("Twice", &Counter::Twice)
            .AddProperty("value", &Counter::Value, &Counter::SetValue)
            .AddProperty("visible", &Counter::visible)
            .AddProperty("readonly", &Counter::visible, false)
            .EndClass()
            .DeriveClass<Stepper, Counter>("Stepper")
            .AddConstructor<int>()
            .AddFunction("Step", &Stepper::Step)
            .AddProperty("step", &Stepper::StepSize)
            .EndClass()
            .EndNamespace();
    }

    std::shared_ptr<Counter> shared = std::make_shared<Counter>(40);
    Counter plain{5};
};

TEST_F(ClassBindingTest, MembersAreReachableFromLua)
{
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Cases that need several statements wrap them in a function called on the spot, which keeps
    // them a single expression. select('#', ...) counts the results of Doubles and select(3, ...)
    // picks the third, 2 * 3 = 6. Two pushes of the same raw pointer compare equal, but two new
    // Counters do not. getmetatable answers false because a __metatable field hides the real
    // metatable from scripts.
    const std::vector<Case> cases = {
        {"Game.VERSION", "3"},
        {"Game.Counter.Twice(21)", "42"},
        {"(function() local c = Game.Counter(4); c:Add(3); return c:Value() end)()", "7"},
        {"Game.Counter(9):Describe('n=')", "n=9"},
        {"(function() local c = Game.Counter(1); c.value = 12; return c.value end)()", "12"},
        {"(function() local c = Game.Counter(1); c.visible = 8; return c.visible end)()", "8"},
        {"(function() local c = Game.Counter(6); c:Reset(); return c:Value() end)()", "0"},
        {"select('#', Game.Counter(0):Doubles(1, 2, 3))", "3"},
        {"select(3, Game.Counter(0):Doubles(1, 2, 3))", "6"},
        {"Game.Sum(Game.Counter(2), Game.Counter(3))", "5"},
        {"Game.Sum(Game.Counter(2), nil)", "2"},
        {"Game.Make(11):Value()", "11"},
        {"Game.Plain():Value()", "5"},
        {"Game.Shared():Value()", "40"},
        {"Game.Plain() == Game.Plain()", "true"},
        {"Game.Counter(1) == Game.Counter(1)", "false"},
        {"getmetatable(Game.Counter(1))", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
}

TEST_F(ClassBindingTest, DerivedClassHasItsBaseMembers)
{
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Add(1) on a Stepper(2) gives 1, not 2 or 3, because only Step uses the step size. Static
    // functions are inherited too, as Stepper.Twice shows.
    const std::vector<Case> cases = {
        {"(function() local s = Game.Stepper(5); s:Step(); s:Step(); return s:Value() end)()", "10"},
        {"(function() local s = Game.Stepper(2); s:Add(1); return s.value end)()", "1"},
        {"Game.Stepper(3).step", "3"},
        {"Game.Stepper.Twice(4)", "8"},
        // A Stepper goes where a Counter is expected; the pointer is adjusted.
        {"(function() local s = Game.Stepper(1); s:Step(); return Game.Sum(s, s) end)()", "2"},
        {"Game.Stepper(1):Describe('s')", "s0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
}

TEST_F(ClassBindingTest, MisuseRaisesLuaErrors)
{
    struct Case {
        const char* code;
        const char* message; // part of the error
    };
    // The dot calls pass self by hand, so that a wrong one can be given. Argument numbers in
    // method errors leave self out, hence #1 for Add('x'). The constructor error says #2 because a
    // value called through __call is itself the first argument. A Counter is refused where a
    // Stepper is needed: conversion goes only from derived to base.
    const std::vector<Case> cases = {
        {"Game.Counter(1).Add(nil, 1)", "calling 'Add' on bad self (Counter expected, got nil)"},
        {"Game.Counter(1).Add({}, 1)", "calling 'Add' on bad self (Counter expected, got table)"},
        {"Game.Counter(1):Add('x')", "bad argument #1 to 'Add' (number expected, got string)"},
        {"Game.Counter(1):Describe()", "bad argument #1 to 'Describe' (string expected, got no value)"},
        {"Game.Sum(1, nil)", "bad argument #1 to 'Sum' (Counter expected, got number)"},
        {"Game.Sum(Game.Counter(1), 'x')", "bad argument #2 to 'Sum' (Counter expected, got string)"},
        {"Game.Stepper.Step(Game.Counter(1))", "on bad self (Stepper expected, got Counter)"},
        {"Game.Counter(1).readonly = 3", "no writable member 'readonly' in class 'Counter'"},
        {"Game.Counter(1).nothing = 3", "no writable member 'nothing' in class 'Counter'"},
        {"Game.Counter('a')", "bad argument #2 to 'Counter' (number expected, got string)"},
    };
    for (const Case& c : cases) {
        std::string error = Run(c.code);
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.code << " -> " << error;
    }
    // Reading an unknown member gives nil, as with a plain table, while writing one raises an
    // error.
    EXPECT_EQ("nil", Eval("Game.Counter(1).nothing"));
}

TEST_F(ClassBindingTest, ReopeningANamespaceOrClassKeepsWhatIsThere)
{
    // The same names are opened again, and Sum and the Counter constructor from the fixture must
    // still work afterwards. Triple adds twice the current value: 2 + 2 * 2 = 6.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Game")
        .AddFunction("Three", [] { return 3; })
        .BeginClass<Counter>("Counter")
        .AddFunction("Triple", [](Counter& c) { c.Add(2 * c.Value()); })
        .EndClass()
        .EndNamespace();
    EXPECT_EQ("3", Eval("Game.Three()"));
    EXPECT_EQ("5", Eval("Game.Sum(Game.Counter(5), nil)"));
    EXPECT_EQ("6", Eval("(function() local c = Game.Counter(2); c:Triple(); return c:Value() end)()"));
}

TEST_F(ClassBindingTest, RegistrationMisuseThrowsBindError)
{
    struct Unregistered {};
    struct Derived : Unregistered {};
    auto ns = LuaBind::GetGlobalNamespace(L);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_THROW((ns.DeriveClass<Derived, Unregistered>("Derived")), LuaBind::BindError);
    // Nothing was begun on the global namespace, so there is nothing to end.
    EXPECT_THROW(ns.EndNamespace(), LuaBind::BindError);
    lua_pushnumber(L, 1);
    lua_setglobal(L, "Taken");
    // Taken already holds a number, so it cannot be opened as a namespace, and BeginNamespace
    // refuses.
    EXPECT_THROW(ns.BeginNamespace("Taken"), LuaBind::BindError);
    // Registering a function whose result type is unknown succeeds; the error comes only when Lua
    // calls it and the result has to be pushed.
    ns.AddFunction("Give", [] { return Unregistered{}; });
    EXPECT_NE(std::string::npos, Run("Give()").find("is not registered"));
    // Neither the refused registrations nor the failed call may leave values on the Lua stack.
    EXPECT_EQ(0, lua_gettop(L));
}

} // namespace
