#include "Nodrik/ThreadPool.h"

#include "Nodrik/Barrier.h"
#include "Nodrik/Concurrent/ConcurrentDualQueue.h"
#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Schedulable.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/Thread.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Trace.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <unordered_map>

namespace Nodrik {
namespace ThreadPool {

namespace {

const char* const POOL_SOURCE = "Nodrik/src/Nodrik/ThreadPool";

enum Action : Uint32 { ACTION_WORK = 1, ACTION_NOTHING = 2, ACTION_SHUTDOWN = 3 };

// Set while a pooled thread releases the barriers of the work it just ran:
// the first work that this makes ready is taken by that same thread a moment
// later, so waking a sleeping thread for it would only cost a switch.
thread_local bool t_takesNextReadyWork = false;

struct HandOffScope {
    HandOffScope() { t_takesNextReadyWork = true; }
    ~HandOffScope() { t_takesNextReadyWork = false; }
};

// The ready works. The count beside the queue is sequentially consistent,
// which the idle wait relies on: a submitter that sees no idle thread has
// made its work visible to any thread about to sleep.
class ReadyQueue {
public:
    void Push(const WorkPtr& work)
    {
        m_queue.Push(work);
        m_count.fetch_add(1, std::memory_order_seq_cst);
    }

    bool TryPop(WorkPtr& work)
    {
        if (m_count.load(std::memory_order_seq_cst) == 0 || !m_queue.Pop(work)) {
            return false;
        }
        m_count.fetch_sub(1, std::memory_order_seq_cst);
        return true;
    }

    Uint32 Size() const { return m_count.load(std::memory_order_seq_cst); }

private:
    ConcurrentDualQueue<WorkPtr> m_queue;
    std::atomic<Uint32> m_count{0};
};

class ThreadPoolManager;

class PooledThread : public ThreadExecution, public std::enable_shared_from_this<PooledThread> {
public:
    PooledThread(ThreadPoolManager& manager, Uint32 index) : m_manager(manager), m_index(index) {}

    void Start()
    {
        // The running thread holds the pooled thread, so a thread that does
        // not join at shutdown never runs on a destroyed object.
        std::shared_ptr<PooledThread> self = shared_from_this();
        m_thread.Start(GetName(), [self] { return self->Execute(); }, 1);
    }

    std::string GetName() const override { return Sprintf("Pooled %u", m_index); }
    Sint32 Execute() override;

    Thread& GetThread() { return m_thread; }
    Uint32 GetIndex() const { return m_index; }
    WorkPtr GetCurrentWork() const { return m_currentWork.Get(); }
    void Retire() { m_retired.store(true, std::memory_order_seq_cst); }
    bool IsRetired() const { return m_retired.load(std::memory_order_seq_cst); }

    ThreadPool::ThreadStatus GetStatus() const
    {
        ThreadPool::ThreadStatus status;
        status.index = m_index;
        status.threadId = m_thread.GetThreadId();
        WorkPtr work = m_currentWork.Get();
        status.workName = work ? work->Name() : std::string("(idle)");
        boost::lock_guard<boost::mutex> lock(m_statsMutex);
        status.completedCount = m_completedCount;
        status.busySeconds = m_busySeconds;
        return status;
    }

private:
    Thread m_thread;
    ThreadPoolManager& m_manager;
    Uint32 m_index;
    std::atomic<Uint32> m_lastAction{0};
    InterlockedSmartPtr<Work> m_currentWork;
    mutable boost::mutex m_statsMutex;
    Uint32 m_completedCount = 0;
    float m_busySeconds = 0.0f;
    std::atomic<bool> m_retired{false};
};

class WorkItem;

class ThreadPoolManager : public Singleton<ThreadPoolManager, 2147483649u> {
public:
    void Startup(Uint32 numThreads);
    void AddThread(Uint32 count);
    void Shutdown();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsShutdownRequested() const { return m_shutdownRequested.load(std::memory_order_seq_cst); }

    Uint32 SelectAction(PooledThread& thread, WorkPtr& item);

