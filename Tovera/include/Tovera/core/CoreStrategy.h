#pragma once

#include "Tovera/core/IProcess.h"
#include "Tovera/core/SceneFactory.h"

#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Nodrik/ThreadChecker.h"

#include <map>
#include <memory>
#include <vector>

namespace Engine {
class EventListenerCustom;
}

namespace Tovera {

class CompMgr;
class ModuleMgr;

// Carries out scene changes, one state per frame (dispatcher key 102), and
// starts the Lua side once the start-up components have started:
//
//   -- main.lua
//   core:AddSceneModules(1, {13}, {1, 2})   -- scene 1: component 13, modules 1 and 2
//   core:ChangeScene(1, bundle)
//
// A change stops the modules and then the components that the new scene
// does not list, sets up the one engine scene (made once, reused after),
// releases the engine's caches, starts the new components and then modules,
// and lets components and then modules enter. Components and modules in
// both scenes are told before and after. A request made while a change runs
// waits; a later one replaces it. The back key reaches it through the
// scene's BASE_SCENE_ON_BACK_EVENT. The root hands it the managers it drives
// and keeps them; once the root lets them go, frames and notices do nothing.
// Main thread only (checked in checking builds).
class CoreStrategy : public IProcess {
public:
    enum STRATEGY_STATE {
        STRATEGY_WAIT_STARTUP = 0,
        STRATEGY_IDLE = 3,
        STRATEGY_STOP_MODULES = 4,
        STRATEGY_STOP_COMPS = 5,
        STRATEGY_ENGINE_SCENE = 6,
        STRATEGY_PURGE = 7,
        STRATEGY_START_COMPS = 8,
        STRATEGY_START_MODULES = 9,
        STRATEGY_ENTER_COMPS = 10,
        STRATEGY_ENTER_MODULES = 11,
    };

    CoreStrategy(const std::shared_ptr<CompMgr>& compMgr, const std::shared_ptr<ModuleMgr>& moduleMgr);
    ~CoreStrategy() override;

    CoreStrategy(const CoreStrategy&) = delete;
    CoreStrategy& operator=(const CoreStrategy&) = delete;

    // Lua AddSceneModules(sceneId, componentIds, moduleIds).
    void AddSceneModulesFromLua(int sceneId, const LuaBind::LuaRef& componentIds, const LuaBind::LuaRef& moduleIds);
    void AddSceneModules(int sceneId, const std::vector<int>& componentIds, const std::vector<int>& moduleIds);
    // Lua ChangeScene(sceneId, bundle).
    void ChangeSceneForLua(int sceneId, const LuaBind::LuaRef& bundle);
    void DirectChangeScene(int sceneId, const LuaBind::LuaRef& bundle);
    int GetCurrentSceneId() const { return m_currentSceneId; }
    STRATEGY_STATE GetState() const { return m_state.GetState(); }

    void NotifyOnBaseConnected();
    void NotifyOnBaseDisconnected(int reason);
    void NotifyOnBackClick();
    void NotifyOnAppEnterBackground();
    void NotifyOnAppEnterForeground();
    void NotifyOnAppScreenSizeChanged(int width, int height);

    void Process(float dt) override;

    // Drops the bundles and the engine listeners (shutdown).
    void ReleaseLua();

    void RegisterLua();

private:
    struct SceneEntry {
        std::vector<int> componentIds;
        std::vector<int> moduleIds;
    };

    void OnEngineScene();
    void Purge();
    void SendChangeStartNotices();
    void SendChangeCompleteNotices();
    void RemoveSceneEnteredListener();
    void ListenForBackKey();
    void RemoveBackKeyListener();
    std::shared_ptr<CompMgr> Comps() const { return m_compMgr.lock(); }
    std::shared_ptr<ModuleMgr> Modules() const { return m_moduleMgr.lock(); }
    const SceneEntry* FindScene(int sceneId) const;

    std::weak_ptr<CompMgr> m_compMgr;
    std::weak_ptr<ModuleMgr> m_moduleMgr;
    Nodrik::FiniteState<STRATEGY_STATE, STRATEGY_WAIT_STARTUP> m_state;
    int m_currentSceneId = 0;
    LuaBind::LuaRef m_currentBundle;
    int m_nextSceneId = 0;
    LuaBind::LuaRef m_nextBundle;
    std::map<int, SceneEntry> m_scenes;
    std::vector<int> m_modulesToStop;
    std::vector<int> m_modulesToStart;
    std::vector<int> m_compsToStop;
    std::vector<int> m_compsToStart;
    // The lists of the scenes a change goes from and to.
    SceneEntry m_oldScene;
    SceneEntry m_newScene;
    std::shared_ptr<SceneFactory> m_sceneFactory;
    Engine::EventListenerCustom* m_sceneEnteredListener = nullptr;
    Engine::EventListenerCustom* m_backKeyListener = nullptr;
    bool m_hadScene = false;
    int m_pendingSceneId = 0;
    LuaBind::LuaRef m_pendingBundle;
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Tovera
