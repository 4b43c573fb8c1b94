/*
 * Drives the dispatcher with listeners that push their name into a shared log, then compares the
 * log with the order or silence expected. The fixture owns both the dispatcher and the log, and
 * its helpers build listeners whose callbacks capture the fixture, so those listeners have to be
 * dropped before it goes. Where lifetime matters, a test clears the release pool first, which
 * leaves the dispatcher's reference as the one keeping the listener or node alive.
 */
#include "Engine/EventDispatcher.h"
#include "Engine/EventListener.h"
#include "Engine/Node.h"
#include "Engine/ReleasePool.h"
#include "Engine/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

struct EventDispatcherTest : ::testing::Test {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;

    // The body runs before the members are destroyed, so listeners that capture the fixture leave
    // the dispatcher while the log still exists. Clearing the pool afterwards gives up references
    // still pending from Create.
    ~EventDispatcherTest() override
    {
        dispatcher.RemoveAllListeners();
        ReleasePool::GetInstance().Clear();
    }

    EventListenerCustom* Custom(const std::string& event, const std::string& name)
    {
        // The name is captured by value because the parameter is gone by the time an event is
        // dispatched.
        return EventListenerCustom::Create(event, [this, name](EventCustom*) { calls.push_back(name); });
    }

    EventListenerKeyboard* KeyReleased(const std::string& name)
    {
        auto* listener = EventListenerKeyboard::Create();
        // Just the release handler is set, so a key press must pass this listener without leaving
        // a trace in the log.
        listener->OnKeyReleased = [this, name](KeyCode, Event*) { calls.push_back(name); };
        return listener;
    }
};

TEST_F(EventDispatcherTest, CustomEventsReachTheirNameInPriorityThenAdditionOrder)
{
    struct Row {
        int priority;
        const char* name;
    };
    // The two entries of priority 1 stand apart and the list is unsorted, so the result -3, 1, 1,
    // 2, 5 has to come from sorting that keeps equal priorities in addition order.
    const Row rows[] = {{5, "p5"}, {1, "p1-first"}, {-3, "m3"}, {1, "p1-second"}, {2, "p2"}};
    for (const Row& row : rows)
        ASSERT_TRUE(dispatcher.AddListenerWithFixedPriority(Custom("Ready", row.name), row.priority));
    // Shares priority 1 with two of the listeners above, so only the event name can keep it out of
    // the log.
    dispatcher.AddListenerWithFixedPriority(Custom("Other", "other"), 1);

    dispatcher.DispatchCustomEvent("Ready");

    EXPECT_EQ((std::vector<std::string>{"m3", "p1-first", "p1-second", "p2", "p5"}), calls);
}

TEST_F(EventDispatcherTest, CustomEventCarriesTheSendersData)
{
    int payload = 7;
    void* seen = nullptr;
    dispatcher.AddCustomEventListener("Data", [&](EventCustom* event) { seen = event->GetUserData(); });
    dispatcher.DispatchCustomEvent("Data", &payload);
    // Compares addresses, not values: a copy of the payload would fail here.
    EXPECT_EQ(&payload, seen);
}

TEST_F(EventDispatcherTest, RefusesPriorityZeroAndASecondRegistration)
{
    auto* listener = Custom("Ready", "a");
    // The refused call must leave the listener unregistered, since the next line adds the same
    // object and expects success. The third call fails although its priority differs: being
    // registered already is what counts.
    EXPECT_FALSE(dispatcher.AddListenerWithFixedPriority(listener, 0));
    EXPECT_TRUE(dispatcher.AddListenerWithFixedPriority(listener, 1));
    EXPECT_FALSE(dispatcher.AddListenerWithFixedPriority(listener, 2));
    EXPECT_EQ(1u, dispatcher.GetListenerCount());
}

