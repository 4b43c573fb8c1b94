#pragma once

#include "Tovera/core/CompFactory.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/IProcess.h"

#include "Nodrik/Mutex.h"

#include <map>
#include <memory>
#include <set>

namespace Tovera {

class Processor;

// Owns the live components and walks them through start, enter and stop,
// one phase per frame (dispatcher key 100):
//
//   compMgr->SetCompFactory(factory);
//   compMgr->AddComp(COMP_ID_FILE_MANAGER);  // started when IsReadyToStart() allows
//   auto files = std::dynamic_pointer_cast<FileManager>(compMgr->GetComp(COMP_ID_FILE_MANAGER));
//
// Every operation holds one recursive lock, also while it calls into a
// component, so the queries may be called from any thread; the lifecycle
// calls happen on the main thread only. Exceptions of component callbacks
// pass through to the caller with the sets as they were before the call.
class CompMgr : public IProcess {
public:
    CompMgr();
    ~CompMgr() override;

    CompMgr(const CompMgr&) = delete;
    CompMgr& operator=(const CompMgr&) = delete;

    void SetCompFactory(const std::shared_ptr<CompFactory>& factory);
    // Where started components that implement IProcess are registered.
    void SetProcessor(const std::shared_ptr<Processor>& processor);

    void AddComp(int id);
    void RemoveComp(int id);

    std::shared_ptr<IComp> GetComp(int id);
    bool IsContain(int id);
    bool IsStartUp(int id);
    bool IsAllStarted();
    bool IsAllEntered();
    bool IsAllStopped();
    void SetIsOnEnter(bool onEnter);

    void Process(float dt) override;

    void NotifyOnBackClick();
    void NotifyOnAppEnterBackground();
    void NotifyOnAppEnterForeground();
    void NotifyOnBaseConnected();
    void NotifyOnBaseDisconnected(int reason);

    void NotifyOnChangeSceneStart(int id, int fromSceneId, int toSceneId);
    void NotifyOnChangeSceneComplete(int id, int sceneId);
    void NotifySystemCompChangeSceneStart(int fromSceneId, int toSceneId);
    void NotifySystemCompChangeSceneComplete(int sceneId);

    // Shutdown: stops every live component (OnStop, dispatcher removal),
    // highest id first, and releases them. A failing OnStop is reported and
    // the others still stop.
    void StopAll();

    void RegisterLua();

private:
    void StopPhase();
    void StartPhase();
    void EnterPhase();
    void StartComp(int id, const std::shared_ptr<IComp>& comp);
    void StopComp(int id, const std::shared_ptr<IComp>& comp);
    std::shared_ptr<IComp> FindLive(int id);

    template <class Interface, class Call>
    void NotifyEntered(Call call);

    std::set<int> m_startPending;
    std::set<int> m_enterPending;
    std::set<int> m_entered;
    std::set<int> m_stopPending;
    std::map<int, bool> m_luaRegistered;
    std::map<int, std::shared_ptr<IComp>> m_comps;
    std::map<int, std::set<int>> m_categories;
    bool m_onEnter = false;
    std::shared_ptr<CompFactory> m_factory;
    std::weak_ptr<Processor> m_processor;
    Nodrik::Mutex m_mutex;
};

} // namespace Tovera
