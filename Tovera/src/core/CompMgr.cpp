#include "Tovera/core/CompMgr.h"

#include "Tovera/core/CompIds.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/INetObserver.h"
#include "Tovera/core/IPlatFormNotify.h"
#include "Tovera/core/ISessionState.h"
#include "Tovera/core/Processor.h"

#include "Tovera/core/LuaState.h"

#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"

#include <string>
#include <vector>

namespace Tovera {

CompMgr::CompMgr()
{
    m_categories[COMP_CATEGORY_SYSTEM];
    m_categories[COMP_CATEGORY_SCENE];
}

CompMgr::~CompMgr() = default;

void CompMgr::SetCompFactory(const std::shared_ptr<CompFactory>& factory)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_factory = factory;
}

void CompMgr::SetProcessor(const std::shared_ptr<Processor>& processor)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processor = processor;
}

void CompMgr::AddComp(int id)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_factory) {
        return;
    }
    // A second add of a live id (a scene naming a start-up component, or an
    // id listed twice) leaves the running component as it is: restarting or
    // stopping it would break the scene that already uses it.
    if (m_comps.count(id) != 0) {
        return;
    }
    CompCreateInfo info = m_factory->GetCompById(id);
    if (!info.comp) {
        return;
    }
    m_comps[id] = info.comp;
    m_startPending.insert(id);
    m_categories[info.category].insert(id);
}

void CompMgr::RemoveComp(int id)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_categories[COMP_CATEGORY_SYSTEM].count(id) != 0 || m_comps.count(id) == 0) {
        return;
    }
    m_stopPending.insert(id);
}

std::shared_ptr<IComp> CompMgr::GetComp(int id)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return FindLive(id);
}

bool CompMgr::IsContain(int id)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_comps.count(id) != 0;
}

bool CompMgr::IsStartUp(int id)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_enterPending.count(id) != 0 || m_entered.count(id) != 0;
}

bool CompMgr::IsAllStarted()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_startPending.empty();
}

bool CompMgr::IsAllEntered()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_enterPending.empty();
}

bool CompMgr::IsAllStopped()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_stopPending.empty();
}

void CompMgr::SetIsOnEnter(bool onEnter)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_onEnter = onEnter;
}

void CompMgr::Process(float dt)
{
    (void)dt;
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_stopPending.empty()) {
        StopPhase();
    } else if (!m_startPending.empty()) {
        StartPhase();
    } else if (!m_enterPending.empty() && m_onEnter) {
        EnterPhase();
    }
}

void CompMgr::StopPhase()
{
    // Copy: stopping edits the set, and a component may ask for more stops.
    std::vector<int> ids(m_stopPending.begin(), m_stopPending.end());
    for (int id : ids) {
        std::shared_ptr<IComp> comp = FindLive(id);
        if (!comp) {
            m_stopPending.erase(id);
            continue;
        }
        if (!comp->IsReadyToStop()) {
            continue;
        }
        StopComp(id, comp);
        m_stopPending.erase(id);
    }
}

void CompMgr::StartPhase()
{
    // The walk is in ascending id and sees ids moved to enter-pending on the
    // way, so a component may start in the same frame as a lower id it
    // waits for.
    std::vector<int> ids(m_startPending.begin(), m_startPending.end());
    for (int id : ids) {
        if (m_startPending.count(id) == 0) {
            continue;
        }
        std::shared_ptr<IComp> comp = FindLive(id);
        if (!comp) {
            m_startPending.erase(id);
            continue;
        }
        if (!comp->IsReadyToStart()) {
            continue;
        }
        StartComp(id, comp);
        m_startPending.erase(id);
        m_enterPending.insert(id);
    }
}

void CompMgr::EnterPhase()
{
    std::vector<int> ids(m_enterPending.begin(), m_enterPending.end());
    for (int id : ids) {
        if (m_enterPending.count(id) == 0) {
            continue;
        }
        std::shared_ptr<IComp> comp = FindLive(id);
        if (!comp) {
            m_enterPending.erase(id);
            continue;
        }
        comp->OnEntry();
        m_enterPending.erase(id);
        m_entered.insert(id);
    }
}

