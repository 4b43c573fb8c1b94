#include "Tovera/core/CoreStrategy.h"

#include "Nodrik/TraceReport.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/BaseScene.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/core/ModuleMgr.h"

#include "Engine/Director.h"
#include "Engine/EngineCaches.h"
#include "Engine/EventDispatcher.h"
#include "Engine/EventListener.h"
#include "Engine/FileUtils.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"

#include <algorithm>

namespace Tovera {

namespace {

const int kSceneEnteredPriority = 1;
const int kBackKeyPriority = 1;

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The ids of from that are not in other, in the order of from.
std::vector<int> Without(const std::vector<int>& from, const std::vector<int>& other)
{
    std::vector<int> result;
    for (int id : from) {
        if (!Contains(other, id)) {
            result.push_back(id);
        }
    }
    return result;
}

// Array elements 1..#array as ints; a non-number raises a Lua error in the
// calling script (through LuaBind's conversion error). Repeats that follow
// each other are dropped.
std::vector<int> ReadIds(const LuaBind::LuaRef& array)
{
    std::vector<int> ids;
    if (!array.IsTable()) {
        return ids;
    }
    size_t length = array.Length();
    for (size_t i = 1; i <= length; ++i) {
        int id = array.RawGet(int(i)).Cast<int>();
        if (ids.empty() || ids.back() != id) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Scene notices are fire-and-forget: a failing listener must not hold the
// change up or make it send the notices again.
template <class Call>
void Tell(Call call)
{
    Nodrik::ExceptionCatcher<void>{call};
}

} // namespace

CoreStrategy::CoreStrategy(const std::shared_ptr<CompMgr>& compMgr, const std::shared_ptr<ModuleMgr>& moduleMgr)
    : m_compMgr(compMgr), m_moduleMgr(moduleMgr), m_sceneFactory(std::make_shared<SceneFactory>())
{
}

CoreStrategy::~CoreStrategy()
{
    RemoveSceneEnteredListener();
    RemoveBackKeyListener();
}

void CoreStrategy::AddSceneModulesFromLua(int sceneId, const LuaBind::LuaRef& componentIds,
                                          const LuaBind::LuaRef& moduleIds)
{
    std::vector<int> comps = ReadIds(componentIds);
    std::vector<int> modules = ReadIds(moduleIds);
    AddSceneModules(sceneId, comps, modules);
}

void CoreStrategy::AddSceneModules(int sceneId, const std::vector<int>& componentIds, const std::vector<int>& moduleIds)
{
    SceneEntry entry;
    for (int id : componentIds) {
        if (entry.componentIds.empty() || entry.componentIds.back() != id) {
            entry.componentIds.push_back(id);
        }
    }
    for (int id : moduleIds) {
        if (entry.moduleIds.empty() || entry.moduleIds.back() != id) {
            entry.moduleIds.push_back(id);
        }
    }
    m_scenes[sceneId] = entry;
}

void CoreStrategy::ChangeSceneForLua(int sceneId, const LuaBind::LuaRef& bundle)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_state.GetState() == STRATEGY_IDLE) {
        DirectChangeScene(sceneId, bundle);
        return;
    }
    m_pendingSceneId = sceneId;
    m_pendingBundle = bundle;
}

const CoreStrategy::SceneEntry* CoreStrategy::FindScene(int sceneId) const
{
    auto it = m_scenes.find(sceneId);
    return it == m_scenes.end() ? nullptr : &it->second;
}

void CoreStrategy::DirectChangeScene(int sceneId, const LuaBind::LuaRef& bundle)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (auto* running = dynamic_cast<BaseScene*>(Engine::Director::GetInstance().GetRunningScene())) {
        m_currentSceneId = running->GetSceneID();
    }
    m_nextBundle = bundle;
    m_nextSceneId = sceneId;

    const SceneEntry* old = m_currentSceneId != 0 ? FindScene(m_currentSceneId) : nullptr;
    const SceneEntry* next = FindScene(sceneId);
    m_oldScene = old ? *old : SceneEntry();
    m_newScene = next ? *next : SceneEntry();

    m_compsToStop = Without(m_oldScene.componentIds, m_newScene.componentIds);
    m_modulesToStop = Without(m_oldScene.moduleIds, m_newScene.moduleIds);
    m_compsToStart = Without(m_newScene.componentIds, m_oldScene.componentIds);
    m_modulesToStart = Without(m_newScene.moduleIds, m_oldScene.moduleIds);
    m_state.ChangeState(STRATEGY_STOP_MODULES);
}

