#include "Tovera/core/BaseScene.h"

#include "Engine/Director.h"
#include "Engine/EventListener.h"

namespace Tovera {

const char* const BaseScene::BASE_SCENE_ON_ENTER_EVENT = "BaseSceneOnEnterEvent";
const char* const BaseScene::BASE_SCENE_ON_BACK_EVENT = "BaseSceneOnBackEvent";

BaseScene* BaseScene::createWithPhysics()
{
    BaseScene* scene = new BaseScene();
    if (!scene->InitWithPhysics()) {
        scene->Release();
        return nullptr;
    }
    scene->Autorelease();
    return scene;
}

BaseScene::~BaseScene() = default;

void BaseScene::OnEnter()
{
    Engine::Scene::OnEnter();
    Engine::EventDispatcher& dispatcher = Engine::Director::GetInstance().GetEventDispatcher();
    dispatcher.DispatchCustomEvent(BASE_SCENE_ON_ENTER_EVENT);
    if (!m_keyboardListener) {
        m_keyboardListener = Engine::EventListenerKeyboard::Create();
        m_keyboardListener->OnKeyReleased = [this](Engine::KeyCode keyCode, Engine::Event* event) {
            onKeyReleased(keyCode, event);
        };
        dispatcher.AddListenerWithSceneGraphPriority(m_keyboardListener, this);
    }
}

void BaseScene::OnExit()
{
    Engine::Scene::OnExit();
    if (m_keyboardListener) {
        Engine::Director::GetInstance().GetEventDispatcher().RemoveListener(m_keyboardListener);
        m_keyboardListener = nullptr;
    }
}

void BaseScene::onKeyReleased(Engine::KeyCode keyCode, Engine::Event* event)
{
    (void)event;
    if (keyCode != Engine::KeyCode::Back) {
        return;
    }
    Engine::Director::GetInstance().GetEventDispatcher().DispatchCustomEvent(BASE_SCENE_ON_BACK_EVENT);
}

} // namespace Tovera