    void AddWorkItemToReady(const WorkPtr& item);
    void AddWorkItemToBlocked(const WorkPtr& item);
    bool MoveWorkItemFromBlockedToReady(const WorkPtr& item);
    void RemoveWorkItemFromBlocked(const WorkPtr& item);

    void RegisterScheduling(const std::shared_ptr<ScheduleData>& data);
    void UnregisterScheduling(Schedulable& schedulable);
    Uint32 GetNumSchedules() const;

    void CountCompleted()
    {
        boost::lock_guard<boost::mutex> lock(m_completedMutex);
        ++m_completedWorks;
    }

    Uint32 GetNumThreads() const;
    Uint32 GetNumIdleThreads() const;
    Uint32 GetNumReadyWorks() const { return m_ready.Size(); }
    Uint32 GetNumBlockedWorks() const;
    Uint64 GetNumCompleteWorks() const
    {
        boost::lock_guard<boost::mutex> lock(m_completedMutex);
        return m_completedWorks;
    }
    std::vector<ThreadPool::ThreadStatus> GetThreadsStatus() const;
    std::vector<WorkPtr> GetBlockedWorks() const;
    std::vector<WorkPtr> GetRunningWorks() const;

private:
    friend class Singleton<ThreadPoolManager, 2147483649u>;
    ThreadPoolManager() = default;
    ~ThreadPoolManager();

    void StartThreads(Uint32 count);
    void UpdateIdleLimit();
    void CancelWaitingWorks();
    std::vector<std::shared_ptr<PooledThread>> CopyThreads() const;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_shutdownRequested{false};
    std::vector<std::shared_ptr<PooledThread>> m_threads;  // under m_lifecycleMutex
    std::atomic<Uint32> m_idleLimit{0};
    Mutex m_mutex;
    std::atomic<Uint32> m_idleCount{0};
    boost::condition_variable_any m_idleCondition;
    ReadyQueue m_ready;
    mutable Mutex m_blockedMutex;
    std::unordered_map<Uint32, WorkPtr> m_blocked;
    mutable Mutex m_scheduleMutex;
    std::unordered_map<Uint32, std::shared_ptr<ScheduleData>> m_schedules;
    mutable boost::mutex m_completedMutex;
    Uint64 m_completedWorks = 0;
    // Startup, AddThread and Shutdown one at a time.
    mutable Mutex m_lifecycleMutex;
};

// Null once the pool is gone at process exit: late callers get nothing done.
ThreadPoolManager* GetManager()
{
    return ThreadPoolManager::GetInstance();
}

class WorkItem : public Work, public InstanceCounted<WorkItem>, public AutoNumbered<WorkItem> {
public:
    WorkItem(const std::string& name, const std::string& callerName, std::function<void()> function,
             const Barriers& barriers)
        : m_name(name), m_callerName(callerName), m_function(std::move(function)), m_barriers(barriers)
    {
    }

    bool IsNew() const override { return GetState() == STATE_NEW; }
    bool IsBlocked() const override { return GetState() == STATE_BLOCKED; }
    bool IsCanceled() const override { return GetState() == STATE_CANCELED; }
    bool IsReady() const override { return GetState() == STATE_READY; }
    bool IsInvoked() const override { return GetState() == STATE_INVOKED; }
    bool IsWorking() const override { return IsInvoked() && !IsComplete(); }
    bool IsComplete() const override { return m_complete.load(std::memory_order_acquire); }
    bool IsBeyondBlocked() const override { return GetState() > STATE_BLOCKED; }
    std::string Name() const override { return m_name; }
    std::string CallerName() const override { return m_callerName; }
    Uint32 GetWorkingThreadId() const override { return m_workingThreadId.load(std::memory_order_acquire); }

    bool HasOrdered(const ScheduleData* schedule) const override
    {
        for (const BarrierPtr& barrier : m_barriers) {
            if (barrier->HasOrdered(schedule)) {
                return true;
            }
        }
        return false;
    }

    void Submit();
    void Invoke();
    void Resume() override;
    void Cancel() override;
    bool WaitForComplete(Uint32 ms) override;

