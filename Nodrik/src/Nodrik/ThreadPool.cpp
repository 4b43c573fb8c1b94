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
#include "Nodrik/TraceReport.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <unordered_map>

namespace Nodrik {
namespace ThreadPool {

namespace {

const char* const POOL_SOURCE = "Nodrik/src/Nodrik/ThreadPool";

enum Action : Uint32 { ACTION_WORK = 1, ACTION_NOTHING = 2, ACTION_SHUTDOWN = 3 };

// A thread that finds no work looks again for a short while before it
// sleeps: in a burst of submissions the next work comes within microseconds,
// and a sleep and a wake would cost more than the work. At most this many
// threads look at once, and a submitter wakes nobody while one does.
const Uint32 MAX_SPINNING_THREADS = 2;
const auto SPIN_TIME = std::chrono::microseconds(50);

// Completed works a pooled thread counts before it adds them to the
// manager's count under its lock.
const Uint32 COMPLETED_BATCH = 64;

// Set while a pooled thread releases the barriers of the work it just ran:
// the first work that this makes ready is taken by that same thread a moment
// later, so waking a sleeping thread for it would only cost a switch.
thread_local bool t_takesNextReadyWork = false;

struct HandOffScope {
    HandOffScope() { t_takesNextReadyWork = true; }
    ~HandOffScope() { t_takesNextReadyWork = false; }
};

// The ready works. The queue's count is sequentially consistent, which the
// idle wait relies on: a submitter that sees no idle thread has made its work
// visible to any thread about to sleep.
class ReadyQueue {
public:
    void Push(const WorkPtr& work) { m_queue.Push(work); }

    bool TryPop(WorkPtr& work)
    {
        if (m_queue.Count() == 0) {
            return false;
        }
        // Pooled threads meet at this spin lock first, so that the reader
        // lock behind it, a mutex that puts a contender to sleep, is never
        // fought over by them: it is held for a few instructions.
        SpinMutex::scoped_lock gate(m_popGate);
        return m_queue.Pop(work);
    }

    Uint32 Size() const { return m_queue.Count(); }

private:
    ConcurrentDualQueue<WorkPtr> m_queue;
    SpinMutex m_popGate;
};

// Waiters for a work's completion sleep on one of a few shared conditions
// picked by the work's address, so a work needs no lock or condition of its
// own: most works are never waited for.
class CompletionWaits {
public:
    struct Slot {
        boost::mutex mutex;
        boost::condition_variable condition;
    };

    static Slot& For(const void* work)
    {
        static Slot slots[SLOT_COUNT];
        std::uintptr_t key = reinterpret_cast<std::uintptr_t>(work);
        return slots[(key >> 6) % SLOT_COUNT];
    }

private:
    enum { SLOT_COUNT = 31 };
};

// Storage for work items, kept for reuse: items are made by submitters and
// freed on pooled threads, and a block that size would otherwise pass
// through the allocator's shared lock twice per work. Each thread keeps a few
// blocks of its own and trades them with the shared list in batches, so the
// submitter and the pooled thread do not meet at a lock for every work. The
// shared list is never destroyed, so items freed during exit still have a home.
class WorkItemStorage {
public:
    static void* Allocate(std::size_t size)
    {
        if (KEEPS_BLOCKS && size <= BLOCK_SIZE) {
            if (ThreadBlocks* own = ThreadBlocks::Get()) {
                if (own->count == 0) {
                    Shared().Give(*own, BATCH);
                }
                if (own->count != 0) {
                    return own->Pop();
                }
            }
        }
        return ::operator new(size <= BLOCK_SIZE ? BLOCK_SIZE : size);
    }

    static void Release(void* memory, std::size_t size)
    {
        if (KEEPS_BLOCKS && size <= BLOCK_SIZE) {
            if (ThreadBlocks* own = ThreadBlocks::Get()) {
                own->Push(memory);
                if (own->count >= 2 * BATCH) {
                    Shared().Take(*own, BATCH);
                }
                return;
            }
        }
        ::operator delete(memory);
    }

private:
    enum : std::size_t { BLOCK_SIZE = 384, BATCH = 32, MAX_KEPT = 1024 };
    // The address sanitizer sees a use after free only of memory handed back.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool KEEPS_BLOCKS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool KEEPS_BLOCKS = false;
#else
    static constexpr bool KEEPS_BLOCKS = true;
#endif
#else
    static constexpr bool KEEPS_BLOCKS = true;
#endif
    struct FreeBlock {
        FreeBlock* next;
    };