void CoreStrategy::Process(float dt)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    (void)dt;
    std::shared_ptr<CompMgr> comps = Comps();
    std::shared_ptr<ModuleMgr> modules = Modules();
    if (!comps || !modules) {
        return;
    }
    STRATEGY_STATE state = m_state.Tick();
    bool entered = m_state.IsStateEntered();

    switch (state) {
    case STRATEGY_WAIT_STARTUP:
        if (comps->IsAllStarted()) {
            // Applied before the scripts run, so that a ChangeScene made by
            // main.lua begins the first change at once.
            m_state.ChangeState(STRATEGY_IDLE);
            m_state.Tick();
            modules->StartLua();
        }
        break;
    case STRATEGY_IDLE:
        if (m_pendingSceneId != 0) {
            int id = m_pendingSceneId;
            LuaBind::LuaRef bundle = m_pendingBundle;
            m_pendingSceneId = 0;
            m_pendingBundle = LuaBind::LuaRef();
            DirectChangeScene(id, bundle);
        }
        break;
    case STRATEGY_STOP_MODULES:
        if (entered) {
            comps->SetIsOnEnter(false);
            modules->SetIsOnEnter(false);
            for (int id : m_modulesToStop) {
                modules->RemoveModule(id);
            }
        }
        if (modules->IsAllStopped()) {
            m_state.ChangeState(STRATEGY_STOP_COMPS);
        }
        break;
    case STRATEGY_STOP_COMPS:
        if (entered) {
            for (int id : m_compsToStop) {
                comps->RemoveComp(id);
            }
        }
        if (comps->IsAllStopped()) {
            SendChangeStartNotices();
            m_state.ChangeState(STRATEGY_ENGINE_SCENE);
        }
        break;
    case STRATEGY_ENGINE_SCENE:
        if (entered) {
            OnEngineScene();
        }
        break;
    case STRATEGY_PURGE:
        if (entered) {
            Purge();
        } else {
            m_state.ChangeState(STRATEGY_START_COMPS);
        }
        break;
    case STRATEGY_START_COMPS:
        if (entered) {
            if (auto files = std::dynamic_pointer_cast<FileManager>(comps->GetComp(COMP_ID_FILE_MANAGER))) {
                files->RecoverSearchPath();
            }
            for (int id : m_compsToStart) {
                comps->AddComp(id);
            }
        } else if (comps->IsAllStarted()) {
            m_state.ChangeState(STRATEGY_START_MODULES);
        }
        break;
    case STRATEGY_START_MODULES:
        if (entered) {
            modules->SetSceneBundle(m_currentBundle);
            for (int id : m_modulesToStart) {
                modules->AddModule(id);
            }
        } else {
            m_state.ChangeState(STRATEGY_ENTER_COMPS);
        }
        break;
    case STRATEGY_ENTER_COMPS:
        if (entered) {
            SendChangeCompleteNotices();
            comps->SetIsOnEnter(true);
        } else if (comps->IsAllEntered()) {
            m_state.ChangeState(STRATEGY_ENTER_MODULES);
        }
        break;
    case STRATEGY_ENTER_MODULES:
        if (entered) {
            modules->SetIsOnEnter(true);
        } else {
            m_state.ChangeState(STRATEGY_IDLE);
        }
        break;
    }
}

void CoreStrategy::OnEngineScene()
{
    Engine::Director& director = Engine::Director::GetInstance();
    BaseScene* scene = dynamic_cast<BaseScene*>(director.GetRunningScene());
    if (scene) {
        m_state.ChangeState(STRATEGY_PURGE);
    } else {
        scene = m_sceneFactory->GetSceneById(m_nextSceneId);
        if (scene) {
            director.RunWithScene(scene);
            ListenForBackKey();
            RemoveSceneEnteredListener();
            m_sceneEnteredListener =
                Engine::EventListenerCustom::Create(BaseScene::BASE_SCENE_ON_ENTER_EVENT, [this](Engine::EventCustom*) {
                    RemoveSceneEnteredListener();
                    m_state.ChangeState(STRATEGY_PURGE);
                });
            director.GetEventDispatcher().AddListenerWithFixedPriority(m_sceneEnteredListener, kSceneEnteredPriority);
        } else {
            // Without an engine scene the change still has to finish, or
            // the app would wait here for ever.
            Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "CoreStrategy::OnEngineScene", "Scene not created");
            report.Detail("  scene: %d", m_nextSceneId);
            m_state.ChangeState(STRATEGY_PURGE);
        }
    }
    if (scene) {
        scene->SetSceneID(m_nextSceneId);
    }
    m_currentSceneId = m_nextSceneId;
    m_currentBundle = m_nextBundle;
    m_nextSceneId = 0;
    m_nextBundle = LuaBind::LuaRef();
}

void CoreStrategy::RemoveSceneEnteredListener()
{
    if (m_sceneEnteredListener) {
        Engine::Director::GetInstance().GetEventDispatcher().RemoveListener(m_sceneEnteredListener);
        m_sceneEnteredListener = nullptr;
    }
}

