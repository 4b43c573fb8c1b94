#include "Engine/EventListener.h"

namespace Engine {

EventListenerCustom::EventListenerCustom(std::string eventName, Callback callback)
    : EventListener(Event::Type::Custom), m_eventName(std::move(eventName)), m_callback(std::move(callback))
{
}

EventListenerCustom* EventListenerCustom::Create(const std::string& eventName, Callback callback)
{
    auto* listener = new EventListenerCustom(eventName, std::move(callback));
    listener->Autorelease();
    return listener;
}

bool EventListenerCustom::Accepts(const Event& event) const
{
    return event.GetType() == Event::Type::Custom &&
           static_cast<const EventCustom&>(event).GetEventName() == m_eventName;
}

void EventListenerCustom::Handle(Event& event)
{
    if (m_callback) m_callback(static_cast<EventCustom*>(&event));
}

EventListenerKeyboard::EventListenerKeyboard() : EventListener(Event::Type::Keyboard) {}

EventListenerKeyboard* EventListenerKeyboard::Create()
{
    auto* listener = new EventListenerKeyboard();
    listener->Autorelease();
    return listener;
}

bool EventListenerKeyboard::Accepts(const Event& event) const
{
    return event.GetType() == Event::Type::Keyboard;
}

void EventListenerKeyboard::Handle(Event& event)
{
    auto& key = static_cast<EventKeyboard&>(event);
    // Copied so that a handler that replaces itself (or drops the last
    // reference to the listener) does not destroy the function it runs in.
    Callback handler = key.IsPressed() ? OnKeyPressed : OnKeyReleased;
    if (handler) handler(key.GetKeyCode(), &event);
}

} // namespace Engine
