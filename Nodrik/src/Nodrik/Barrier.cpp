#include "Nodrik/Barrier.h"

#include "Nodrik/Lockable.h"
#include "Nodrik/Sprintf.h"

namespace Nodrik {
namespace ThreadPool {

OrderBarrier::OrderBarrier(const Schedulable& schedulable) : m_schedule(schedulable.GetScheduleData()) {}

bool OrderBarrier::Setup(const WorkPtr& work)
{
    return m_schedule->AddWork(work);
}

bool OrderBarrier::IsClear(ConstWorkPtr work) const
{
    return m_schedule->IsFirstWork(work);
}

void OrderBarrier::Cancel(const WorkPtr& work)
{
    m_schedule->CancelFirstWorkIfEquals(work);
}

void OrderBarrier::Complete(const WorkPtr& work)
{
    m_schedule->RemoveFirstWork(work);
}

std::string OrderBarrier::MakeDescription(ConstWorkPtr work) const
{
    return m_schedule->MakeBarrierDescription("Order", work);
}

bool OrderBarrier::HasOrdered(const ScheduleData* schedule) const
{
    return m_schedule.get() == schedule;
}

bool HighOrderBarrier::Setup(const WorkPtr& work)
{
    return m_schedule->AddHighWork(work, false);
}

std::string HighOrderBarrier::MakeDescription(ConstWorkPtr work) const
{
    return m_schedule->MakeBarrierDescription("HighOrder", work);
}

bool EngageBarrier::Setup(const WorkPtr& work)
{
    return m_schedule->AddEngagingWork(work);
}

std::string EngageBarrier::MakeDescription(ConstWorkPtr work) const
{
    return m_schedule->MakeBarrierDescription("Engage", work);
}

MultipleOrderBarrier::MultipleOrderBarrier(const std::vector<const Schedulable*>& schedulables)
{
    for (const Schedulable* schedulable : schedulables) {
        m_schedules.push_back(schedulable->GetScheduleData());
    }
}

bool MultipleOrderBarrier::Setup(const WorkPtr& work)
{
    if (m_schedules.empty()) {
        return false;
    }
    std::vector<const Lockable<Mutex>*> records;
    for (const auto& schedule : m_schedules) {
        records.push_back(schedule.get());
    }
    LockableMutualLock<Mutex> lock(records.begin(), records.end());
    for (const auto& schedule : m_schedules) {
        schedule->AddWork(work);
    }
    return true;
}

bool MultipleOrderBarrier::IsClear(ConstWorkPtr work) const
{
    for (const auto& schedule : m_schedules) {
        if (!schedule->IsFirstWork(work)) {
            return false;
        }
    }
    return true;
}

void MultipleOrderBarrier::Cancel(const WorkPtr& work)
{
    for (const auto& schedule : m_schedules) {
        schedule->CancelFirstWorkIfEquals(work);
    }
}

void MultipleOrderBarrier::Complete(const WorkPtr& work)
{
    for (const auto& schedule : m_schedules) {
        schedule->RemoveFirstWork(work);
    }
}

std::string MultipleOrderBarrier::DescribeRecords(ConstWorkPtr work) const
{
    std::string description;
    for (std::size_t i = 0; i < m_schedules.size(); ++i) {
        if (i > 0) {
            description += ",";
        }
        description += m_schedules[i]->MakeBarrierDescription("", work);
    }
    return description;
}

std::string MultipleOrderBarrier::MakeDescription(ConstWorkPtr work) const
{
    return Sprintf("MultipleOrder(%s)", DescribeRecords(work));
}

bool MultipleOrderBarrier::HasOrdered(const ScheduleData* schedule) const
{
    for (const auto& own : m_schedules) {
        if (own.get() == schedule) {
            return true;
        }
    }
    return false;
}

EngageAndHighOrderBarrier::EngageAndHighOrderBarrier(const Schedulable& engage, const Schedulable& highOrder)
{
    m_schedules.push_back(engage.GetScheduleData());
    m_schedules.push_back(highOrder.GetScheduleData());
}

bool EngageAndHighOrderBarrier::Setup(const WorkPtr& work)
{
    ScheduleData& engage = *m_schedules[0];
    ScheduleData& high = *m_schedules[1];
    std::vector<const Lockable<Mutex>*> records{&engage, &high};
    LockableMutualLock<Mutex> lock(records.begin(), records.end());
    if (!engage.AddEngagingWork(work)) {
        return false;
    }
    WorkPtr highFirst = high.GetFirstWork();
    bool preempt = highFirst && highFirst->HasOrdered(&engage);
    return high.AddHighWork(work, preempt);
}

std::string EngageAndHighOrderBarrier::MakeDescription(ConstWorkPtr work) const
{
    return Sprintf("EngageAndHighOrder(%s,%s)", m_schedules[0]->MakeBarrierDescription("", work),
                   m_schedules[1]->MakeBarrierDescription("", work));
}

std::string MillisecDelayBarrier::Describe() const
{
    return Sprintf("%u", m_ms);
}

std::string DateTimeDelayBarrier::Describe() const
{
    return m_dueTime.ToDateString() + " " + m_dueTime.GetTimeOfDay().ToString();
}

DelayBarrier::DelayBarrier(Uint32 ms) : m_impl(std::make_shared<MillisecDelayBarrier>(ms)) {}

DelayBarrier::DelayBarrier(const TimeSpan& span) : m_impl(std::make_shared<TimeSpanDelayBarrier>(span)) {}

DelayBarrier::DelayBarrier(const DateTime& dueTime) : m_impl(std::make_shared<DateTimeDelayBarrier>(dueTime)) {}

bool DelayBarrier::Setup(const WorkPtr& work)
{
    // The handler keeps the delay and the work alive until it ran or was
    // canceled; the timer drops it then.
    std::shared_ptr<DelayBarrierImpl> impl = m_impl;
    WorkPtr held = work;
    m_impl->Start([impl, held] {
        {
            Mutex::scoped_lock lock(impl->GetMutex());
            impl->MarkExpired();
        }
        held->Resume();
    });
    return true;
}

bool DelayBarrier::IsClear(ConstWorkPtr) const
{
    return m_impl->IsExpired();
}

void DelayBarrier::Cancel(const WorkPtr&)
{
    m_impl->CancelTimer();
}

void DelayBarrier::Complete(const WorkPtr&) {}

std::string DelayBarrier::MakeDescription(ConstWorkPtr) const
{
    return m_impl->IsExpired() ? std::string("Delay()") : Sprintf("Delay(%s)", m_impl->Describe());
}

DelayedOrderBarrier::DelayedOrderBarrier(const Schedulable& schedulable, Uint32 ms)
    : OrderBarrier(schedulable), m_impl(std::make_shared<MillisecDelayBarrier>(ms))
{
}

bool DelayedOrderBarrier::Setup(const WorkPtr& work)
{
    if (!m_schedule->AddDelayedWork(work)) {
        return false;
    }
    std::shared_ptr<DelayBarrierImpl> impl = m_impl;
    std::shared_ptr<ScheduleData> schedule = m_schedule;
    WorkPtr held = work;
    m_impl->Start([impl, schedule, held] {
        {
            Mutex::scoped_lock lock(impl->GetMutex());
            if (!impl->MarkExpired()) {
                schedule->ExpireDelayedWork(held);
            }
        }
        held->Resume();
    });
    return true;
}

bool DelayedOrderBarrier::IsClear(ConstWorkPtr work) const
{
    return m_impl->IsExpired() && m_schedule->IsFirstWork(work);
}

void DelayedOrderBarrier::Cancel(const WorkPtr& work)
{
    m_impl->CancelTimer();
    {
        Mutex::scoped_lock lock(m_impl->GetMutex());
        if (!m_impl->MarkExpired()) {
            m_schedule->ExpireDelayedWork(work);
        }
    }
    OrderBarrier::Cancel(work);
}

std::string DelayedOrderBarrier::MakeDescription(ConstWorkPtr work) const
{
    if (!m_impl->IsExpired()) {
        return Sprintf("DelayedOrder(%s)", m_impl->Describe());
    }
    return m_schedule->MakeBarrierDescription("DelayedOrder", work);
}

} // namespace ThreadPool
} // namespace Nodrik
