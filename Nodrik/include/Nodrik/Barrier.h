#pragma once

#include "Nodrik/DateTime.h"
#include "Nodrik/DeadlineTimer.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Schedulable.h"
#include "Nodrik/ThreadPool.h"
#include "Nodrik/TimeSpan.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nodrik {
namespace ThreadPool {

// What holds a submitted work back until it may run. Set up once at
// submission, asked IsClear before the work runs, told when the work
// completes or is canceled; the barriers of one work are handled in the
// order of their list:
//
//   Barriers barriers{std::make_shared<OrderBarrier>(session), std::make_shared<DelayBarrier>(500u)};
//   SubmitWork("Retry", "Session", f, barriers);
class Barrier {
public:
    virtual ~Barrier() = default;
    virtual bool Setup(const WorkPtr& work) = 0;
    virtual bool IsClear(ConstWorkPtr work) const = 0;
    virtual void Cancel(const WorkPtr& work) = 0;
    virtual void Complete(const WorkPtr& work) = 0;
    virtual std::string MakeDescription(ConstWorkPtr work) const = 0;
    virtual bool HasOrdered(const ScheduleData* schedule) const
    {
        (void)schedule;
        return false;
    }
};

// Works with an order barrier on one token run one at a time, in order.
class OrderBarrier : public Barrier {
public:
    explicit OrderBarrier(const Schedulable& schedulable);
    bool Setup(const WorkPtr& work) override;
    bool IsClear(ConstWorkPtr work) const override;
    void Cancel(const WorkPtr& work) override;
    void Complete(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;
    bool HasOrdered(const ScheduleData* schedule) const override;

protected:
    std::shared_ptr<ScheduleData> m_schedule;
};

// Goes before the token's normal queue.
class HighOrderBarrier : public OrderBarrier {
public:
    explicit HighOrderBarrier(const Schedulable& schedulable) : OrderBarrier(schedulable) {}
    bool Setup(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;
};

// Submitted by the token's running work: runs right after it, before
// anything queued. Throws at submission when misused.
class EngageBarrier : public OrderBarrier {
public:
    explicit EngageBarrier(const Schedulable& schedulable) : OrderBarrier(schedulable) {}
    bool Setup(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;
};

// Ordered on several tokens at once: runs when first on all of them.
class MultipleOrderBarrier : public Barrier {
public:
    explicit MultipleOrderBarrier(const std::vector<const Schedulable*>& schedulables);
    bool Setup(const WorkPtr& work) override;
    bool IsClear(ConstWorkPtr work) const override;
    void Cancel(const WorkPtr& work) override;
    void Complete(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;
    bool HasOrdered(const ScheduleData* schedule) const override;

protected:
    MultipleOrderBarrier() = default;
    std::string DescribeRecords(ConstWorkPtr work) const;

    std::vector<std::shared_ptr<ScheduleData>> m_schedules;
};

// Engages on one token and takes the high queue of another; it preempts
// the other token's pending first work when that work is ordered on the
// engage token too.
class EngageAndHighOrderBarrier : public MultipleOrderBarrier {
public:
    EngageAndHighOrderBarrier(const Schedulable& engage, const Schedulable& highOrder);
    bool Setup(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;
};

// The delay behind a delay barrier: a deadline timer and its expired flag.
class DelayBarrierImpl {
public:
    virtual ~DelayBarrierImpl() = default;
    // Arms the timer; the handler runs when the delay ends.
    virtual void Start(std::function<void()> handler) = 0;
    virtual std::string Describe() const = 0;

    void CancelTimer() { m_timer.Cancel(); }
    bool IsExpired() const { return m_expired.load(std::memory_order_acquire) != 0; }
    // Returns whether it was already expired.
    bool MarkExpired() { return m_expired.exchange(1, std::memory_order_acq_rel) != 0; }
    Mutex& GetMutex() { return m_mutex; }

protected:
    Mutex m_mutex;
    Asio::DeadlineTimer m_timer;
    std::atomic<Uint32> m_expired{0};
};

class MillisecDelayBarrier : public DelayBarrierImpl {
public:
    explicit MillisecDelayBarrier(Uint32 ms) : m_ms(ms) {}
    void Start(std::function<void()> handler) override { m_timer.Start(std::move(handler), m_ms); }
    std::string Describe() const override;

private:
    Uint32 m_ms;
};

class TimeSpanDelayBarrier : public DelayBarrierImpl {
public:
    explicit TimeSpanDelayBarrier(const TimeSpan& span) : m_span(span) {}
    void Start(std::function<void()> handler) override { m_timer.Start(std::move(handler), m_span); }
    std::string Describe() const override { return m_span.ToString(); }

private:
    TimeSpan m_span;
};

class DateTimeDelayBarrier : public DelayBarrierImpl {
public:
    explicit DateTimeDelayBarrier(const DateTime& dueTime) : m_dueTime(dueTime) {}
    void Start(std::function<void()> handler) override { m_timer.Start(std::move(handler), m_dueTime); }
    std::string Describe() const override;

private:
    DateTime m_dueTime;
};

// Holds the work back for a while (milliseconds, a duration, or until a
// local date and time).
class DelayBarrier : public Barrier {
public:
    explicit DelayBarrier(Uint32 ms);
    explicit DelayBarrier(const TimeSpan& span);
    explicit DelayBarrier(const DateTime& dueTime);
    bool Setup(const WorkPtr& work) override;
    bool IsClear(ConstWorkPtr work) const override;
    void Cancel(const WorkPtr& work) override;
    void Complete(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;

private:
    std::shared_ptr<DelayBarrierImpl> m_impl;
};

// Joins its token's order only when the delay ends, so delayed works on one
// token run in the order their delays end.
class DelayedOrderBarrier : public OrderBarrier {
public:
    DelayedOrderBarrier(const Schedulable& schedulable, Uint32 ms);
    bool Setup(const WorkPtr& work) override;
    bool IsClear(ConstWorkPtr work) const override;
    void Cancel(const WorkPtr& work) override;
    std::string MakeDescription(ConstWorkPtr work) const override;

private:
    std::shared_ptr<DelayBarrierImpl> m_impl;
};

} // namespace ThreadPool
} // namespace Nodrik