    std::string MakeBarriersDescription() const
    {
        std::string description;
        for (const BarrierPtr& barrier : m_barriers) {
            if (!description.empty()) {
                description += ",";
            }
            description += barrier->MakeDescription(this);
        }
        return description;
    }

    Uint32 GetState() const { return m_state.load(std::memory_order_acquire); }

private:
    ~WorkItem() override
    {
        Uint32 state = GetState();
        if ((state == STATE_BLOCKED || state == STATE_READY || state == STATE_INVOKED) && !IsComplete()) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("WARNING: %s - %s", "~WorkItem", "A work itme is destroyed when it's not complete or canceled");
            Trace::WriteVerbose("  work:   %s", m_name);
            Trace::WriteVerbose("  caller: %s", m_callerName);
        }
    }

    bool CanInvoke() const
    {
        for (const BarrierPtr& barrier : m_barriers) {
            if (!barrier->IsClear(this)) {
                return false;
            }
        }
        return true;
    }

    void Complete();
    void CancelBarriers(std::size_t count);
    void WakeWaiters()
    {
        boost::lock_guard<boost::mutex> lock(m_waitMutex);
        m_waitCondition.notify_all();
    }

    mutable Mutex m_mutex;
    std::string m_name;
    std::string m_callerName;
    std::function<void()> m_function;
    Barriers m_barriers;
    std::atomic<Uint32> m_state{STATE_NEW};
    std::atomic<bool> m_complete{false};
    std::atomic<Uint32> m_workingThreadId{0};
    boost::mutex m_waitMutex;
    boost::condition_variable m_waitCondition;
};

void WorkItem::Submit()
{
    WorkPtr self(this);
    std::size_t setUp = 0;
    bool failed = false;
    {
        Mutex::scoped_lock lock(m_mutex);
        try {
            for (; setUp < m_barriers.size(); ++setUp) {
                if (!m_barriers[setUp]->Setup(self)) {
                    failed = true;
                    break;
                }
            }
        } catch (...) {
            m_state.store(STATE_CANCELED, std::memory_order_release);
            lock.unlock();
            // The barriers already set up hold the work: let them go, or the
            // token it joined would wait for it forever.
            CancelBarriers(setUp);
            throw;
        }
        if (!failed) {
            ThreadPoolManager* manager = GetManager();
            if (CanInvoke()) {
                m_state.store(STATE_READY, std::memory_order_release);
                if (manager) {
                    manager->AddWorkItemToReady(self);
                }
            } else {
                m_state.store(STATE_BLOCKED, std::memory_order_release);
                if (manager) {
                    manager->AddWorkItemToBlocked(self);
                }
            }
            return;
        }
        m_state.store(STATE_CANCELED, std::memory_order_release);
    }
    {
        Mutex::scoped_lock lock(*Trace::GetMutex());
        Trace::WriteWarning("WARNING: %s - %s", "Submit", "Cannot setup a barrier, submit failed");
        Trace::WriteInfo("  name: %s, callerName: %s", m_name, m_callerName);
    }
    CancelBarriers(setUp);
    m_function = nullptr;
    WakeWaiters();
}

void WorkItem::CancelBarriers(std::size_t count)
{
    WorkPtr self(this);
    for (std::size_t i = 0; i < count && i < m_barriers.size(); ++i) {
        try {
            m_barriers[i]->Cancel(self);
        } catch (...) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("FAIL: %s - %s", "Cancel", "Cancel() of a barrier failed");
            Trace::WriteInfo("  work: %s", m_name);
        }
    }
}

void WorkItem::Invoke()
{
    if (IsCanceled()) {
        return;
    }
    {
        Mutex::scoped_lock lock(m_mutex);
        if (IsCanceled()) {
            return;
        }
        m_state.store(STATE_INVOKED, std::memory_order_release);
        m_workingThreadId.store(ThisThread::GetCurrentThreadId(), std::memory_order_release);
    }
    std::function<void()> function;
    function.swap(m_function);
    try {
        ExceptionCatcher<void> call(function);
        if (call.IsCaught()) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::Write(Trace::LEVEL_WARNING, Sprintf("FAIL: %s", "Invoke"));
            Trace::WriteInfo("  work:   %s", m_name);
            Trace::WriteInfo("  caller: %s", m_callerName);
        }
    } catch (const boost::thread_interrupted&) {
        // The pool is stopping this thread: still release the barriers.
        function = nullptr;
        Complete();
        throw;
    }
    function = nullptr;  // what the work captured goes before the next works are released
    HandOffScope handOff;
    Complete();
}

