// Method calls whose self is read straight from the userdata when it is exactly
// the class the method was bound on, and through the general path otherwise: each
// case here is one a shortcut could get wrong.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

class Meter {
public:
    explicit Meter(int value = 0) : value_(value) {}
    virtual ~Meter() = default;
    int Value() const { return value_; }
    void Set(int value) { value_ = value; }
    long long Wide(long long n) const { return n; }
    unsigned Narrow(unsigned n) const { return n; }
    // Answers its argument count, to show that self did not disturb the stack.
    int Count(lua_State* L)
    {
        lua_pushinteger(L, lua_gettop(L));
        return 1;
    }

private:
    int value_;
};

// Another base first, so the Meter part of a Gauge starts past the Gauge's address.
struct Label {
    virtual ~Label() = default;
    std::string text = "label";
};

class Gauge : public Label, public Meter {
public:
    explicit Gauge(int value) : Meter(value) {}
    int Twice() const { return 2 * Value(); }
};

class Unrelated {
public:
    int Value() const { return -1; }
};

int PushLightUserdata(lua_State* L)
{
    static int somewhere = 0;
    lua_pushlightuserdata(L, &somewhere);
    return 1;
}

// A full userdata of another library, as large as any LuaBind header and zeroed.
int PushForeignUserdata(lua_State* L)
{
    std::memset(lua_newuserdata(L, 256), 0, 256);
    return 1;
}

class CallPathTest : public LuaTestState {
protected:
    CallPathTest()
    {
        LuaBind::GetGlobalNamespace(L)
            .BeginClass<Meter>("Meter")
            .AddConstructor<int>()
            .AddFunction("Value", &Meter::Value)
            .AddFunction("Set", &Meter::Set)
            .AddFunction("Wide", &Meter::Wide)
            .AddFunction("Narrow", &Meter::Narrow)
            .AddFunction("Count", &Meter::Count)
            .EndClass()
            .DeriveClass<Gauge, Meter>("Gauge")
            .AddConstructor<int>()
            .AddFunction("Twice", &Gauge::Twice)
            .EndClass()
            .BeginClass<Unrelated>("Unrelated")
            .AddFunction("Value", &Unrelated::Value)
            .EndClass()
            .AddFunction("Plain", [this] { return &plain; })
            .AddFunction("GaugeAsMeter", [this]() -> Meter* { return &gauge; })
            .AddFunction("GaugeAsGauge", [this] { return &gauge; })
            .AddFunction("SharedGauge", [this] { return sharedGauge; })
            .AddFunction("WeakMeter", [this] { return std::weak_ptr<Meter>(weakTarget); })
            .AddFunction("Other", [this] { return &unrelated; })
            .AddFunction("Light", &PushLightUserdata)
            .AddFunction("Foreign", &PushForeignUserdata);
    }

    // Runs __gc of the global name's userdata now, as the collector would, while Lua
    // still holds the value.
    void FinalizeGlobal(const char* name)
    {
        lua_getglobal(L, name);
        ASSERT_TRUE(lua_getmetatable(L, -1));
        lua_getfield(L, -1, "__gc");
        lua_pushvalue(L, -3);
        ASSERT_EQ(0, lua_pcall(L, 1, 0, 0));
        lua_pop(L, 2);
    }

    Meter plain{5};
    Gauge gauge{21};
    std::shared_ptr<Gauge> sharedGauge = std::make_shared<Gauge>(8);
    std::shared_ptr<Meter> weakTarget = std::make_shared<Meter>(9);
    Unrelated unrelated;
};

TEST_F(CallPathTest, SelfOfTheWrongKindIsRefusedWithTheUsualMessage)
{
    struct Case {
        const char* self;
        const char* got;
    };
    const std::vector<Case> cases = {
        {"nil", "nil"},
        {"5", "number"},
        {"'5'", "string"},
        {"{}", "table"},
        {"true", "boolean"},
        {"print", "function"},
        {"Light()", "userdata"},
        {"Foreign()", "userdata"},
        {"io.stdout", "userdata"},
        {"Other()", "Unrelated"},
        {"coroutine.create(print)", "thread"},
    };
    for (const Case& c : cases) {
        std::string error = Run(std::string("Meter(1).Value(") + c.self + ")");
        std::string expected = std::string("calling 'Value' on bad self (Meter expected, got ") + c.got + ")";
        EXPECT_NE(std::string::npos, error.find(expected)) << c.self << " -> " << error;
    }
    // A numeric self is not turned into a string on its way past.
    EXPECT_EQ("number", Eval("(function() local n = 5; pcall(Meter(1).Value, n); return type(n) end)()"));
}

