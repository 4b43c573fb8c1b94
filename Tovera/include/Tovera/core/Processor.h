#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Ref.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/Mutex.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

// The per-frame dispatcher: one engine scheduler callback that calls every
// registered process in ascending key order.
//
//   processor->AddProcessor(5, netComp);   // first called at the next tick
//   processor->Start();                    // ticks once per frame from now on
//
// Additions and removals may be asked for from any thread. Each is a record
// per key, applied at the start of every tick of its group and kept until the
// opposite call for that key: an addition never replaces an active process, an
// addition and a removal cancel each other's record, and an active process
// whose key has a removal record naming another object is not called until
// the key is added again. A removal still waiting for its tick is carried out
// by a later addition, never lost. So a process added or removed during a tick
// takes effect from the next one. A process that throws, or a Lua module whose
// Process raises an error, is reported and the tick goes on.
//
// An engine reference-counted object, so that the scheduler can hold it as
// the target of its callback; make it with Engine::MakeShared<Processor>().
class Processor : public Engine::Ref {
public:
    Processor();

    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    void Start();
    void Stop();
    void Clear();
    bool IsRunning();

    void AddProcessor(int key, const std::shared_ptr<IProcess>& process);
    void RemoveProcessor(int key, const std::shared_ptr<IProcess>& process);
    void AddSingletonProcessor(int key, IProcess* process);
    void RemoveSingletonProcessor(int key, IProcess* process);
    // Lua tables whose method Process(self, dt) runs after the C++ processes.
    void AddProcessorModule(int key, const LuaBind::LuaRef& table);
    void RemoveProcessorModule(int key);

    // One frame; the scheduler callback.
    void OnTick(float dt);

    // The Lua class Tovera.Processor (AddProcessorModule, RemoveProcessorModule).
    void RegisterLua();

    // The scheduler key of the tick callback.
    static const char* const TICK_KEY;
    // The Lua method each module table must have.
    static const char* const LUA_PROCESS_METHOD;

protected:
    ~Processor() override;

private:
    void RunLuaModules(float dt);

    template <class Pointer>
    struct Group {
        std::map<int, Pointer> active;
        std::map<int, Pointer> additions;
        std::map<int, Pointer> removals;              // keeps its object alive until the key is added again
        std::vector<std::pair<int, Pointer>> running; // reused every tick

        void Add(int key, Pointer process);
        void Remove(int key, Pointer process);
        void Apply();
        void Run(float dt);
        void Clear();
    };

    Group<std::shared_ptr<IProcess>> m_processes;
    Group<IProcess*> m_singletonProcesses;
    std::map<int, LuaBind::LuaRef> m_luaModules;
    std::map<int, LuaBind::LuaRef> m_luaAdditions;
    std::set<int> m_luaRemovals;
    std::vector<std::pair<int, LuaBind::LuaRef>> m_luaRunning;
    bool m_running = false;
    Nodrik::Mutex m_mutex;
};

} // namespace Tovera