void WorkItem::Complete()
{
    WorkPtr self(this);
    // Barriers first: whoever waits for the completion may destroy the token
    // at once, and must find it already released.
    for (const BarrierPtr& barrier : m_barriers) {
        try {
            barrier->Complete(self);
        } catch (...) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("FAIL: %s - %s", "Invoke", "Complete() failed");
            Trace::WriteInfo("  work: %s", m_name);
        }
    }
    m_complete.store(true, std::memory_order_release);
    WakeWaiters();
}

void WorkItem::Cancel()
{
    if (GetState() > STATE_READY) {
        return;
    }
    bool wasBlocked = false;
    {
        Mutex::scoped_lock lock(m_mutex);
        Uint32 state = GetState();
        if (state != STATE_BLOCKED && state != STATE_READY) {
            if (state == STATE_NEW) {
                Mutex::scoped_lock traceLock(*Trace::GetMutex());
                Trace::WriteWarning("WARNING: %s - %s", "Cancel", "Invalid state");
                Trace::WriteInfo("  state: %u", state);
            }
            return;
        }
        wasBlocked = state == STATE_BLOCKED;
        m_state.store(STATE_CANCELED, std::memory_order_release);
    }
    WorkPtr self(this);
    if (wasBlocked) {
        if (ThreadPoolManager* manager = ThreadPoolManager::GetExistingInstance()) {
            manager->RemoveWorkItemFromBlocked(self);
        }
    }
    CancelBarriers(m_barriers.size());
    {
        // Invoke never touches the function of a canceled work.
        Mutex::scoped_lock lock(m_mutex);
        m_function = nullptr;
    }
    WakeWaiters();
}

void WorkItem::Resume()
{
    if (IsBeyondBlocked()) {
        return;
    }
    Mutex::scoped_lock lock(m_mutex);
    Uint32 state = GetState();
    if (state == STATE_BLOCKED) {
        if (CanInvoke()) {
            // Outside a shutdown the work moves to the ready queue; during one
            // it stays blocked and is canceled with the others.
            ThreadPoolManager* manager = GetManager();
            if (manager && manager->MoveWorkItemFromBlockedToReady(WorkPtr(this))) {
                m_state.store(STATE_READY, std::memory_order_release);
            }
        }
    } else if (state == STATE_NEW) {
        Mutex::scoped_lock traceLock(*Trace::GetMutex());
        Trace::WriteWarning("WARNING: %s - %s", "Resume", "Invalid state");
        Trace::WriteInfo("  state: %u", state);
    }
}

bool WorkItem::WaitForComplete(Uint32 ms)
{
    auto deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(ms);
    boost::unique_lock<boost::mutex> lock(m_waitMutex);
    while (!IsComplete() && !IsCanceled()) {
        if (m_waitCondition.wait_until(lock, deadline) == boost::cv_status::timeout && !IsComplete() &&
            !IsCanceled()) {
            lock.unlock();
            Trace::WriteWarning("WARNING: %s - %s", "WaitForComplete", "Timeout");
            return false;
        }
    }
    return IsComplete();
}

