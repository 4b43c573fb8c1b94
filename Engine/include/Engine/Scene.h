#pragma once

#include "Engine/Node.h"

namespace Engine {

// The root of what is on show. The director runs one scene at a time.
//
//   Director::GetInstance().RunWithScene(Scene::CreateWithPhysics());
//
// Headless: a physics world is only a flag, so code that asks for one keeps
// its shape.
class Scene : public Node {
public:
    // Auto-released; null when initialisation fails.
    static Scene* Create();
    static Scene* CreateWithPhysics();

    virtual bool InitWithPhysics();
    bool HasPhysicsWorld() const { return m_physicsWorld; }

protected:
    Scene() = default;
    ~Scene() override = default;

private:
    bool m_physicsWorld = false;
};

} // namespace Engine
