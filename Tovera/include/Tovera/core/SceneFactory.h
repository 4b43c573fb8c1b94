#pragma once

namespace Tovera {

class BaseScene;

// Makes the engine scene for a scene id. The game may override
// CreateSceneById; otherwise a plain BaseScene with a physics world is made.
// Answers are auto-released, null when the scene could not be made.
class SceneFactory {
public:
    SceneFactory() = default;
    virtual ~SceneFactory() = default;

    SceneFactory(const SceneFactory&) = delete;
    SceneFactory& operator=(const SceneFactory&) = delete;

    virtual BaseScene* CreateSceneById(int id);
    BaseScene* GetSceneById(int id);
};

} // namespace Tovera