    struct BlockList {
        FreeBlock* first = nullptr;
        std::size_t count = 0;

        void Push(void* memory)
        {
            FreeBlock* block = static_cast<FreeBlock*>(memory);
            block->next = first;
            first = block;
            ++count;
        }
        void* Pop()
        {
            FreeBlock* block = first;
            first = block->next;
            --count;
            return block;
        }
    };

    // A thread's own blocks; handed to the shared list when the thread ends.
    struct ThreadBlocks : BlockList {
        ~ThreadBlocks()
        {
            t_gone = true;
            Shared().Take(*this, count);
        }
        static ThreadBlocks* Get()
        {
            if (t_gone) {
                return nullptr; // ending: its blocks are already handed over
            }
            static thread_local ThreadBlocks blocks;
            return &blocks;
        }
        static thread_local bool t_gone;
    };

    struct SharedBlocks {
        SpinMutex lock;
        BlockList list;

        // Moves up to n blocks to a thread.
        void Give(BlockList& to, std::size_t n)
        {
            SpinMutex::scoped_lock guard(lock);
            for (; n != 0 && list.count != 0; --n) {
                to.Push(list.Pop());
            }
        }
        // Takes n blocks from a thread; those beyond what is kept go back.
        void Take(BlockList& from, std::size_t n)
        {
            FreeBlock* surplus = nullptr;
            {
                SpinMutex::scoped_lock guard(lock);
                for (; n != 0 && from.count != 0; --n) {
                    FreeBlock* block = static_cast<FreeBlock*>(from.Pop());
                    if (list.count < MAX_KEPT) {
                        list.Push(block);
                    } else {
                        block->next = surplus;
                        surplus = block;
                    }
                }
            }
            while (surplus) {
                FreeBlock* next = surplus->next;
                ::operator delete(surplus);
                surplus = next;
            }
        }
    };

    static SharedBlocks& Shared()
    {
        static SharedBlocks* shared = new SharedBlocks;
        return *shared;
    }
};

thread_local bool WorkItemStorage::ThreadBlocks::t_gone = false;

class ThreadPoolManager;

class PooledThread : public ThreadExecution, public std::enable_shared_from_this<PooledThread> {
public:
    PooledThread(ThreadPoolManager& manager, Uint32 index) : m_manager(manager), m_index(index) {}

    void Start()
    {
        // The running thread holds the pooled thread, so a thread that does
        // not join at shutdown never runs on a destroyed object.
        std::shared_ptr<PooledThread> self = shared_from_this();
        m_thread.Start(
            GetName(), [self] { return self->Execute(); }, 1);
    }

    std::string GetName() const override { return Sprintf("Pooled %u", m_index); }
    Sint32 Execute() override;

    Thread& GetThread() { return m_thread; }
    Uint32 GetIndex() const { return m_index; }
    WorkPtr GetCurrentWork() const { return m_currentWork.Get(); }
    void Retire() { m_retired.store(true, std::memory_order_seq_cst); }
    bool IsRetired() const { return m_retired.load(std::memory_order_seq_cst); }
    // Set while the thread sleeps its interval between polls, so that a
    // submitter with no thread waiting on the idle condition can wake it.
    std::atomic<bool>& PollingFlag() { return m_polling; }
    // Set by SelectAction when the thread slept before it found work.
    void MarkWaited() { m_waited = true; }
    // Adds the works completed since the last call to the manager's count.
    void FlushCompleted();

    ThreadPool::ThreadStatus GetStatus() const
    {
        ThreadPool::ThreadStatus status;
        status.index = m_index;
        status.threadId = m_thread.GetThreadId();
        WorkPtr work = m_currentWork.Get();
        status.workName = work ? work->Name() : std::string("(idle)");
        status.completedCount = m_completedCount.load(std::memory_order_relaxed);
        status.busySeconds = m_busySeconds.load(std::memory_order_relaxed);
        return status;
    }

private:
    Thread m_thread;
    ThreadPoolManager& m_manager;
    Uint32 m_index;
    std::atomic<Uint32> m_lastAction{0};
    InterlockedSmartPtr<Work> m_currentWork;
    // Written by the pooled thread alone; read for the status views.
    std::atomic<Uint32> m_completedCount{0};
    std::atomic<float> m_busySeconds{0.0f};
    std::atomic<bool> m_retired{false};
    std::atomic<bool> m_polling{false};
    // The pooled thread's own.
    bool m_waited = false;
    Uint32 m_uncounted = 0;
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
    // True when ready work turned up while the thread looked again.
    bool SpinForReadyWork(const PooledThread& thread);
    // The thread is about to sleep its interval, or has woken from it.
    void EnterPolling(PooledThread& thread);
    void LeavePolling(PooledThread& thread);

