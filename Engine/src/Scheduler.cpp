#include "Engine/Scheduler.h"

#include "Engine/Ref.h"

#include <algorithm>

namespace Engine {

Scheduler::Scheduler() = default;

Scheduler::~Scheduler()
{
    UnscheduleAll();
    PurgeRemoved();
}

std::list<Scheduler::Entry>::iterator Scheduler::Find(const std::string& key, const Ref* target)
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) { return !e.removed && e.target == target && e.key == key; });
}

std::list<Scheduler::Entry>::const_iterator Scheduler::Find(const std::string& key, const Ref* target) const
{
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) { return !e.removed && e.target == target && e.key == key; });
}

void Scheduler::Schedule(SchedulerCallback callback, Ref* target, float interval, bool paused, const std::string& key)
{
    if (!target || !callback) return;
    auto existing = Find(key, target);
    if (existing != m_entries.end()) {
        existing->interval = interval;
        return;
    }
    target->Retain();
    m_entries.push_back(Entry{std::move(callback), target, key, interval, 0.0f, paused, false, m_updateDepth > 0});
}

void Scheduler::Remove(std::list<Entry>::iterator entry)
{
    entry->removed = true;
    if (m_updateDepth == 0) PurgeRemoved();
}

void Scheduler::PurgeRemoved()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->removed) {
            Ref* target = it->target;
            // The entry goes before the reference, since releasing may delete
            // the target, whose destructor may come back here.
            it = m_entries.erase(it);
            target->Release();
        } else {
            it->fresh = false;
            ++it;
        }
    }
}

void Scheduler::Unschedule(const std::string& key, Ref* target)
{
    auto entry = Find(key, target);
    if (entry != m_entries.end()) Remove(entry);
}

void Scheduler::UnscheduleAllForTarget(Ref* target)
{
    for (auto& entry : m_entries)
        if (entry.target == target) entry.removed = true;
    if (m_updateDepth == 0) PurgeRemoved();
}

void Scheduler::UnscheduleAll()
{
    for (auto& entry : m_entries) entry.removed = true;
    m_pausedTargets.clear();
    if (m_updateDepth == 0) PurgeRemoved();
}

bool Scheduler::IsScheduled(const std::string& key, const Ref* target) const
{
    return Find(key, target) != m_entries.end();
}

std::size_t Scheduler::GetCallbackCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.removed; }));
}

void Scheduler::PauseTarget(Ref* target)
{
    if (!IsTargetPaused(target)) m_pausedTargets.push_back(target);
}

void Scheduler::ResumeTarget(Ref* target)
{
    m_pausedTargets.erase(std::remove(m_pausedTargets.begin(), m_pausedTargets.end(), target), m_pausedTargets.end());
    for (auto& entry : m_entries)
        if (entry.target == target) entry.paused = false;
}

bool Scheduler::IsTargetPaused(const Ref* target) const
{
    return std::find(m_pausedTargets.begin(), m_pausedTargets.end(), target) != m_pausedTargets.end();
}

void Scheduler::PerformFunctionInMainThread(std::function<void()> function)
{
    if (!function) return;
    std::lock_guard<std::mutex> lock(m_functionsMutex);
    m_functions.push_back(std::move(function));
}

void Scheduler::Update(float dt)
{
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(m_functionsMutex);
        functions.swap(m_functions);
    }
    for (auto& function : functions) function();

    // Entries are only marked while callbacks run, so the list's iterators
    // stay valid whatever a callback schedules or unschedules. The target's
    // reference keeps it alive until the purge below, after every call.
    struct DepthGuard {
        Scheduler& scheduler;
        explicit DepthGuard(Scheduler& s) : scheduler(s) { ++scheduler.m_updateDepth; }
        ~DepthGuard()
        {
            if (--scheduler.m_updateDepth == 0) scheduler.PurgeRemoved();
        }
    } guard(*this);

    for (auto& entry : m_entries) {
        if (entry.removed || entry.fresh || entry.paused || IsTargetPaused(entry.target)) continue;
        if (entry.interval <= 0.0f) {
            entry.callback(dt);
            continue;
        }
        entry.elapsed += dt;
        if (entry.elapsed >= entry.interval) {
            float elapsed = entry.elapsed;
            entry.elapsed = 0.0f;
            entry.callback(elapsed);
        }
    }
}

} // namespace Engine
