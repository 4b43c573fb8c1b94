#include "Tovera/core/Processor.h"

#include "Engine/Director.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

template <class Pointer>
void Processor::Group<Pointer>::Add(int key, Pointer process)
{
    auto removal = removals.find(key);
    if (removal != removals.end()) {
        // A removal still waiting for its tick is carried out now, so that the
        // addition does not cancel it: remove p then add q replaces p by q.
        auto it = active.find(key);
        if (it != active.end() && it->second == removal->second) {
            active.erase(it);
        }
        removals.erase(removal);
    }
    additions.emplace(key, std::move(process));
}

template <class Pointer>
void Processor::Group<Pointer>::Remove(int key, Pointer process)
{
    removals.emplace(key, std::move(process));
    additions.erase(key);
}

template <class Pointer>
void Processor::Group<Pointer>::Apply()
{
    // Records stay until the opposite call, so applying them again in later
    // ticks changes nothing.
    for (const auto& removal : removals) {
        auto it = active.find(removal.first);
        if (it != active.end() && it->second == removal.second) {
            active.erase(it);
        }
    }
    for (const auto& addition : additions) {
        active.emplace(addition.first, addition.second);
    }
}

template <class Pointer>
void Processor::Group<Pointer>::Run(float dt)
{
    // A snapshot, so that a process may clear the dispatcher while it runs. An
    // active entry with a removal record (one naming another object) waits
    // for the opposite call.
    running.clear();
    for (const auto& entry : active) {
        if (removals.count(entry.first) == 0) {
            running.push_back(entry);
        }
    }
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
    additions.clear();
    removals.clear();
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
    m_luaAdditions.clear();
    m_luaRemovals.clear();
    m_running = false;
}

void Processor::AddProcessor(int key, const std::shared_ptr<IProcess>& process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Add(key, process);
}

void Processor::RemoveProcessor(int key, const std::shared_ptr<IProcess>& process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_processes.Remove(key, process);
}

void Processor::AddSingletonProcessor(int key, IProcess* process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_singletonProcesses.Add(key, process);
}

void Processor::RemoveSingletonProcessor(int key, IProcess* process)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_singletonProcesses.Remove(key, process);
}

void Processor::AddProcessorModule(int key, const LuaBind::LuaRef& table)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_luaRemovals.erase(key) != 0) {
        // As for the C++ groups: the waiting removal is carried out, not lost.
        m_luaModules.erase(key);
    }
    m_luaAdditions[key] = table;
}

void Processor::RemoveProcessorModule(int key)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_luaRemovals.insert(key);
    m_luaAdditions.erase(key);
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
    for (int key : m_luaRemovals) {
        m_luaModules.erase(key);
    }
    for (const auto& addition : m_luaAdditions) {
        m_luaModules.emplace(addition.first, addition.second);
    }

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