    void AddWorkItemToReady(const WorkPtr& item);
    void AddWorkItemToBlocked(const WorkPtr& item);
    bool MoveWorkItemFromBlockedToReady(const WorkPtr& item);
    void RemoveWorkItemFromBlocked(const WorkPtr& item);

    void RegisterScheduling(const std::shared_ptr<ScheduleData>& data);
    void UnregisterScheduling(Schedulable& schedulable);
    Uint32 GetNumSchedules() const;

    void CountCompleted(Uint32 count)
    {
        boost::lock_guard<boost::mutex> lock(m_completedMutex);
        m_completedWorks += count;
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
    // Gets a thread to look at the ready queue: one waiting on the idle
    // condition when some wait without a wake already on its way, else a
    // thread sleeping between polls.
    void WakeForReadyWork();
    void WakePollingThread();
    void CancelWaitingWorks();
    std::vector<std::shared_ptr<PooledThread>> CopyThreads() const;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_shutdownRequested{false};
    std::vector<std::shared_ptr<PooledThread>> m_threads; // under m_lifecycleMutex
    std::atomic<Uint32> m_idleLimit{0};
    Mutex m_mutex;
    std::atomic<Uint32> m_idleCount{0};
    // Signals sent to the idle condition whose threads have not left the
    // wait yet: no more are sent than threads wait, so a burst of
    // submissions costs a few signals, not one each.
    std::atomic<Uint32> m_pendingWakes{0};
    std::atomic<Uint32> m_spinningCount{0};
    boost::condition_variable_any m_idleCondition;
    // Threads sleeping their interval between polls; read and woken under
    // the spin lock, and emptied by Shutdown before the threads go.
    std::atomic<Uint32> m_pollingCount{0};
    SpinMutex m_pollingLock;
    std::vector<PooledThread*> m_pollingThreads;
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
    WorkItem(const std::string& name, const std::string& callerName, std::function<void()> function, Barriers barriers)
        : m_name(name), m_callerName(callerName), m_function(std::move(function)), m_barriers(std::move(barriers))
    {
    }

    static void* operator new(std::size_t size) { return WorkItemStorage::Allocate(size); }
    static void operator delete(void* memory, std::size_t size) { WorkItemStorage::Release(memory, size); }

    bool IsNew() const override { return GetState() == STATE_NEW; }
    bool IsBlocked() const override { return GetState() == STATE_BLOCKED; }
    bool IsCanceled() const override { return GetState() == STATE_CANCELED; }
    bool IsReady() const override { return GetState() == STATE_READY; }
    bool IsInvoked() const override { return GetState() == STATE_INVOKED; }
    bool IsWorking() const override { return IsInvoked() && !IsComplete(); }
    bool IsComplete() const override { return m_complete.load(std::memory_order_acquire); }
    bool IsBeyondBlocked() const override { return GetState() > STATE_BLOCKED; }
    std::string Name() const override { return m_name; }
    const std::string& GetName() const { return m_name; }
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
            TraceReport report(TraceReport::WARNING, "~WorkItem",
                               "A work itme is destroyed when it's not complete or canceled");
            report.VerboseDetail("  work:   %s", m_name);
            report.VerboseDetail("  caller: %s", m_callerName);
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
        // Pairs with the waiter's count-then-look: either it sees the new
        // state, or this sees the waiter.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_waiters.load(std::memory_order_relaxed) == 0) {
            return;
        }
        CompletionWaits::Slot& slot = CompletionWaits::For(this);
        boost::lock_guard<boost::mutex> lock(slot.mutex);
        slot.condition.notify_all();
    }

    mutable Mutex m_mutex;
    std::string m_name;
    std::string m_callerName;
    std::function<void()> m_function;
    Barriers m_barriers;
    std::atomic<Uint32> m_state{STATE_NEW};
    std::atomic<bool> m_complete{false};
    std::atomic<Uint32> m_workingThreadId{0};
    std::atomic<Uint32> m_waiters{0};
};

void WorkItem::Submit()
{
    WorkPtr self(this);
    if (m_barriers.empty()) {
        // Nothing to set up, and no other thread knows the work before it
        // is queued: the item's lock would guard nothing.
        m_state.store(STATE_READY, std::memory_order_release);
        if (ThreadPoolManager* manager = GetManager()) {
            manager->AddWorkItemToReady(self);
        }
        return;
    }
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
        TraceReport report(TraceReport::WARNING, "Submit", "Cannot setup a barrier, submit failed");
        report.Detail("  name: %s, callerName: %s", m_name, m_callerName);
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
            TraceReport report(TraceReport::FAIL, "Cancel", "Cancel() of a barrier failed");
            report.Detail("  work: %s", m_name);
        }
    }
}

