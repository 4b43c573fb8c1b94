#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace Engine {

class Ref;

using SchedulerCallback = std::function<void(float dt)>;

// Per-frame callbacks, each belonging to a reference-counted target and named
// by a key unique per target.
//
//   scheduler.Schedule([this](float dt) { Tick(dt); }, this, 0.0f, false, "tick");
//   ...
//   scheduler.Unschedule("tick", this);
//
// The scheduler holds a reference on the target for each of its callbacks
// and drops it when that callback goes, so a target lives at least as long
// as it is scheduled. A callback scheduled during Update() first runs
// in the next Update(); one unscheduled during Update() is not called again,
// not even later in the same Update(). Everything is main-thread only except
// PerformFunctionInMainThread(), which any thread may call.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // interval 0 calls every frame with the frame's dt; a positive interval
    // calls once that many seconds have gathered, with the gathered time.
    // Scheduling a key that the target already has only changes its interval.
    void Schedule(SchedulerCallback callback, Ref* target, float interval, bool paused, const std::string& key);
    void Unschedule(const std::string& key, Ref* target);
    void UnscheduleAllForTarget(Ref* target);
    void UnscheduleAll();
    bool IsScheduled(const std::string& key, const Ref* target) const;
    std::size_t GetCallbackCount() const;

    void PauseTarget(Ref* target);
    void ResumeTarget(Ref* target);
    bool IsTargetPaused(const Ref* target) const;

    // Queues a function for the main thread; it runs at the start of the next
    // Update(), in the order queued.
    void PerformFunctionInMainThread(std::function<void()> function);

    // One frame: the queued main-thread functions, then every active callback
    // in the order it was first scheduled.
    void Update(float dt);

private:
    struct Entry {
        SchedulerCallback callback;
        Ref* target;
        std::string key;
        float interval;
        float elapsed;
        bool paused;  // paused when scheduled; target pauses are kept apart
        bool removed; // unscheduled during Update(), erased after it
        bool fresh;   // scheduled during Update(), runs from the next one
    };

    std::list<Entry>::iterator Find(const std::string& key, const Ref* target);
    std::list<Entry>::const_iterator Find(const std::string& key, const Ref* target) const;
    void Remove(std::list<Entry>::iterator entry);
    void PurgeRemoved();

    std::list<Entry> m_entries;
    int m_updateDepth = 0;
    std::vector<const Ref*> m_pausedTargets;

    std::mutex m_functionsMutex;
    std::vector<std::function<void()>> m_functions;
};

} // namespace Engine