Sint32 PooledThread::Execute()
{
    m_currentWork.Reset();
    for (;;) {
        WorkPtr item;
        Uint32 action = m_manager.SelectAction(*this, item);
        m_lastAction.store(action, std::memory_order_release);
        if (action == ACTION_NOTHING) {
            return EXECUTE_AGAIN;
        }
        if (action == ACTION_SHUTDOWN) {
            return EXECUTE_STOP;
        }
        if (action != ACTION_WORK) {
            NODRIK_THROW_NOT_REACHED(__LINE__, POOL_SOURCE, "Execute");
        }
        if (!item) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("FAIL: %s - %s", "Execute", "workTemp is NULL");
            NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "Execute");
        }
        WorkItem* work = static_cast<WorkItem*>(item.get());
        m_currentWork = item;
        Uint64 start = TickClock::Now();
        std::string name = work->Name();
        ThisThread::BeginBusyRegion(name);
        try {
            work->Invoke();
        } catch (...) {
            m_currentWork.Reset();
            ThisThread::EndBusyRegion(name);
            throw;
        }
        m_currentWork.Reset();
        ThisThread::EndBusyRegion(name);
        if (work->IsComplete()) {
            {
                boost::lock_guard<boost::mutex> lock(m_statsMutex);
                ++m_completedCount;
                m_busySeconds += static_cast<float>(TickClock::Now() - start) / 1000.0f;
            }
            m_manager.CountCompleted();
        }
    }
}

ThreadPoolManager::~ThreadPoolManager()
{
    if (m_running.load() && !m_shutdownRequested.load()) {
        Trace::WriteWarning("WARNING: %s - %s", "~ThreadPoolManager", "Shutdown by destructor");
        Shutdown();
    }
}

void ThreadPoolManager::UpdateIdleLimit()
{
    Uint32 total = static_cast<Uint32>(m_threads.size());
    Uint32 limit = std::min<Uint32>(total - 1u, ThisThread::GetHardwareConcurrency() - 1u);
    m_idleLimit.store(limit, std::memory_order_seq_cst);
}

void ThreadPoolManager::StartThreads(Uint32 count)
{
    for (Uint32 i = 0; i < count; ++i) {
        auto thread = std::make_shared<PooledThread>(*this, static_cast<Uint32>(m_threads.size()));
        m_threads.push_back(thread);
        thread->Start();
    }
}

void ThreadPoolManager::Startup(Uint32 numThreads)
{
    Mutex::scoped_lock lock(m_lifecycleMutex);
    if (m_running.load()) {
        Mutex::scoped_lock traceLock(*Trace::GetMutex());
        Trace::WriteWarning("WARNING: %s - %s", "Startup", "The pool is already running");
        Trace::WriteInfo("  numThreads: %u", static_cast<Uint32>(m_threads.size()));
        return;
    }
    m_threads.clear();
    m_threads.reserve(numThreads);
    // The limit first: a fresh thread must not block before it is right.
    m_idleLimit.store(std::min<Uint32>(numThreads - 1u, ThisThread::GetHardwareConcurrency() - 1u));
    StartThreads(numThreads);
    m_started.store(true);
    m_running.store(true);
    UpdateIdleLimit();
}

void ThreadPoolManager::AddThread(Uint32 count)
{
    Mutex::scoped_lock lock(m_lifecycleMutex);
    StartThreads(count);
    UpdateIdleLimit();
}

std::vector<std::shared_ptr<PooledThread>> ThreadPoolManager::CopyThreads() const
{
    Mutex::scoped_lock lock(m_lifecycleMutex);
    return m_threads;
}

