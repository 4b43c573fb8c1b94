#pragma once

#include "Tovera/core/IProcess.h"

#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Nodrik/ThreadChecker.h"

#include <memory>
#include <set>
#include <string>

namespace Tovera {

class CompMgr;

// Drives the Lua side through the module callback table that the main
// script registers, one module step per frame (dispatcher key 101):
//
//   moduleMgr->StartLua();          // PreLoad.lua, then main.lua
//   -- main.lua: Tovera.GetModuleMgr():RegisterCallback(callbacks)
//   moduleMgr->AddModule(2);        // callbacks:StartModule(2, bundle) next frame
//
// Modules start, enter and stop like components: one StartModule or
// EnterModule per frame, IsReadyToStop polled for each stop-pending module.
// A Lua error in a step is reported and the same call is made again in the
// next frame; a Lua error in a notification reaches the caller as
// LuaBind::LuaException. Main thread only (checked in checking builds).
class ModuleMgr : public IProcess {
public:
    enum MODULE_STATE {
        MODULE_STATE_CREATED = 1,
        MODULE_STATE_SCRIPTS_RUN = 2,
        MODULE_STATE_REGISTERED = 3,
    };

    static const char* const PRELOAD_SCRIPT; // "ToveraLua/PreLoad.lua"
    static const char* const MAIN_SCRIPT;    // "ToveraLua/main.lua"

    ModuleMgr();
    ~ModuleMgr() override;

    ModuleMgr(const ModuleMgr&) = delete;
    ModuleMgr& operator=(const ModuleMgr&) = delete;

    // The root hands over its component manager, where scripts are looked
    // up through the file manager component (held weakly: the root owns it).
    void SetCompMgr(const std::shared_ptr<CompMgr>& compMgr) { m_compMgr = compMgr; }

    void StartLua();
    void RegisterCallbackFromLua(const LuaBind::LuaRef& table);
    void LoadScript(const std::string& path);

    void AddModule(int id);
    void RemoveModule(int id);
    void SetSceneBundle(const LuaBind::LuaRef& bundle);
    void SetIsOnEnter(bool onEnter);
    bool IsAllStopped() const;
    MODULE_STATE GetState() const;

    LuaBind::LuaRef GetLuaFunc(const std::string& name);
    LuaBind::LuaRef GetLuaVariable(const std::string& name);

    void NotifyOnBaseConnected();
    void NotifyOnBaseDisconnected(int reason);
    void NotifyOnBackClick();
    void NotifyOnAppEnterBackground();
    void NotifyOnAppEnterForeground();
    void NotifyOnChangeSceneStart(int id, int fromSceneId, int toSceneId);
    void NotifyOnChangeSceneComplete(int id, int sceneId);
    void NotifyOnAppScreenSizeChanged(int width, int height);

    void Process(float dt) override;

    // Drops the callback table and the scene bundle (shutdown, before the
    // Lua state closes).
    void ReleaseLua();

    void RegisterLua();

private:
    bool IsRegistered() const;
    void StopStep();
    void StartStep();
    void EnterStep();

    Nodrik::FiniteState<MODULE_STATE, MODULE_STATE_CREATED> m_state;
    std::set<int> m_startPending;
    std::set<int> m_enterPending;
    std::weak_ptr<CompMgr> m_compMgr;
    std::set<int> m_stopPending;
    std::set<int> m_entered;
    LuaBind::LuaRef m_callbacks;
    LuaBind::LuaRef m_sceneBundle;
    bool m_onEnter = false;
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Tovera