void WorkItem::Invoke()
{
    if (IsCanceled()) {
        return;
    }
    // A ready work leaves that state only here or by a cancel, which makes the
    // same exchange: one of the two wins without the item's lock. A work seen
    // still blocked is being resumed under that lock; wait for it there.
    Uint32 expected = STATE_READY;
    if (!m_state.compare_exchange_strong(expected, STATE_INVOKED, std::memory_order_acq_rel)) {
        Mutex::scoped_lock lock(m_mutex);
        expected = STATE_READY;
        if (!m_state.compare_exchange_strong(expected, STATE_INVOKED, std::memory_order_acq_rel)) {
            return; // canceled
        }
    }
    m_workingThreadId.store(ThisThread::GetCurrentThreadId(), std::memory_order_release);
    std::function<void()> function;
    function.swap(m_function);
    try {
        ExceptionCatcher<void> call(function);
        if (call.IsCaught()) {
            TraceReport report(TraceReport::FAIL, "Invoke");
            report.Detail("  work:   %s", m_name);
            report.Detail("  caller: %s", m_callerName);
        }
    } catch (const boost::thread_interrupted&) {
        // The pool is stopping this thread: still release the barriers.
        function = nullptr;
        Complete();
        throw;
    }
    function = nullptr; // what the work captured goes before the next works are released
    HandOffScope handOff;
    Complete();
}

void WorkItem::Complete()
{
    // Barriers first: whoever waits for the completion may destroy the token
    // at once, and must find it already released.
    WorkPtr self = m_barriers.empty() ? WorkPtr() : WorkPtr(this);
    for (const BarrierPtr& barrier : m_barriers) {
        try {
            barrier->Complete(self);
        } catch (...) {
            TraceReport report(TraceReport::FAIL, "Invoke", "Complete() failed");
            report.Detail("  work: %s", m_name);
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
                TraceReport report(TraceReport::WARNING, "Cancel", "Invalid state");
                report.Detail("  state: %u", state);
            }
            return;
        }
        wasBlocked = state == STATE_BLOCKED;
        // A ready work may be invoked at this moment without the lock.
        if (!m_state.compare_exchange_strong(state, STATE_CANCELED, std::memory_order_acq_rel)) {
            return;
        }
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
        TraceReport report(TraceReport::WARNING, "Resume", "Invalid state");
        report.Detail("  state: %u", state);
    }
}

