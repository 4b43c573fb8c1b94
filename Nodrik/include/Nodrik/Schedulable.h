#pragma once

#include "Nodrik/Lockable.h"
#include "Nodrik/Memory.h"
#include "Nodrik/ThreadPool.h"

#include <boost/thread/condition_variable.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <set>
#include <string>

namespace Nodrik {
namespace ThreadPool {

// The schedule record behind a Schedulable: admits one work at a time, in
// the order engaging work, high queue, normal queue. Its operations are
// called by the barriers; each runs under the record's lock.
class ScheduleData : public Lockable<Mutex>, public AutoNumbered<ScheduleData> {
public:
    explicit ScheduleData(Schedulable* owner);
    ~ScheduleData();
    ScheduleData(const ScheduleData&) = delete;
    ScheduleData& operator=(const ScheduleData&) = delete;

    bool AddWork(const WorkPtr& work);
    bool AddHighWork(const WorkPtr& work, bool preempt);
    // Throws when no work runs, the running work is on another thread, or
    // an engaging work is already set.
    bool AddEngagingWork(const WorkPtr& work);
    bool AddDelayedWork(const WorkPtr& work);
    void ExpireDelayedWork(const WorkPtr& work);
    void RemoveFirstWork(const WorkPtr& work);
    void CompleteFirstWork(const WorkPtr& work) { RemoveFirstWork(work); }
    void CancelFirstWorkIfEquals(const WorkPtr& work);
    void RemoveCanceledWorks();
    std::string MakeBarrierDescription(const std::string& label, ConstWorkPtr work) const;

    // Lock-free reads of the first slot (spin-locked pointer copy).
    WorkPtr GetFirstWork() const { return m_firstWork.Get(); }
    WorkPtr GetEngagingWork() const { return m_engagingWork.Get(); }
    bool IsFirstWork(ConstWorkPtr work) const { return work && m_firstWork.Get().get() == work; }
    Uint32 GetWorkingThreadId() const;
    Uint32 GetNumTotalWorks() const;
    // Waits until the record holds no work; false on time-out.
    bool WaitForEmpty(Uint32 ms) const;

    Schedulable* GetOwner() const { return m_owner.load(std::memory_order_acquire); }
    void ClearOwner() { m_owner.store(nullptr, std::memory_order_release); }

private:
    bool TakeNextWorkLocked();

    std::atomic<Schedulable*> m_owner;
    mutable boost::condition_variable_any m_emptyCondition;
    InterlockedSmartPtr<Work> m_firstWork;
    InterlockedSmartPtr<Work> m_engagingWork;
    std::deque<WorkPtr> m_normalQueue;
    std::deque<WorkPtr> m_highQueue;
    std::set<WorkPtr> m_delayedWorks;
};

// An ordering token: works submitted with an OrderBarrier on it run one at
// a time in submission order.
//
//   class Session : public ThreadPool::Schedulable { ... };
//   ThreadPool::SubmitWork("OnData", "Session", f, {std::make_shared<ThreadPool::OrderBarrier>(session)});
//
// The owner must outlive its works: destroying a token that still has
// pending works reports the failure and leaves the record registered (the
// works keep it alive). A work may destroy its own token. Not copyable.
class Schedulable {
public:
    Schedulable();
    virtual ~Schedulable();
    Schedulable(const Schedulable&) = delete;
    Schedulable& operator=(const Schedulable&) = delete;

    Uint32 GetWorkingThreadId() const;
    bool IsWorkingUnderCurrentThread() const;
    Uint32 GetNumTotalWorks() const;
    const std::shared_ptr<ScheduleData>& GetScheduleData() const { return m_data; }

private:
    std::shared_ptr<ScheduleData> m_data;
};

namespace Detail {
void RegisterScheduling(const std::shared_ptr<ScheduleData>& data);
// Throws Exception "Invalid operation" when works are still pending.
void UnregisterScheduling(Schedulable& schedulable);
Uint32 GetNumRegisteredSchedules();
} // namespace Detail

} // namespace ThreadPool
} // namespace Nodrik
