#include "Engine/EventDispatcher.h"

#include "Engine/EventListener.h"
#include "Engine/Node.h"

#include <algorithm>

namespace Engine {

namespace {

// A node's place in drawing order: the child indexes from its root down.
// Comparing two paths lexicographically gives pre-order, the order of
// drawing, in which a later path is drawn on top.
std::vector<std::size_t> DrawPath(const Node* node)
{
    std::vector<std::size_t> path;
    for (const Node* n = node; n->GetParent(); n = n->GetParent()) {
        const auto& siblings = n->GetParent()->GetChildren();
        path.push_back(static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), n) - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

EventDispatcher::~EventDispatcher()
{
    RemoveAllListeners();
}

bool EventDispatcher::Register(EventListener* listener, int fixedPriority, Node* node)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!listener || listener->m_registered) return false;
    listener->Retain();
    if (node) node->Retain();
    listener->m_registered = true;
    m_entries.push_back(Entry{listener, fixedPriority, node, m_nextOrder++});
    return true;
}

bool EventDispatcher::AddListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (fixedPriority == 0) return false;
    return Register(listener, fixedPriority, nullptr);
}

bool EventDispatcher::AddListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    if (!node) return false;
    return Register(listener, 0, node);
}

EventListenerCustom* EventDispatcher::AddCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback)
{
    EventListenerCustom* listener = EventListenerCustom::Create(eventName, std::move(callback));
    AddListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::Unregister(std::size_t index)
{
    Entry entry = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    entry.listener->m_registered = false;
    // A dispatch in progress holds its own references, so the objects stay
    // valid until it is done with them.
    entry.listener->Release();
    if (entry.node) entry.node->Release();
}

void EventDispatcher::RemoveListener(EventListener* listener)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].listener == listener) {
            Unregister(i);
            return;
        }
    }
}

void EventDispatcher::RemoveCustomListeners(const std::string& eventName)
{
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        EventListener* listener = m_entries[i].listener;
        if (listener->GetEventType() == Event::Type::Custom &&
            static_cast<EventListenerCustom*>(listener)->GetEventName() == eventName)
            Unregister(i);
    }
}

void EventDispatcher::RemoveListenersForNode(Node* node)
{
    for (std::size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].node == node) Unregister(i);
}

void EventDispatcher::RemoveAllListeners()
{
    while (!m_entries.empty()) Unregister(m_entries.size() - 1);
}

std::vector<EventDispatcher::Entry> EventDispatcher::OrderedFor(const Event& event) const
{
    std::vector<Entry> fixedBefore;
    std::vector<Entry> sceneGraph;
    std::vector<Entry> fixedAfter;
    for (const Entry& entry : m_entries) {
        if (!entry.listener->Accepts(event)) continue;
        if (entry.fixedPriority < 0)
            fixedBefore.push_back(entry);
        else if (entry.fixedPriority > 0)
            fixedAfter.push_back(entry);
        else if (entry.node->IsRunning())
            sceneGraph.push_back(entry);
    }
    auto byPriority = [](const Entry& a, const Entry& b) {
        return a.fixedPriority != b.fixedPriority ? a.fixedPriority < b.fixedPriority : a.order < b.order;
    };
    std::sort(fixedBefore.begin(), fixedBefore.end(), byPriority);
    std::sort(fixedAfter.begin(), fixedAfter.end(), byPriority);

    std::vector<std::pair<std::vector<std::size_t>, Entry>> drawn;
    for (const Entry& entry : sceneGraph) drawn.emplace_back(DrawPath(entry.node), entry);
    // Top-most first; a node's own listeners in the order they were added.
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.order < b.second.order;
    });

    std::vector<Entry> ordered = std::move(fixedBefore);
    for (auto& d : drawn) ordered.push_back(d.second);
    ordered.insert(ordered.end(), fixedAfter.begin(), fixedAfter.end());
    return ordered;
}

void EventDispatcher::DispatchEvent(Event& event)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::vector<Entry> ordered = OrderedFor(event);
    // The dispatch's own references: callbacks may remove (and so release)
    // any listener or node, including the one being called. Given back also
    // when a callback throws.
    struct Hold {
        const std::vector<Entry>& entries;
        int& depth;
        Hold(const std::vector<Entry>& e, int& d) : entries(e), depth(d)
        {
            for (const Entry& entry : entries) {
                entry.listener->Retain();
                if (entry.node) entry.node->Retain();
            }
            ++depth;
        }
        ~Hold()
        {
            --depth;
            for (const Entry& entry : entries) {
                entry.listener->Release();
                if (entry.node) entry.node->Release();
            }
        }
    } hold(ordered, m_dispatchDepth);

    for (const Entry& entry : ordered) {
        if (event.IsStopped()) break;
        if (!entry.listener->m_registered || !entry.listener->IsEnabled()) continue;
        if (entry.node && !entry.node->IsRunning()) continue;
        event.SetCurrentTarget(entry.node);
        entry.listener->Handle(event);
    }
    event.SetCurrentTarget(nullptr);
}

void EventDispatcher::DispatchCustomEvent(const std::string& eventName, void* userData)
{
    EventCustom event(eventName);
    event.SetUserData(userData);
    DispatchEvent(event);
}

} // namespace Engine