void CoreStrategy::ListenForBackKey()
{
    if (m_backKeyListener) {
        return;
    }
    m_backKeyListener =
        Engine::EventListenerCustom::Create(BaseScene::BASE_SCENE_ON_BACK_EVENT, [this](Engine::EventCustom*) {
            // The scripts' handler may raise; the key
            // event must not take the frame down.
            Nodrik::ExceptionCatcher<void> notify([this] { NotifyOnBackClick(); });
        });
    Engine::Director::GetInstance().GetEventDispatcher().AddListenerWithFixedPriority(m_backKeyListener,
                                                                                      kBackKeyPriority);
}

void CoreStrategy::RemoveBackKeyListener()
{
    if (m_backKeyListener) {
        Engine::Director::GetInstance().GetEventDispatcher().RemoveListener(m_backKeyListener);
        m_backKeyListener = nullptr;
    }
}

void CoreStrategy::Purge()
{
    Engine::Director::GetInstance().PurgeCachedData();
}

void CoreStrategy::SendChangeStartNotices()
{
    m_hadScene = m_currentSceneId != 0;
    if (!m_hadScene) {
        return;
    }
    std::shared_ptr<CompMgr> comps = Comps();
    std::shared_ptr<ModuleMgr> modules = Modules();
    const int from = m_currentSceneId;
    const int to = m_nextSceneId;
    Tell([&] { comps->NotifySystemCompChangeSceneStart(from, to); });
    for (int id : m_oldScene.componentIds) {
        if (!Contains(m_compsToStart, id)) {
            Tell([&] { comps->NotifyOnChangeSceneStart(id, from, to); });
        }
    }
    for (int id : m_oldScene.moduleIds) {
        if (!Contains(m_modulesToStart, id)) {
            Tell([&] { modules->NotifyOnChangeSceneStart(id, from, to); });
        }
    }
}

void CoreStrategy::SendChangeCompleteNotices()
{
    if (!m_hadScene) {
        return;
    }
    std::shared_ptr<CompMgr> comps = Comps();
    std::shared_ptr<ModuleMgr> modules = Modules();
    const int scene = m_currentSceneId;
    Tell([&] { comps->NotifySystemCompChangeSceneComplete(scene); });
    for (int id : m_newScene.componentIds) {
        if (!Contains(m_compsToStart, id)) {
            Tell([&] { comps->NotifyOnChangeSceneComplete(id, scene); });
        }
    }
    for (int id : m_newScene.moduleIds) {
        if (!Contains(m_modulesToStart, id)) {
            Tell([&] { modules->NotifyOnChangeSceneComplete(id, scene); });
        }
    }
}

void CoreStrategy::NotifyOnBaseConnected()
{
    if (auto modules = Modules()) {
        modules->NotifyOnBaseConnected();
    }
    if (auto comps = Comps()) {
        comps->NotifyOnBaseConnected();
    }
}

void CoreStrategy::NotifyOnBaseDisconnected(int reason)
{
    if (auto modules = Modules()) {
        modules->NotifyOnBaseDisconnected(reason);
    }
    if (auto comps = Comps()) {
        comps->NotifyOnBaseDisconnected(reason);
    }
}

void CoreStrategy::NotifyOnBackClick()
{
    if (auto modules = Modules()) {
        modules->NotifyOnBackClick();
    }
    if (auto comps = Comps()) {
        comps->NotifyOnBackClick();
    }
}

void CoreStrategy::NotifyOnAppEnterBackground()
{
    if (auto modules = Modules()) {
        modules->NotifyOnAppEnterBackground();
    }
    if (auto comps = Comps()) {
        comps->NotifyOnAppEnterBackground();
    }
}

void CoreStrategy::NotifyOnAppEnterForeground()
{
    if (auto modules = Modules()) {
        modules->NotifyOnAppEnterForeground();
    }
    if (auto comps = Comps()) {
        comps->NotifyOnAppEnterForeground();
    }
}

void CoreStrategy::NotifyOnAppScreenSizeChanged(int width, int height)
{
    if (auto modules = Modules()) {
        modules->NotifyOnAppScreenSizeChanged(width, height);
    }
}

void CoreStrategy::ReleaseLua()
{
    RemoveSceneEnteredListener();
    RemoveBackKeyListener();
    m_currentBundle = LuaBind::LuaRef();
    m_nextBundle = LuaBind::LuaRef();
    m_pendingBundle = LuaBind::LuaRef();
}

void CoreStrategy::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<CoreStrategy>("CoreStrategy")
        .AddFunction("AddSceneModules", &CoreStrategy::AddSceneModulesFromLua)
        .AddFunction("ChangeScene", &CoreStrategy::ChangeSceneForLua)
        .AddFunction("GetCurrentSceneId", &CoreStrategy::GetCurrentSceneId)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
