#pragma once

#include "Engine/Ref.h"

#include <cstddef>
#include <vector>

namespace Engine {

// An element of the scene graph. A node holds a reference on each child; a
// node is running from OnEnter() to OnExit(), which the director calls on the
// running scene and which reach every child (a child added to a running node
// enters at once).
//
//   Node* layer = Node::Create();
//   scene->AddChild(layer);
//
// Subclasses that override OnEnter() or OnExit() call the base first. Main
// thread only.
class Node : public Ref {
public:
    // Auto-released; null when Init() fails.
    static Node* Create();

    virtual bool Init() { return true; }

    void AddChild(Node* child);
    void RemoveChild(Node* child);
    void RemoveAllChildren();
    void RemoveFromParent();
    const std::vector<Node*>& GetChildren() const { return m_children; }
    std::size_t GetChildrenCount() const { return m_children.size(); }
    Node* GetParent() const { return m_parent; }

    bool IsRunning() const { return m_running; }
    virtual void OnEnter();
    virtual void OnExit();

protected:
    Node() = default;
    ~Node() override;

private:
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    bool m_running = false;
};

} // namespace Engine