void ThreadPoolManager::Shutdown()
{
    Mutex::scoped_lock lifecycle(m_lifecycleMutex);
    if (!m_running.load()) {
        return;
    }
    {
        Mutex::scoped_lock lock(m_mutex);
        m_shutdownRequested.store(true, std::memory_order_seq_cst);
        for (const auto& thread : m_threads) {
            thread->Retire();
        }
        m_idleCondition.notify_all();
    }

    std::vector<std::shared_ptr<PooledThread>> remaining = m_threads;
    Uint64 deadline = TickClock::Now() + 10000;
    while (!remaining.empty()) {
        remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                       [](const std::shared_ptr<PooledThread>& t) { return t->GetThread().TimedJoin(1); }),
                        remaining.end());
        if (TickClock::Now() >= deadline) {
            break;
        }
    }
    for (const auto& thread : remaining) {
        thread->GetThread().Interrupt();
        if (!thread->GetThread().TimedJoin(100)) {
            WorkPtr work = thread->GetCurrentWork();
            Mutex::scoped_lock traceLock(*Trace::GetMutex());
            Trace::WriteWarning("WARNING: %s - %s", "Shutdown", "A pooled thread doesn't join");
            Trace::WriteInfo("  work:%s, caller:%s", work ? work->Name() : std::string(),
                             work ? work->CallerName() : std::string());
        }
    }

    std::vector<WorkPtr> blocked = GetBlockedWorks();
    if (!blocked.empty()) {
        Mutex::scoped_lock traceLock(*Trace::GetMutex());
        Trace::WriteInfo("There are still %u blocked works in Thread Pool", static_cast<Uint32>(blocked.size()));
        for (const WorkPtr& work : blocked) {
            Trace::WriteVerbose("  name  : %s", work->Name());
            Trace::WriteVerbose("  caller: %s", work->CallerName());
        }
    }
    CancelWaitingWorks();

    m_threads.clear();
    m_running.store(false);
}

void ThreadPoolManager::CancelWaitingWorks()
{
    // Ready works are canceled too: their barriers release their tokens and
    // whoever waits for them returns.
    WorkPtr ready;
    while (m_ready.TryPop(ready)) {
        ready->Cancel();
        ready.reset();
    }
    for (;;) {
        std::vector<WorkPtr> blocked = GetBlockedWorks();
        for (const WorkPtr& work : blocked) {
            work->Cancel();
        }
        Mutex::scoped_lock lock(m_blockedMutex);
        if (m_blocked.empty()) {
            // Cleared under the table's lock, so a move that saw the shutdown
            // flag has left its work here for the next round.
            m_shutdownRequested.store(false, std::memory_order_seq_cst);
            break;
        }
    }
}

Uint32 ThreadPoolManager::SelectAction(PooledThread& thread, WorkPtr& item)
{
    while (!m_shutdownRequested.load(std::memory_order_seq_cst) && !thread.IsRetired()) {
        if (m_ready.TryPop(item)) {
            return ACTION_WORK;
        }
        if (m_idleCount.load(std::memory_order_seq_cst) >= m_idleLimit.load(std::memory_order_seq_cst)) {
            return ACTION_NOTHING;
        }
        Mutex::scoped_lock lock(m_mutex);
        if (m_shutdownRequested.load(std::memory_order_seq_cst) || thread.IsRetired()) {
            return ACTION_SHUTDOWN;
        }
        if (m_idleCount.load(std::memory_order_seq_cst) >= m_idleLimit.load(std::memory_order_seq_cst)) {
            return ACTION_NOTHING;
        }
        m_idleCount.fetch_add(1, std::memory_order_seq_cst);
        struct LeaveIdle {
            std::atomic<Uint32>& count;
            ~LeaveIdle() { count.fetch_sub(1, std::memory_order_seq_cst); }
        } leave{m_idleCount};
        // Looked at again after counting ourselves idle: a submitter that
        // saw no idle thread has already made its work visible here.
        if (m_ready.Size() == 0) {
            m_idleCondition.wait(lock);
        }
    }
    return ACTION_SHUTDOWN;
}

void ThreadPoolManager::AddWorkItemToReady(const WorkPtr& item)
{
    m_ready.Push(item);
    if (t_takesNextReadyWork) {
        t_takesNextReadyWork = false;
        return;
    }
    if (m_idleCount.load(std::memory_order_seq_cst) > 0) {
        Mutex::scoped_lock lock(m_mutex);
        m_idleCondition.notify_one();
    }
}

void ThreadPoolManager::AddWorkItemToBlocked(const WorkPtr& item)
{
    Mutex::scoped_lock lock(m_blockedMutex);
    m_blocked.emplace(static_cast<WorkItem*>(item.get())->GetNumber(), item);
}

bool ThreadPoolManager::MoveWorkItemFromBlockedToReady(const WorkPtr& item)
{
    {
        Mutex::scoped_lock lock(m_blockedMutex);
        if (m_shutdownRequested.load(std::memory_order_seq_cst)) {
            return false;
        }
        m_blocked.erase(static_cast<WorkItem*>(item.get())->GetNumber());
    }
    AddWorkItemToReady(item);
    return true;
}