TEST_F(CallPathTest, EveryHolderReachesItsObject)
{
    struct Case {
        const char* call;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"Meter(3):Value()", "3"},                                        // owned by Lua
        {"Plain():Value()", "5"},                                         // a plain pointer
        {"GaugeAsMeter():Value()", "21"},                                 // a derived object pushed as its base
        {"GaugeAsGauge():Value()", "21"},                                 // a base method on the derived class
        {"GaugeAsGauge():Twice()", "42"}, {"SharedGauge():Value()", "8"}, // a shared pointer, derived class
        {"Gauge(4):Value()", "4"},                                        // owned by Lua, derived class
        {"WeakMeter():Value()", "9"},                                     // a live weak pointer
        {"Meter(1):Count(nil, 2)", "3"},                                  // a raw method sees its whole stack
        {"Meter(1):Count()", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, Eval(c.call)) << c.call;
    }
    EXPECT_EQ("", Run("local m = Plain(); m:Set(7)"));
    EXPECT_EQ(7, plain.Value());
    EXPECT_EQ("", Run("GaugeAsGauge():Set(30)"));
    EXPECT_EQ(30, gauge.Value());
    EXPECT_NE(std::string::npos, Run("GaugeAsMeter():Twice()").find("attempt to call method 'Twice'"));
    EXPECT_NE(std::string::npos, Run("Gauge.Twice(Plain())").find("bad self (Gauge expected, got Meter)"));
}

TEST_F(CallPathTest, ObjectsThatAreGoneAreRefused)
{
    ASSERT_EQ("", Run("owned = Meter(1); shared = SharedGauge(); weak = WeakMeter()"));
    FinalizeGlobal("owned");
    FinalizeGlobal("shared");
    weakTarget.reset();
    EXPECT_NE(std::string::npos, Run("owned:Value()").find("bad self (object has been collected)"));
    EXPECT_NE(std::string::npos, Run("shared:Value()").find("bad self (object has been collected)"));
    EXPECT_NE(std::string::npos, Run("weak:Value()").find("bad self (Meter object has expired)"));
    EXPECT_EQ(1, sharedGauge.use_count()) << "the finalized userdata let its share go";
}

TEST_F(CallPathTest, IntegerArgumentsAtTheirEdges)
{
    struct Case {
        const char* call;
        const char* result; // or part of the error
    };
    const std::vector<Case> cases = {
        {"m:Wide(0)", "0"},
        {"m:Wide('0')", "0"},
        {"m:Wide(-0.0)", "0"},
        {"m:Wide(' 12 ')", "12"},
        {"m:Wide(2^53)", "9.007199254741e+15"},
        {"m:Wide(-2^63)", "-9.2233720368548e+18"},
        {"m:Wide(2^63)", "number has no integer representation"},
        {"m:Wide(-2^63 * 2)", "number has no integer representation"},
        {"m:Wide(0/0)", "number has no integer representation"},
        {"m:Wide(-math.huge)", "number has no integer representation"},
        {"m:Wide('')", "bad argument #1 to 'Wide' (number expected, got string)"},
        {"m:Wide()", "bad argument #1 to 'Wide' (number expected, got no value)"},
        {"m:Wide(false)", "bad argument #1 to 'Wide' (number expected, got boolean)"},
        {"m:Wide(m)", "bad argument #1 to 'Wide' (number expected, got Meter)"},
        {"m:Narrow(-1)", "4294967295"},
        {"m:Narrow(2^32)", "0"},
        {"m:Narrow(0.5)", "0"},
        {"m:Narrow(-0.5)", "0"},
    };
    ASSERT_EQ("", Run("m = Meter(1)"));
    for (const Case& c : cases) {
        std::string result = Eval(c.call);
        EXPECT_NE(std::string::npos, result.find(c.result)) << c.call << " -> " << result;
    }
}

} // namespace
