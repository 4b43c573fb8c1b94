#include "Engine/Node.h"

#include <algorithm>

namespace Engine {

Node* Node::Create()
{
    auto* node = new Node();
    if (!node->Init()) {
        node->Release();
        return nullptr;
    }
    node->Autorelease();
    return node;
}

Node::~Node()
{
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->Release();
    }
}

void Node::AddChild(Node* child)
{
    if (!child || child == this || child->m_parent == this) return;
    child->Retain();
    if (child->m_parent) child->RemoveFromParent();
    child->m_parent = this;
    m_children.push_back(child);
    if (m_running) child->OnEnter();
}

void Node::RemoveChild(Node* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    if (child->m_running) child->OnExit();
    child->m_parent = nullptr;
    child->Release();
}

void Node::RemoveAllChildren()
{
    while (!m_children.empty()) RemoveChild(m_children.back());
}

void Node::RemoveFromParent()
{
    if (m_parent) m_parent->RemoveChild(this);
}

void Node::OnEnter()
{
    m_running = true;
    // A copy: an entering child may add or remove its siblings.
    std::vector<Node*> children = m_children;
    for (Node* child : children)
        if (!child->m_running && child->m_parent == this) child->OnEnter();
}

void Node::OnExit()
{
    std::vector<Node*> children = m_children;
    for (Node* child : children)
        if (child->m_running && child->m_parent == this) child->OnExit();
    m_running = false;
}

} // namespace Engine