TEST_F(EventDispatcherTest, ListenerRemovingItselfInItsCallbackIsSafeAndHearsNoMore)
{
    // The dispatcher's reference is the only one: removal inside the call
    // would free the running listener without the dispatch's own hold.
    int heard = 0;
    // Declared before the listener is created so that the callback can capture it by reference. It
    // is assigned before the first dispatch reads it.
    EventListenerCustom* self = nullptr;
    self = dispatcher.AddCustomEventListener("Entered", [&](EventCustom*) {
        ++heard;
        dispatcher.RemoveListener(self);
        // Reads the lambda's captures after the removal, so the closure must still be alive at
        // this point.
        calls.push_back("after removal");
    });
    ReleasePool::GetInstance().Clear();
    ASSERT_EQ(1u, self->GetReferenceCount());

    dispatcher.DispatchCustomEvent("Entered");
    // The second event finds no listener, which is why the counter stays at 1.
    dispatcher.DispatchCustomEvent("Entered");

    EXPECT_EQ(1, heard);
    EXPECT_EQ((std::vector<std::string>{"after removal"}), calls);
    EXPECT_EQ(0u, dispatcher.GetListenerCount());
}

TEST_F(EventDispatcherTest, ListenerRemovedByAnEarlierOneIsNotCalledInTheSameDispatch)
{
    // Created before the first listener so that its callback can name it, but registered after it
    // with priority 2, so it is still to come when the removal happens.
    auto* later = Custom("Go", "later");
    dispatcher.AddListenerWithFixedPriority(EventListenerCustom::Create("Go",
                                                                        [&](EventCustom*) {
                                                                            calls.push_back("first");
                                                                            dispatcher.RemoveListener(later);
                                                                        }),
                                            1);
    dispatcher.AddListenerWithFixedPriority(later, 2);
    // With the pool's references gone, the removal inside the callback takes away the dispatcher's
    // own reference to a listener the running dispatch has yet to reach.
    ReleasePool::GetInstance().Clear();

    dispatcher.DispatchCustomEvent("Go");

    EXPECT_EQ((std::vector<std::string>{"first"}), calls);
}

TEST_F(EventDispatcherTest, ListenerAddedDuringADispatchHearsFromTheNextEvent)
{
    bool added = false;
    dispatcher.AddCustomEventListener("Go", [&](EventCustom*) {
        calls.push_back("adder");
        // The flag keeps the second dispatch from registering yet another listener.
        if (!added) {
            added = true;
            // Priority 5 would place the new listener later in the running dispatch, yet the first
            // log holds just "adder". The second event appends "adder" and then "new".
            dispatcher.AddListenerWithFixedPriority(Custom("Go", "new"), 5);
        }
    });
    dispatcher.DispatchCustomEvent("Go");
    EXPECT_EQ((std::vector<std::string>{"adder"}), calls);
    dispatcher.DispatchCustomEvent("Go");
    EXPECT_EQ((std::vector<std::string>{"adder", "adder", "new"}), calls);
}

TEST_F(EventDispatcherTest, StopPropagationEndsDelivery)
{
    dispatcher.AddListenerWithFixedPriority(EventListenerCustom::Create("Go",
                                                                        [&](EventCustom* e) {
                                                                            calls.push_back("stopper");
                                                                            e->StopPropagation();
                                                                        }),
                                            1);
    dispatcher.AddListenerWithFixedPriority(Custom("Go", "after"), 2);
    dispatcher.DispatchCustomEvent("Go");
    EXPECT_EQ((std::vector<std::string>{"stopper"}), calls);
}

