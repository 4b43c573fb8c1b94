#include "Tovera/core/SceneFactory.h"

#include "Tovera/core/BaseScene.h"

#include "Nodrik/Trace.h"

namespace Tovera {

BaseScene* SceneFactory::CreateSceneById(int id)
{
    (void)id;
    return nullptr;
}

BaseScene* SceneFactory::GetSceneById(int id)
{
    BaseScene* scene = CreateSceneById(id);
    if (scene) {
        return scene;
    }
    Nodrik::Trace::WriteInfo("Can't find id:%d , so create default scene.", id);
    scene = BaseScene::createWithPhysics();
    if (scene) {
        scene->SetSceneID(id);
    }
    return scene;
}

} // namespace Tovera