void ThreadPoolManager::RemoveWorkItemFromBlocked(const WorkPtr& item)
{
    Mutex::scoped_lock lock(m_blockedMutex);
    m_blocked.erase(static_cast<WorkItem*>(item.get())->GetNumber());
}

void ThreadPoolManager::RegisterScheduling(const std::shared_ptr<ScheduleData>& data)
{
    Mutex::scoped_lock lock(m_scheduleMutex);
    m_schedules.emplace(data->GetNumber(), data);
}

void ThreadPoolManager::UnregisterScheduling(Schedulable& schedulable)
{
    const std::shared_ptr<ScheduleData>& data = schedulable.GetScheduleData();
    data->RemoveCanceledWorks();
    {
        LockableUniqueLock<Mutex> recordLock(*data);
        Uint32 count = data->GetNumTotalWorks();
        if (count >= 2) {
            Mutex::scoped_lock lock(*Trace::GetMutex());
            Trace::WriteWarning("FAIL: %s - %s", "UnregisterScheduling", "More then 1 works are not complete, unregister failed");
            NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "UnregisterScheduling");
        }
        if (count == 1) {
            WorkPtr first = data->GetFirstWork();
            bool ownWork = first && first->IsWorking() && first->GetWorkingThreadId() == ThisThread::GetCurrentThreadId();
            if (!ownWork) {
                WorkPtr held = first ? first : data->GetEngagingWork();
                Mutex::scoped_lock lock(*Trace::GetMutex());
                Trace::WriteWarning("FAIL: %s - %s", "UnregisterScheduling", " The last work is not complete, unregister failed");
                if (held) {
                    Trace::WriteInfo("  nextWork: %s", held->Name());
                } else {
                    Trace::WriteInfo("  ... can't find the next work");
                }
                NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "UnregisterScheduling");
            }
        }
    }
    Mutex::scoped_lock lock(m_scheduleMutex);
    m_schedules.erase(data->GetNumber());
}

Uint32 ThreadPoolManager::GetNumSchedules() const
{
    Mutex::scoped_lock lock(m_scheduleMutex);
    return static_cast<Uint32>(m_schedules.size());
}

Uint32 ThreadPoolManager::GetNumThreads() const
{
    Mutex::scoped_lock lock(m_lifecycleMutex);
    return static_cast<Uint32>(m_threads.size());
}

Uint32 ThreadPoolManager::GetNumIdleThreads() const
{
    Uint32 idle = 0;
    for (const auto& thread : CopyThreads()) {
        idle += thread->GetCurrentWork() ? 0 : 1;
    }
    return idle;
}

Uint32 ThreadPoolManager::GetNumBlockedWorks() const
{
    Mutex::scoped_lock lock(m_blockedMutex);
    return static_cast<Uint32>(m_blocked.size());
}

std::vector<ThreadPool::ThreadStatus> ThreadPoolManager::GetThreadsStatus() const
{
    std::vector<ThreadPool::ThreadStatus> statuses;
    for (const auto& thread : CopyThreads()) {
        statuses.push_back(thread->GetStatus());
    }
    return statuses;
}

std::vector<WorkPtr> ThreadPoolManager::GetBlockedWorks() const
{
    std::vector<std::pair<Uint32, WorkPtr>> entries;
    {
        Mutex::scoped_lock lock(m_blockedMutex);
        entries.assign(m_blocked.begin(), m_blocked.end());
    }
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<Uint32, WorkPtr>& a, const std::pair<Uint32, WorkPtr>& b) { return a.first < b.first; });
    std::vector<WorkPtr> works;
    for (auto& entry : entries) {
        works.push_back(entry.second);
    }
    return works;
}

std::vector<WorkPtr> ThreadPoolManager::GetRunningWorks() const
{
    std::vector<WorkPtr> works;
    for (const auto& thread : CopyThreads()) {
        if (WorkPtr work = thread->GetCurrentWork()) {
            works.push_back(work);
        }
    }
    return works;
}

} // namespace