TEST_F(EventDispatcherTest, KeyReleasedGoesToRunningNodesTopMostFirstBetweenTheFixedPriorities)
{
    // The tree is scene with the children back and front, and front with frontChild. The node
    // offStage has no parent and is never entered.
    Scene* scene = Scene::Create();
    Node* back = Node::Create();
    Node* front = Node::Create();
    Node* frontChild = Node::Create();
    Node* offStage = Node::Create();
    scene->AddChild(back);
    scene->AddChild(front);
    front->AddChild(frontChild);
    // The test takes its own references to the two roots and gives them back at the end, once the
    // listeners are gone.
    scene->Retain();
    offStage->Retain();
    // Entering the scene sets its whole tree running, which is what lets the scene graph listeners
    // hear events.
    scene->OnEnter();

    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("scene"), scene);
    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("back"), back);
    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("front"), front);
    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("frontChild"), frontChild);
    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("offStage"), offStage);
    // Both fixed listeners are added last, so their places at the two ends come from the sign of
    // the priority: negative before the scene graph, positive after it.
    dispatcher.AddListenerWithFixedPriority(KeyReleased("fixed-1"), -1);
    dispatcher.AddListenerWithFixedPriority(KeyReleased("fixed+1"), 1);

    EventKeyboard released(KeyCode::Back, false);
    dispatcher.DispatchEvent(released);
    // Scene graph listeners hear in reverse drawing order: a child before its parent, the later
    // sibling before the earlier one, and the scene last.
    EXPECT_EQ((std::vector<std::string>{"fixed-1", "frontChild", "front", "back", "scene", "fixed+1"}), calls);

    calls.clear();
    EventKeyboard pressed(KeyCode::Back, true);
    dispatcher.DispatchEvent(pressed);
    EXPECT_TRUE(calls.empty()) << "only release handlers are set";

    calls.clear();
    // Leaving the stage silences the node listeners without removing them, so the same event now
    // reaches the two fixed ones.
    scene->OnExit();
    dispatcher.DispatchEvent(released);
    EXPECT_EQ((std::vector<std::string>{"fixed-1", "fixed+1"}), calls);

    dispatcher.RemoveAllListeners();
    scene->Release();
    offStage->Release();
}

TEST_F(EventDispatcherTest, SceneGraphListenerKeepsItsNodeUntilRemoved)
{
    Node* node = Node::Create();
    dispatcher.AddListenerWithSceneGraphPriority(KeyReleased("n"), node);
    ReleasePool::GetInstance().Clear();
    // The pool has let go of the node, so the remaining reference is the one held for the
    // registered listener.
    EXPECT_EQ(1u, node->GetReferenceCount());
    // Keeps the node alive through the removal so that its count can still be read: 1 + 1 - 1 = 1.
    node->Retain();
    dispatcher.RemoveListenersForNode(node);
    EXPECT_EQ(1u, node->GetReferenceCount());
    EXPECT_EQ(0u, dispatcher.GetListenerCount());
    node->Release();
}

TEST_F(EventDispatcherTest, DisabledListenerStaysButIsNotCalled)
{
    auto* listener = Custom("Go", "a");
    dispatcher.AddListenerWithFixedPriority(listener, 1);
    listener->SetEnabled(false);
    dispatcher.DispatchCustomEvent("Go");
    EXPECT_TRUE(calls.empty());
    // Enabling takes effect without adding the listener again, so it must have kept its
    // registration while it was off.
    listener->SetEnabled(true);
    dispatcher.DispatchCustomEvent("Go");
    EXPECT_EQ(1u, calls.size());
}

TEST_F(EventDispatcherTest, ThrowingListenerLeavesTheDispatcherUsable)
{
    auto* thrower = EventListenerCustom::Create("Go", [](EventCustom*) { throw std::runtime_error("boom"); });
    dispatcher.AddListenerWithFixedPriority(thrower, 1);
    ReleasePool::GetInstance().Clear();
    EXPECT_THROW(dispatcher.DispatchCustomEvent("Go"), std::runtime_error);
    // The exception passes through the dispatch, so the dispatching state has to be undone while
    // the stack unwinds.
    EXPECT_FALSE(dispatcher.IsDispatching());
    // A hold the dispatch took and did not give back would show as a count above 1.
    EXPECT_EQ(1u, thrower->GetReferenceCount());
    dispatcher.RemoveCustomListeners("Go");
    EXPECT_EQ(0u, dispatcher.GetListenerCount());
}

} // namespace
