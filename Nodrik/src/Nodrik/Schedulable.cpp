#include "Nodrik/Schedulable.h"

#include "Nodrik/Exception.h"
#include "Nodrik/ThisThread.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Nodrik {
namespace ThreadPool {

namespace {
const char* const POOL_SOURCE = "Nodrik/src/Nodrik/ThreadPool";

[[noreturn]] void FailEngaging(const char* text)
{
    Mutex::scoped_lock lock(*Trace::GetMutex());
    Trace::WriteWarning("FAIL: %s - %s", "AddEngagingWork", text);
    NODRIK_THROW_INVALID_OPERATION(__LINE__, POOL_SOURCE, "AddEngagingWork");
}
} // namespace

ScheduleData::ScheduleData(Schedulable* owner) : m_owner(owner) {}

ScheduleData::~ScheduleData() = default;

bool ScheduleData::AddWork(const WorkPtr& work)
{
    LockableUniqueLock<Mutex> lock(*this);
    if (!m_firstWork.Get()) {
        m_firstWork = work;
    } else {
        m_normalQueue.push_back(work);
    }
    return true;
}

bool ScheduleData::AddHighWork(const WorkPtr& work, bool preempt)
{
    LockableUniqueLock<Mutex> lock(*this);
    if (preempt) {
        WorkPtr first = m_firstWork.Get();
        if (first) {
            if (first->IsCanceled()) {
                m_firstWork.Reset();
            } else if (!first->IsBeyondBlocked()) {
                // Not yet ready: it yields its slot and keeps its place at the head.
                m_normalQueue.push_front(first);
                m_firstWork.Reset();
            }
        }
    }
    if (!m_firstWork.Get()) {
        m_firstWork = work;
    } else {
        m_highQueue.push_back(work);
    }
    return true;
}

bool ScheduleData::AddEngagingWork(const WorkPtr& work)
{
    LockableUniqueLock<Mutex> lock(*this);
    WorkPtr first = m_firstWork.Get();
    if (!first) {
        FailEngaging("No work is running");
    }
    if (first->GetWorkingThreadId() != ThisThread::GetCurrentThreadId() || !first->IsWorking()) {
        FailEngaging("Not the current running work");
    }
    if (m_engagingWork.Get()) {
        FailEngaging("An engaging work already exists");
    }
    m_engagingWork = work;
    return true;
}

bool ScheduleData::AddDelayedWork(const WorkPtr& work)
{
    LockableUniqueLock<Mutex> lock(*this);
    return m_delayedWorks.insert(work).second;
}

void ScheduleData::ExpireDelayedWork(const WorkPtr& work)
{
    {
        LockableUniqueLock<Mutex> lock(*this);
        auto found = m_delayedWorks.find(work);
        if (found != m_delayedWorks.end()) {
            m_delayedWorks.erase(found);
            if (!work->IsCanceled()) {
                AddWork(work);
            } else if (!m_firstWork.Get() && !m_engagingWork.Get() && m_highQueue.empty() && m_normalQueue.empty() &&
                       m_delayedWorks.empty()) {
                m_emptyCondition.notify_all();
            }
            return;
        }
    }
    TraceReport report(TraceReport::WARNING, "ExpireDelayedWork", "Delayed work not found");
    report.Detail("  name: %s, callerName: %s", work->Name(), work->CallerName());
}

bool ScheduleData::TakeNextWorkLocked()
{
    for (std::deque<WorkPtr>* queue : {&m_highQueue, &m_normalQueue}) {
        while (!queue->empty()) {
            WorkPtr next = queue->front();
            queue->pop_front();
            if (!next->IsCanceled()) {
                m_firstWork = next;
                return true;
            }
        }
    }
    return false;
}

void ScheduleData::RemoveFirstWork(const WorkPtr& work)
{
    WorkPtr next;
    {
        LockableUniqueLock<Mutex> lock(*this);
        if (m_firstWork.Get() != work) {
            return; // not ours to release: the slot belongs to another work
        }
        m_firstWork.Reset();
        WorkPtr engaging = m_engagingWork.Get();
        if (engaging) {
            m_engagingWork.Reset();
            if (!engaging->IsCanceled()) {
                m_firstWork = engaging;
            }
        }
        if (!m_firstWork.Get() && !TakeNextWorkLocked() && m_delayedWorks.empty()) {
            m_emptyCondition.notify_all();
        }
        next = m_firstWork.Get();
    }
    if (next) {
        next->Resume();
    }
}

void ScheduleData::CancelFirstWorkIfEquals(const WorkPtr& work)
{
    // Looked at under the lock: the work is already marked canceled, so a
    // concurrent TakeNextWorkLocked either made it first before this look
    // (and it is released here) or skips it after. Unlocked, a work taken
    // between the two stayed first for ever and held back the token.
    bool isFirst = false;
    {
        LockableUniqueLock<Mutex> lock(*this);
        isFirst = m_firstWork.Get() == work;
    }
    if (isFirst) {
        RemoveFirstWork(work);
    }
}

void ScheduleData::RemoveCanceledWorks()
{
    LockableUniqueLock<Mutex> lock(*this);
    auto canceled = [](const WorkPtr& work) { return work->IsCanceled(); };
    m_normalQueue.erase(std::remove_if(m_normalQueue.begin(), m_normalQueue.end(), canceled), m_normalQueue.end());
    m_highQueue.erase(std::remove_if(m_highQueue.begin(), m_highQueue.end(), canceled), m_highQueue.end());
    for (auto it = m_delayedWorks.begin(); it != m_delayedWorks.end();) {
        it = (*it)->IsCanceled() ? m_delayedWorks.erase(it) : std::next(it);
    }
}

std::string ScheduleData::MakeBarrierDescription(const std::string& label, ConstWorkPtr work) const
{
    WorkPtr first = m_firstWork.Get();
    if (!first) {
        return label + "()";
    }
    if (first.get() == work) {
        return label + "(me)";
    }
    return label + "(" + first->Name() + ")";
}

Uint32 ScheduleData::GetWorkingThreadId() const
{
    WorkPtr first = m_firstWork.Get();
    return first ? first->GetWorkingThreadId() : 0;
}

Uint32 ScheduleData::GetNumTotalWorks() const
{
    LockableUniqueLock<Mutex> lock(*this);
    std::size_t count = m_delayedWorks.size() + m_highQueue.size() + m_normalQueue.size();
    count += m_engagingWork.Get() ? 1 : 0;
    count += m_firstWork.Get() ? 1 : 0;
    return static_cast<Uint32>(count);
}

bool ScheduleData::WaitForEmpty(Uint32 ms) const
{
    auto deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(ms);
    boost::unique_lock<Mutex> lock(GetMutex());
    while (GetNumTotalWorks() != 0) {
        if (m_emptyCondition.wait_until(lock, deadline) == boost::cv_status::timeout) {
            return GetNumTotalWorks() == 0;
        }
    }
    return true;
}

Schedulable::Schedulable() : m_data(std::make_shared<ScheduleData>(this))
{
    Detail::RegisterScheduling(m_data);
}

Schedulable::~Schedulable()
{
    try {
        Detail::UnregisterScheduling(*this);
    } catch (...) {
        TraceReport report(TraceReport::WARNING, "~Schedulable", "ThreadPool::UnregisterScheduling() failed");
        report.VerboseDetail("  numWorks: %u", m_data->GetNumTotalWorks());
    }
    m_data->ClearOwner();
}

Uint32 Schedulable::GetWorkingThreadId() const
{
    return m_data->GetWorkingThreadId();
}

bool Schedulable::IsWorkingUnderCurrentThread() const
{
    return m_data->GetWorkingThreadId() == ThisThread::GetCurrentThreadId();
}

Uint32 Schedulable::GetNumTotalWorks() const
{
    return m_data->GetNumTotalWorks();
}

void RegisterScheduling(Schedulable& schedulable)
{
    Detail::RegisterScheduling(schedulable.GetScheduleData());
}

} // namespace ThreadPool
} // namespace Nodrik