void Startup(Uint32 numThreads)
{
    if (ThreadPoolManager* manager = GetManager()) {
        manager->Startup(numThreads);
    }
}

void AddThread(Uint32 count)
{
    if (ThreadPoolManager* manager = GetManager()) {
        manager->AddThread(count);
    }
}

void Shutdown()
{
    ThreadPoolManager* manager = GetManager();
    if (!manager) {
        return;
    }
    manager->Shutdown();
    Trace::Write(Trace::LEVEL_INFO, Sprintf("WorkItem instance count: %u", WorkItem::GetInstanceCount()));
}

bool IsRunning()
{
    ThreadPoolManager* manager = GetManager();
    return manager && manager->IsRunning();
}

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function)
{
    return SubmitWork(name, callerName, std::move(function), Barriers());
}

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function,
                   const Barriers& barriers)
{
    try {
        boost::intrusive_ptr<WorkItem> item(new WorkItem(name, callerName, std::move(function), barriers));
        item->Submit();
        return item;
    } catch (...) {
        Mutex::scoped_lock lock(*Trace::GetMutex());
        Trace::Write(Trace::LEVEL_WARNING, Sprintf("FAIL: %s", "SubmitWork"));
        Trace::WriteInfo("  name: %s, callerName: %s", name, callerName);
        throw;
    }
}

Uint32 GetNumThreads()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumThreads() : Uint32();
}

Uint32 GetNumIdleThreads()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumIdleThreads() : Uint32();
}

Uint32 GetNumReadyWorks()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumReadyWorks() : Uint32();
}

Uint32 GetNumBlockedWorks()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumBlockedWorks() : Uint32();
}

Uint32 GetNumWaitingWorks()
{
    return GetNumReadyWorks() + GetNumBlockedWorks();
}

Uint64 GetNumCompleteWorks()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumCompleteWorks() : Uint64();
}

std::vector<ThreadStatus> GetThreadsStatus()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetThreadsStatus() : std::vector<ThreadStatus>();
}

std::vector<WorkStatus> GetBlockedWorksSnapshot()
{
    std::vector<WorkStatus> statuses;
    ThreadPoolManager* manager = GetManager();
    if (!manager) {
        return statuses;
    }
    for (const WorkPtr& work : manager->GetBlockedWorks()) {
        const WorkItem* item = static_cast<const WorkItem*>(work.get());
        WorkStatus status;
        status.number = item->GetNumber();
        status.name = item->Name();
        status.barriers = item->MakeBarriersDescription();
        statuses.push_back(status);
    }
    return statuses;
}

void GetAllBlockedWorkNames(std::vector<std::string>& names)
{
    ThreadPoolManager* manager = GetManager();
    if (!manager) {
        return;
    }
    for (const WorkPtr& work : manager->GetBlockedWorks()) {
        names.push_back(work->Name());
    }
}

void GetAllWorkName(std::map<std::string, Uint32>& names)
{
    ThreadPoolManager* manager = GetManager();
    if (!manager) {
        return;
    }
    std::vector<WorkPtr> all = manager->GetBlockedWorks();
    std::vector<WorkPtr> running = manager->GetRunningWorks();
    all.insert(all.end(), running.begin(), running.end());
    for (const WorkPtr& work : all) {
        ++names[work->Name()];
    }
}

namespace Detail {

void RegisterScheduling(const std::shared_ptr<ScheduleData>& data)
{
    if (ThreadPoolManager* manager = GetManager()) {
        manager->RegisterScheduling(data);
    }
}

void UnregisterScheduling(Schedulable& schedulable)
{
    if (ThreadPoolManager* manager = ThreadPoolManager::GetExistingInstance()) {
        manager->UnregisterScheduling(schedulable);
    }
}

Uint32 GetNumRegisteredSchedules()
{
    ThreadPoolManager* manager = GetManager();
    return manager ? manager->GetNumSchedules() : 0;
}

} // namespace Detail

} // namespace ThreadPool
} // namespace Nodrik