bool WorkItem::WaitForComplete(Uint32 ms)
{
    auto deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(ms);
    CompletionWaits::Slot& slot = CompletionWaits::For(this);
    struct Counted {
        std::atomic<Uint32>& waiters;
        explicit Counted(std::atomic<Uint32>& count) : waiters(count)
        {
            waiters.fetch_add(1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
        }
        ~Counted() { waiters.fetch_sub(1, std::memory_order_relaxed); }
    } counted(m_waiters);
    boost::unique_lock<boost::mutex> lock(slot.mutex);
    while (!IsComplete() && !IsCanceled()) {
        if (slot.condition.wait_until(lock, deadline) == boost::cv_status::timeout && !IsComplete() && !IsCanceled()) {
            lock.unlock();
            Trace::WriteWarning("WARNING: %s - %s", "WaitForComplete", "Timeout");
            return false;
        }
    }
    return IsComplete();
}

void PooledThread::FlushCompleted()
{
    if (m_uncounted != 0) {
        m_manager.CountCompleted(m_uncounted);
        m_uncounted = 0;
    }
}

Sint32 PooledThread::Execute()
{
    m_currentWork.Reset();
    m_manager.LeavePolling(*this);
    // The reading that ended one work starts the next when the thread went
    // straight on to it: one clock reading per work instead of two.
    Uint64 lastEnd = 0;
    bool haveLastEnd = false;
    for (;;) {
        WorkPtr item;
        m_waited = false;
        Uint32 action = m_manager.SelectAction(*this, item);
        m_lastAction.store(action, std::memory_order_release);
        if (action == ACTION_NOTHING) {
            m_manager.EnterPolling(*this);
            return EXECUTE_AGAIN;
        }
        if (action == ACTION_SHUTDOWN) {
            FlushCompleted();
            return EXECUTE_STOP;
        }
        if (action != ACTION_WORK) {
            NODRIK_THROW_NOT_REACHED(__LINE__, POOL_SOURCE, "Execute");
        }
        if (!item) {
            TraceReport report(TraceReport::FAIL, "Execute", "workTemp is NULL");
            NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "Execute");
        }
        WorkItem* work = static_cast<WorkItem*>(item.get());
        m_currentWork = item;
        Uint64 start = haveLastEnd && !m_waited ? lastEnd : TickClock::Now();
        haveLastEnd = false;
        const std::string& name = work->GetName();
        ThisThread::BeginBusyRegion(name, start);
        try {
            work->Invoke();
        } catch (...) {
            m_currentWork.Reset();
            ThisThread::EndBusyRegion(name);
            FlushCompleted();
            throw;
        }
        m_currentWork.Reset();
        Uint64 end = TickClock::Now();
        ThisThread::EndBusyRegion(name, end);
        if (work->IsComplete()) {
            lastEnd = end;
            haveLastEnd = true;
            m_completedCount.store(m_completedCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            float busy = m_busySeconds.load(std::memory_order_relaxed);
            m_busySeconds.store(busy + static_cast<float>(lastEnd - start) / 1000.0f, std::memory_order_relaxed);
            // The shared count is brought up to date in batches, and always
            // before the thread looks for work and finds none.
            if (++m_uncounted == COMPLETED_BATCH) {
                FlushCompleted();
            }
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
        TraceReport report(TraceReport::WARNING, "Startup", "The pool is already running");
        report.Detail("  numThreads: %u", static_cast<Uint32>(m_threads.size()));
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
        remaining.erase(
            std::remove_if(remaining.begin(), remaining.end(),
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
            TraceReport report(TraceReport::WARNING, "Shutdown", "A pooled thread doesn't join");
            report.Detail("  work:%s, caller:%s", work ? work->Name() : std::string(),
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

    {
        SpinMutex::scoped_lock lock(m_pollingLock);
        m_pollingThreads.clear();
        m_pollingCount.store(0, std::memory_order_seq_cst);
    }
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
            // More waiting than this thread takes: pass the wake on.
            if (m_ready.Size() != 0) {
                WakeForReadyWork();
            }
            return ACTION_WORK;
        }
        thread.FlushCompleted();
        if (SpinForReadyWork(thread)) {
            continue;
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
            std::atomic<Uint32>& pending;
            ~LeaveIdle()
            {
                // Under the manager lock. Whatever ended the wait, this
                // thread looks at the queue next, which is what a pending
                // signal promised.
                Uint32 signals = pending.load(std::memory_order_seq_cst);
                if (signals != 0) {
                    pending.store(signals - 1, std::memory_order_seq_cst);
                }
                count.fetch_sub(1, std::memory_order_seq_cst);
            }
        } leave{m_idleCount, m_pendingWakes};
        // Looked at again after counting ourselves idle: a submitter that
        // saw no idle thread has already made its work visible here.
        if (m_ready.Size() == 0) {
            thread.MarkWaited();
            m_idleCondition.wait(lock);
        }
    }
    return ACTION_SHUTDOWN;
}

bool ThreadPoolManager::SpinForReadyWork(const PooledThread& thread)
{
    Uint32 spinning = m_spinningCount.load(std::memory_order_seq_cst);
    do {
        if (spinning >= MAX_SPINNING_THREADS) {
            return false;
        }
    } while (!m_spinningCount.compare_exchange_weak(spinning, spinning + 1));
    bool found = false;
    const auto deadline = std::chrono::steady_clock::now() + SPIN_TIME;
    for (Uint32 round = 1; !found; ++round) {
        CpuRelax();
        found = m_ready.Size() != 0 || m_shutdownRequested.load(std::memory_order_relaxed) || thread.IsRetired();
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    m_spinningCount.fetch_sub(1, std::memory_order_seq_cst);
    // Looked at once more after leaving the count: a submitter that still saw
    // this thread looking woke nobody, and its work is visible here.
    return found || m_ready.Size() != 0;
}

void ThreadPoolManager::AddWorkItemToReady(const WorkPtr& item)
{
    m_ready.Push(item);
    if (t_takesNextReadyWork) {
        t_takesNextReadyWork = false;
        return;
    }
    WakeForReadyWork();
}

void ThreadPoolManager::WakeForReadyWork()
{
    if (m_spinningCount.load(std::memory_order_seq_cst) != 0) {
        return; // a thread is looking and will take it
    }
    Uint32 idle = m_idleCount.load(std::memory_order_seq_cst);
    if (idle != 0 && m_pendingWakes.load(std::memory_order_seq_cst) >= idle) {
        return; // each waiting thread has a signal on its way and will look
    }
    if (idle != 0) {
        Mutex::scoped_lock lock(m_mutex);
        // Exact under the lock: the idle count and the pending signals only
        // change under it.
        idle = m_idleCount.load(std::memory_order_seq_cst);
        Uint32 pending = m_pendingWakes.load(std::memory_order_seq_cst);
        if (pending < idle) {
            m_pendingWakes.store(pending + 1, std::memory_order_seq_cst);
            m_idleCondition.notify_one();
            return;
        }
        if (idle != 0) {
            return;
        }
    }
    WakePollingThread();
}

void ThreadPoolManager::WakePollingThread()
{
    if (m_pollingCount.load(std::memory_order_seq_cst) == 0) {
        return;
    }
    SpinMutex::scoped_lock lock(m_pollingLock);
    if (m_pollingThreads.empty()) {
        return;
    }
    PooledThread* thread = m_pollingThreads.back();
    m_pollingThreads.pop_back();
    m_pollingCount.fetch_sub(1, std::memory_order_seq_cst);
    // A wake before the thread has begun its sleep is kept for that sleep.
    thread->GetThread().Wake();
}

void ThreadPoolManager::EnterPolling(PooledThread& thread)
{
    {
        SpinMutex::scoped_lock lock(m_pollingLock);
        m_pollingThreads.push_back(&thread);
        thread.PollingFlag().store(true, std::memory_order_relaxed);
        m_pollingCount.fetch_add(1, std::memory_order_seq_cst);
    }
    // Looked at again once visible as polling: a submitter that saw no
    // polling thread has already made its work visible here.
    if (m_ready.Size() != 0) {
        thread.GetThread().Wake();
    }
}

void ThreadPoolManager::LeavePolling(PooledThread& thread)
{
    if (!thread.PollingFlag().load(std::memory_order_relaxed)) {
        return;
    }
    SpinMutex::scoped_lock lock(m_pollingLock);
    thread.PollingFlag().store(false, std::memory_order_relaxed);
    auto found = std::find(m_pollingThreads.begin(), m_pollingThreads.end(), &thread);
    if (found != m_pollingThreads.end()) {
        m_pollingThreads.erase(found);
        m_pollingCount.fetch_sub(1, std::memory_order_seq_cst);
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
            TraceReport report(TraceReport::FAIL, "UnregisterScheduling",
                               "More then 1 works are not complete, unregister failed");
            NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "UnregisterScheduling");
        }
        if (count == 1) {
            WorkPtr first = data->GetFirstWork();
            bool ownWork =
                first && first->IsWorking() && first->GetWorkingThreadId() == ThisThread::GetCurrentThreadId();
            if (!ownWork) {
                WorkPtr held = first ? first : data->GetEngagingWork();
                TraceReport report(TraceReport::FAIL, "UnregisterScheduling",
                                   " The last work is not complete, unregister failed");
                if (held) {
                    report.Detail("  nextWork: %s", held->Name());
                } else {
                    report.Detail("  ... can't find the next work");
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
    std::sort(
        entries.begin(), entries.end(),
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

namespace {

WorkPtr SubmitItem(const std::string& name, const std::string& callerName, std::function<void()>& function,
                   Barriers& barriers)
{
    try {
        boost::intrusive_ptr<WorkItem> item(new WorkItem(name, callerName, std::move(function), std::move(barriers)));
        item->Submit();
        return item;
    } catch (...) {
        TraceReport report(TraceReport::FAIL, "SubmitWork");
        report.Detail("  name: %s, callerName: %s", name, callerName);
        throw;
    }
}

} // namespace

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function)
{
    Barriers none;
    return SubmitItem(name, callerName, function, none);
}

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function,
                   const Barriers& barriers)
{
    Barriers copy(barriers);
    return SubmitItem(name, callerName, function, copy);
}

WorkPtr SubmitWork(const std::string& name, const std::string& callerName, std::function<void()> function,
                   Barriers&& barriers)
{
    return SubmitItem(name, callerName, function, barriers);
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