void CompMgr::StartComp(int id, const std::shared_ptr<IComp>& comp)
{
    Nodrik::Trace::WriteInfo("INFO: %s - %s", "CompMgr::StartComp", "component " + std::to_string(id));
    comp->OnStart();
    if (auto process = std::dynamic_pointer_cast<IProcess>(comp)) {
        if (auto processor = m_processor.lock()) {
            processor->AddProcessor(id, process);
        }
    }
    if (auto observer = dynamic_cast<INetObserver*>(comp.get())) {
        auto session = dynamic_cast<ISessionState*>(FindLive(COMP_ID_NET).get());
        if (session && session->IsConnected()) {
            observer->OnBaseConnected();
        }
    }
    if (auto bridge = dynamic_cast<ILuaBridge*>(comp.get())) {
        bool& registered = m_luaRegistered[id];
        if (!registered) {
            registered = true;
            bridge->RegisterLua();
        }
    }
}

void CompMgr::StopComp(int id, const std::shared_ptr<IComp>& comp)
{
    comp->OnStop();
    if (auto process = std::dynamic_pointer_cast<IProcess>(comp)) {
        if (auto processor = m_processor.lock()) {
            processor->RemoveProcessor(id, process);
        }
    }
    m_comps.erase(id);
    m_startPending.erase(id);
    m_enterPending.erase(id);
    m_entered.erase(id);
    for (auto& category : m_categories) {
        category.second.erase(id);
    }
}

void CompMgr::StopAll()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    std::vector<int> ids;
    for (const auto& entry : m_comps) {
        ids.push_back(entry.first);
    }
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        std::shared_ptr<IComp> comp = FindLive(*it);
        if (!comp) {
            continue;
        }
        Nodrik::ExceptionCatcher<void> stop([&] { comp->OnStop(); });
        if (auto process = std::dynamic_pointer_cast<IProcess>(comp)) {
            if (auto processor = m_processor.lock()) {
                processor->RemoveProcessor(*it, process);
            }
        }
    }
    m_startPending.clear();
    m_enterPending.clear();
    m_entered.clear();
    m_stopPending.clear();
    for (auto& category : m_categories) {
        category.second.clear();
    }
    // Released outside the walk: a component's destructor may still ask the
    // manager for another component.
    std::map<int, std::shared_ptr<IComp>> comps;
    comps.swap(m_comps);
    while (!comps.empty()) {
        comps.erase(std::prev(comps.end()));
    }
}

std::shared_ptr<IComp> CompMgr::FindLive(int id)
{
    auto it = m_comps.find(id);
    return it == m_comps.end() ? std::shared_ptr<IComp>() : it->second;
}

template <class Interface, class Call>
void CompMgr::NotifyEntered(Call call)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    std::vector<int> ids(m_entered.begin(), m_entered.end());
    for (int id : ids) {
        std::shared_ptr<IComp> comp = FindLive(id);
        if (auto target = dynamic_cast<Interface*>(comp.get())) {
            call(*target);
        }
    }
}

void CompMgr::NotifyOnBackClick()
{
    NotifyEntered<IPlatFormNotify>([](IPlatFormNotify& c) { c.OnBackClick(); });
}

void CompMgr::NotifyOnAppEnterBackground()
{
    NotifyEntered<IPlatFormNotify>([](IPlatFormNotify& c) { c.OnAppDidEnterBackgroud(); });
}

void CompMgr::NotifyOnAppEnterForeground()
{
    NotifyEntered<IPlatFormNotify>([](IPlatFormNotify& c) { c.OnAppWillEnterForeground(); });
}

void CompMgr::NotifyOnBaseConnected()
{
    NotifyEntered<INetObserver>([](INetObserver& c) { c.OnBaseConnected(); });
}

void CompMgr::NotifyOnBaseDisconnected(int reason)
{
    NotifyEntered<INetObserver>([reason](INetObserver& c) { c.OnBaseDisconnected(reason); });
}

void CompMgr::NotifyOnChangeSceneStart(int id, int fromSceneId, int toSceneId)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (std::shared_ptr<IComp> comp = FindLive(id)) {
        comp->OnChangeSceneStart(fromSceneId, toSceneId);
    }
}

void CompMgr::NotifyOnChangeSceneComplete(int id, int sceneId)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (std::shared_ptr<IComp> comp = FindLive(id)) {
        comp->OnChangeSceneComplete(sceneId);
    }
}

void CompMgr::NotifySystemCompChangeSceneStart(int fromSceneId, int toSceneId)
{
    NotifyEntered<IComp>([=](IComp& c) { c.OnChangeSceneStart(fromSceneId, toSceneId); });
}

void CompMgr::NotifySystemCompChangeSceneComplete(int sceneId)
{
    NotifyEntered<IComp>([=](IComp& c) { c.OnChangeSceneComplete(sceneId); });
}

void CompMgr::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<CompMgr>("CompMgr")
        .AddFunction("IsContain", &CompMgr::IsContain)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
