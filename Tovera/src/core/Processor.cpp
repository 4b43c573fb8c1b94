#include "Tovera/core/Processor.h"

#include "Tovera/core/LuaState.h"

#include "Engine/Director.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"

namespace Tovera {

template <class Pointer>
void Processor::Group<Pointer>::Ask(bool add, int key, Pointer process)
{
    requests.push_back(Request{add, key, std::move(process)});
}

template <class Pointer>
void Processor::Group<Pointer>::Apply()
{
    // In the order asked: a removal followed by an addition under the same
    // key replaces the process; an addition followed by its removal leaves
    // nothing. An addition never replaces an active process.
    for (Request& request : requests) {
        auto it = active.find(request.key);
        if (request.add) {
            if (it == active.end()) {
                active.emplace(request.key, std::move(request.process));
            }
        } else if (it != active.end() && it->second == request.process) {
            active.erase(it);
        }
    }
    requests.clear();
}

template <class Pointer>
void Processor::Group<Pointer>::Run(float dt)
{
    // A snapshot, so that a process may clear the dispatcher while it runs.
    running.assign(active.begin(), active.end());
    for (auto& entry : running) {
        IProcess* process = &*entry.second;
        Nodrik::ExceptionCatcher<void> call([process, dt] { process->Process(dt); });
    }
    running.clear();
}

template <class Pointer>
void Processor::Group<Pointer>::Clear()
{
    active.clear();
    requests.clear();
}

const char* const Processor::TICK_KEY = "Processor::OnTick";
const char* const Processor::LUA_PROCESS_METHOD = "Process";

Processor::Processor() = default;

Processor::~Processor() = default;

bool Processor::IsRunning()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_running;
}

void Processor::Start()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_running) {
        return;
    }
    m_running = true;
    Engine::Director::GetInstance().GetScheduler().Schedule([this](float dt) { OnTick(dt); }, this, 0.0f, false,
                                                            TICK_KEY);
}

void Processor::Stop()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_running) {
        return;
    }
    m_running = false;
    Engine::Director::GetInstance().GetScheduler().Unschedule(TICK_KEY, this);
}

void Processor::Clear()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Clear();
    m_singletonProcesses.Clear();
    m_luaModules.clear();
    m_luaRequests.clear();
    m_running = false;
}

void Processor::AddProcessor(int key, const std::shared_ptr<IProcess>& process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Ask(true, key, process);
}

void Processor::RemoveProcessor(int key, const std::shared_ptr<IProcess>& process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Ask(false, key, process);
}

void Processor::AddSingletonProcessor(int key, IProcess* process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_singletonProcesses.Ask(true, key, process);
}

void Processor::RemoveSingletonProcessor(int key, IProcess* process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_singletonProcesses.Ask(false, key, process);
}

void Processor::AddProcessorModule(int key, const LuaBind::LuaRef& table)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_luaRequests.push_back(LuaRequest{true, key, table});
}

void Processor::RemoveProcessorModule(int key)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_luaRequests.push_back(LuaRequest{false, key, LuaBind::LuaRef()});
}

void Processor::OnTick(float dt)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Apply();
    m_processes.Run(dt);
    m_singletonProcesses.Apply();
    m_singletonProcesses.Run(dt);
    RunLuaModules(dt);
}

void Processor::RunLuaModules(float dt)
{
    for (LuaRequest& request : m_luaRequests) {
        if (!request.add) {
            m_luaModules.erase(request.key);
        } else if (m_luaModules.count(request.key) == 0) {
            m_luaModules.emplace(request.key, std::move(request.table));
        }
    }
    m_luaRequests.clear();

    m_luaRunning.assign(m_luaModules.begin(), m_luaModules.end());
    for (auto& entry : m_luaRunning) {
        const LuaBind::LuaRef& table = entry.second;
        // A Lua error is reported by the catcher and ends only this call.
        Nodrik::ExceptionCatcher<void> call([&table, dt] { table.CallMethod(LUA_PROCESS_METHOD, dt); });
    }
    m_luaRunning.clear();
}

void Processor::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<Processor>("Processor")
        .AddFunction("AddProcessorModule", &Processor::AddProcessorModule)
        .AddFunction("RemoveProcessorModule", &Processor::RemoveProcessorModule)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
