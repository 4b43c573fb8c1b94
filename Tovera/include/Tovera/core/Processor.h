#pragma once

#include "Tovera/core/IProcess.h"

#include "Engine/Ref.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/Mutex.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Tovera {

// The per-frame dispatcher: one engine scheduler callback that calls every
// registered process in ascending key order.
//
//   processor->AddProcessor(5, netComp);   // first called at the next tick
//   processor->Start();                    // ticks once per frame from now on
//
// Additions and removals may be asked for from any thread; they are applied,
// in the order they were asked for, at the start of the next tick of their
// group, so a process added or removed during a tick takes effect from the
// next one. A process that throws, or a Lua module whose Process raises an
// error, is reported and the tick goes on.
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
    struct LuaRequest {
        bool add;
        int key;
        LuaBind::LuaRef table;
    };

    void RunLuaModules(float dt);

    template <class Pointer>
    struct Group {
        struct Request {
            bool add;
            int key;
            Pointer process;
        };
        std::map<int, Pointer> active;
        std::vector<Request> requests;
        std::vector<std::pair<int, Pointer>> running;  // reused every tick

        void Ask(bool add, int key, Pointer process);
        void Apply();
        void Run(float dt);
        void Clear();
    };

    Group<std::shared_ptr<IProcess>> m_processes;
    Group<IProcess*> m_singletonProcesses;
    std::map<int, LuaBind::LuaRef> m_luaModules;
    std::vector<LuaRequest> m_luaRequests;
    std::vector<std::pair<int, LuaBind::LuaRef>> m_luaRunning;
    bool m_running = false;
    Nodrik::Mutex m_mutex;
};

} // namespace Tovera
