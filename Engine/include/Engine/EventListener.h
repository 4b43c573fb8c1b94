#pragma once

#include "Engine/Event.h"
#include "Engine/Ref.h"

#include <functional>
#include <string>

namespace Engine {

// A receiver of events, registered with an EventDispatcher. The dispatcher
// holds a reference while the listener is registered.
//
//   auto* listener = EventListenerCustom::Create("Ready", [](EventCustom*) { ... });
//   dispatcher.AddListenerWithFixedPriority(listener, 1);
class EventListener : public Ref {
public:
    Event::Type GetEventType() const { return m_eventType; }
    // A disabled listener stays registered but is not called.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsRegistered() const { return m_registered; }

    // Whether this listener wants the event; the dispatcher calls Handle()
    // only when it does.
    virtual bool Accepts(const Event& event) const = 0;
    virtual void Handle(Event& event) = 0;

protected:
    explicit EventListener(Event::Type eventType) : m_eventType(eventType) {}
    ~EventListener() override = default;

private:
    friend class EventDispatcher;

    Event::Type m_eventType;
    bool m_enabled = true;
    bool m_registered = false;
};

// Listens for the custom events of one name.
class EventListenerCustom : public EventListener {
public:
    using Callback = std::function<void(EventCustom* event)>;

    // Auto-released.
    static EventListenerCustom* Create(const std::string& eventName, Callback callback);

    const std::string& GetEventName() const { return m_eventName; }

    bool Accepts(const Event& event) const override;
    void Handle(Event& event) override;

protected:
    EventListenerCustom(std::string eventName, Callback callback);
    ~EventListenerCustom() override = default;

private:
    std::string m_eventName;
    Callback m_callback;
};

// Listens for keyboard events; either handler may stay empty.
class EventListenerKeyboard : public EventListener {
public:
    using Callback = std::function<void(KeyCode keyCode, Event* event)>;

    // Auto-released.
    static EventListenerKeyboard* Create();

    Callback OnKeyPressed;
    Callback OnKeyReleased;

    bool Accepts(const Event& event) const override;
    void Handle(Event& event) override;

protected:
    EventListenerKeyboard();
    ~EventListenerKeyboard() override = default;
};

} // namespace Engine
