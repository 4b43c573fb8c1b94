#pragma once

#include <string>

namespace Engine {

class Node;

// Key codes of the keyboard events. The phone's back key and a desktop's
// escape key share one code, so code that handles one handles both.
enum class KeyCode : int {
    None = 0,
    Back = 6,
    Escape = 6,
    Menu = 15,
    Enter = 35,
    Space = 59,
};

// Something the event dispatcher delivers to listeners. Stack objects are
// fine: the dispatcher never keeps an event after DispatchEvent returns.
class Event {
public:
    enum class Type { Custom, Keyboard };

    virtual ~Event() = default;

    Type GetType() const { return m_type; }
    // Stops delivery to the listeners after the current one.
    void StopPropagation() { m_stopped = true; }
    bool IsStopped() const { return m_stopped; }
    // The node of the scene-graph listener being called, else null.
    Node* GetCurrentTarget() const { return m_currentTarget; }
    void SetCurrentTarget(Node* node) { m_currentTarget = node; }

protected:
    explicit Event(Type type) : m_type(type) {}

private:
    Type m_type;
    bool m_stopped = false;
    Node* m_currentTarget = nullptr;
};

// A named event with an optional pointer to data that the sender owns.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string eventName) : Event(Type::Custom), m_eventName(std::move(eventName)) {}

    const std::string& GetEventName() const { return m_eventName; }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

private:
    std::string m_eventName;
    void* m_userData = nullptr;
};

// A key pressed or released.
class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode keyCode, bool pressed) : Event(Type::Keyboard), m_keyCode(keyCode), m_pressed(pressed) {}

    KeyCode GetKeyCode() const { return m_keyCode; }
    bool IsPressed() const { return m_pressed; }

private:
    KeyCode m_keyCode;
    bool m_pressed;
};

} // namespace Engine
