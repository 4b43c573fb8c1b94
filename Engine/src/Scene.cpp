#include "Engine/Scene.h"

namespace Engine {

Scene* Scene::Create()
{
    auto* scene = new Scene();
    if (!scene->Init()) {
        scene->Release();
        return nullptr;
    }
    scene->Autorelease();
    return scene;
}

Scene* Scene::CreateWithPhysics()
{
    auto* scene = new Scene();
    if (!scene->InitWithPhysics()) {
        scene->Release();
        return nullptr;
    }
    scene->Autorelease();
    return scene;
}

bool Scene::InitWithPhysics()
{
    if (!Init()) return false;
    m_physicsWorld = true;
    return true;
}

} // namespace Engine
