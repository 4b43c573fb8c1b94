#pragma once

#include "Engine/Event.h"

#include "Nodrik/ThreadChecker.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

class EventListener;
class EventListenerCustom;
class Node;

// Delivers events to listeners, in this order: fixed priorities below 0
// (ascending), then scene-graph listeners of running nodes (the node drawn
// last first: later siblings and deeper children before their elders), then
// fixed priorities above 0 (ascending). Listeners of equal priority are
// called in the order they were added.
//
//   dispatcher.AddCustomEventListener("Ready", [](EventCustom*) { ... });  // priority 1
//   dispatcher.DispatchCustomEvent("Ready");
//
// The dispatcher holds a reference on each registered listener, and on the
// node of each scene-graph listener, until the listener is removed. A
// listener may remove itself or any other listener from inside its callback:
// a removed listener is not called again, not even later in the same
// dispatch. A listener added during a dispatch first hears the next event.
// Main thread only (checked in checking builds).
class EventDispatcher {
public:
    EventDispatcher() = default;
    ~EventDispatcher();

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Priority 0 belongs to the scene graph and is refused, as is a listener
    // that is already registered; both answer false.
    bool AddListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // The listener hears events only while the node is running (on stage).
    bool AddListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // A custom-event listener with fixed priority 1; the dispatcher's
    // reference is the only one, so the answer is valid until it is removed.
    EventListenerCustom* AddCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void RemoveListener(EventListener* listener);
    void RemoveCustomListeners(const std::string& eventName);
    void RemoveListenersForNode(Node* node);
    void RemoveAllListeners();

    void DispatchEvent(Event& event);
    void DispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    std::size_t GetListenerCount() const { return m_entries.size(); }
    bool IsDispatching() const { return m_dispatchDepth > 0; }
    // Lets the next call bind the thread check anew (a fresh process's state).
    void DetachFromThread() { m_threadChecker.Detach(); }

private:
    struct Entry {
        EventListener* listener;
        int fixedPriority; // 0 for a scene-graph listener
        Node* node;        // scene-graph listeners only
        unsigned long order;
    };

    bool Register(EventListener* listener, int fixedPriority, Node* node);
    void Unregister(std::size_t index);
    std::vector<Entry> OrderedFor(const Event& event) const;

    std::vector<Entry> m_entries;
    unsigned long m_nextOrder = 0;
    int m_dispatchDepth = 0;
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Engine
