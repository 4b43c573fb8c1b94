#pragma once

#include "Engine/Event.h"
#include "Engine/Scene.h"

namespace Engine {
class EventListenerKeyboard;
}

namespace Tovera {

// The one engine scene of the run. When it enters the stage it announces
// itself with the custom event BASE_SCENE_ON_ENTER_EVENT and starts
// listening for the back key, which it announces with
// BASE_SCENE_ON_BACK_EVENT; whoever drives the scenes listens for both.
//
//   BaseScene* scene = BaseScene::createWithPhysics();   // auto-released
//   scene->SetSceneID(2);
//   Engine::Director::GetInstance().RunWithScene(scene);
class BaseScene : public Engine::Scene {
public:
    static const char* const BASE_SCENE_ON_ENTER_EVENT; // "BaseSceneOnEnterEvent"
    static const char* const BASE_SCENE_ON_BACK_EVENT;  // "BaseSceneOnBackEvent"

    static BaseScene* createWithPhysics();

    void SetSceneID(int id) { m_sceneId = id; }
    int GetSceneID() const { return m_sceneId; }

    void OnEnter() override;
    void OnExit() override;

    void onKeyReleased(Engine::KeyCode keyCode, Engine::Event* event);

protected:
    BaseScene() = default;
    ~BaseScene() override;

private:
    int m_sceneId = 0;
    Engine::EventListenerKeyboard* m_keyboardListener = nullptr;
};

} // namespace Tovera
