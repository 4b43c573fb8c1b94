#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LuaBind/LuaBind.h"
#include "support/LuaTestState.h"

namespace {

int g_alive = 0;

class Widget {
public:
    explicit Widget(int id = 0) : id_(id) { ++g_alive; }
    Widget(const Widget& other) : id_(other.id_) { ++g_alive; }
    ~Widget()
    {
        ++destroyed;
        --g_alive;
    }
    int Id() const { return id_; }

    static inline int destroyed = 0;
    // Set by a test: called from inside a method, to drop the last C++ owner mid-call.
    std::function<void()> onTouch;
    int Touch()
    {
        if (onTouch) onTouch();
        return id_;
    }

private:
    int id_;
};

// Keeps a Lua reference, to see it released safely when Lua closes.
struct Keeper {
    LuaBind::LuaRef kept;
    void Keep(LuaBind::LuaRef value) { kept = std::move(value); }
};

class OwnershipTest : public LuaTestState {
protected:
    OwnershipTest()
    {
        Widget::destroyed = 0;
        LuaBind::GetGlobalNamespace(L)
            .BeginClass<Widget>("Widget")
            .AddConstructor<int>()
            .AddFunction("Id", &Widget::Id)
            .AddFunction("Touch", &Widget::Touch)
            .EndClass()
            .BeginClass<Keeper>("Keeper")
            .AddConstructor<>()
            .AddFunction("Keep", &Keeper::Keep)
            .EndClass()
            .AddFunction("Copy", [](int id) { return Widget(id); })
            .AddFunction("Plain", [this] { return &plain; })
            .AddFunction("Shared", [this] { return shared; })
            .AddFunction("Weak", [this] { return std::weak_ptr<Widget>(shared); })
            .AddFunction("TakeShared", [this](std::shared_ptr<Widget> w) {
                taken = w;
                return w ? w->Id() : -1;
            });
    }

    void Collect() { Run("collectgarbage('collect'); collectgarbage('collect')"); }

    Widget plain{1};
    std::shared_ptr<Widget> shared = std::make_shared<Widget>(2);
    std::shared_ptr<Widget> taken;
};

TEST_F(OwnershipTest, LuaOwnedObjectsAreDestroyedWhenCollected)
{
    const int before = g_alive; // the fixture's own widgets
    ASSERT_EQ("", Run("a = Widget(10); b = Copy(11)"));
    EXPECT_EQ(before + 2, g_alive);
    EXPECT_EQ("11", Eval("b:Id()"));
    Run("a = nil; b = nil");
    Collect();
    EXPECT_EQ(before, g_alive);
    ASSERT_EQ("", Run("c = Widget(12)"));
    EXPECT_EQ(before + 1, g_alive);
    Close(); // lua_close collects the rest
    EXPECT_EQ(before, g_alive);
}

TEST_F(OwnershipTest, PlainPointersAreNeverDeletedByLua)
{
    ASSERT_EQ("", Run("p = Plain(); q = Plain()"));
    EXPECT_EQ("1", Eval("p:Id()"));
    EXPECT_EQ("true", Eval("p == q"));
    Run("p = nil; q = nil");
    Collect();
    Close();
    EXPECT_EQ(0, Widget::destroyed);
    EXPECT_EQ(1, plain.Id());
}

TEST_F(OwnershipTest, SharedObjectsLiveWhileLuaHoldsThem)
{
    ASSERT_EQ("", Run("s = Shared()"));
    EXPECT_EQ(2, shared.use_count());
    std::weak_ptr<Widget> watch = shared;
    shared.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ("2", Eval("s:Id()"));
    // Lua hands the same ownership back to C++.
    EXPECT_EQ("2", Eval("TakeShared(s)"));
    EXPECT_EQ(watch.lock(), taken);
    taken.reset();
    Run("s = nil");
    Collect();
    EXPECT_TRUE(watch.expired());

    // An object that only Lua owns cannot be handed out as a shared pointer.
    EXPECT_NE(std::string::npos, Eval("TakeShared(Widget(3))").find("Widget is not held by a shared pointer"));
    EXPECT_EQ("-1", Eval("TakeShared(nil)"));
}

TEST_F(OwnershipTest, ExpiredWeakObjectsRaiseLuaErrors)
{
    ASSERT_EQ("", Run("w = Weak()"));
    EXPECT_EQ(1, shared.use_count()); // Lua does not own it
    EXPECT_EQ("2", Eval("w:Id()"));
    shared.reset();
    EXPECT_EQ(1, Widget::destroyed);
    struct Case {
        const char* call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"w:Id()", "calling 'Id' on bad self (Widget object has expired)"},
        {"TakeShared(w)", "Widget object has expired"},
    };
    for (const Case& c : cases) {
        std::string error = Run(c.call);
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.call << " -> " << error;
    }
    EXPECT_EQ("nil", Eval("Weak()")); // an expired pointer is pushed as nil
}

TEST_F(OwnershipTest, WeakObjectStaysAliveDuringACallThatDropsItsOwner)
{
    ASSERT_EQ("", Run("w = Weak()"));
    shared->onTouch = [this] { shared.reset(); };
    EXPECT_EQ("2", Eval("w:Touch()")); // the object was still there to answer
    EXPECT_EQ(1, Widget::destroyed);
    EXPECT_NE(std::string::npos, Run("w:Touch()").find("expired"));
}

TEST_F(OwnershipTest, ObjectsHoldingReferencesAreSafeAtClose)
{
    ASSERT_EQ("", Run("k = Keeper(); k:Keep({1, 2, 3}); k2 = Keeper(); k2:Keep(k)"));
    Close(); // the Keepers' references are released while, or after, Lua closes
    SUCCEED();
}

} // namespace
