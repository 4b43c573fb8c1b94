#pragma once

#include "Nodrik/Types.h"

#include <atomic>
#include <functional>
#include <memory>

namespace Nodrik {

// The shared part of a repeating timer. Whoever drives it (a poller, the
// pool) holds a reference of its own and checks IsDisposing() before it
// runs the handler again.
class TimerImpl : public std::enable_shared_from_this<TimerImpl> {
public:
    static void NullHandler() {}

    TimerImpl(std::function<void()> handler, Uint32 intervalMs);
    virtual ~TimerImpl();
    TimerImpl(const TimerImpl&) = delete;
    TimerImpl& operator=(const TimerImpl&) = delete;

    void Enable() { m_enabled.store(true, std::memory_order_release); }
    void Disable() { m_enabled.store(false, std::memory_order_release); }
    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    Uint32 GetInterval() const { return m_interval; }
    bool IsDisposing() const { return m_disposing.load(std::memory_order_acquire); }
    bool IsHandling() const { return m_handling.load(std::memory_order_acquire) != 0; }

    // When the last handle goes: no handler starts afterwards, and a running
    // one is waited for (at most 10 s; not when it is the caller itself).
    void Dispose();

protected:
    virtual void OnDisposed() {}
    // Runs the handler with the handling mark set (cleared on every way out).
    void RunHandler();

    std::function<void()> m_handler;
    const Uint32 m_interval;

private:
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_disposing{false};
    std::atomic<Uint32> m_handling{0};
    std::atomic<Uint32> m_handlingThread{0};
};

// A value handle on a timer; copies share it, and the timer stops when the
// last copy goes:
//
//   Timer tick = poller.CreateTimer([] { Blink(); }, 500);
//   tick.Disable();   // skipped until enabled again
//   tick = Timer();   // stopped
//
// A default Timer holds a placeholder that never fires.
class Timer {
public:
    Timer();
    explicit Timer(const std::shared_ptr<TimerImpl>& impl);

    void Enable() { m_handle->impl->Enable(); }
    void Disable() { m_handle->impl->Disable(); }
    bool IsEnabled() const { return m_handle->impl->IsEnabled(); }
    Uint32 GetInterval() const { return m_handle->impl->GetInterval(); }

private:
    struct Handle {
        std::shared_ptr<TimerImpl> impl;
        ~Handle();
    };
    std::shared_ptr<Handle> m_handle;
};

namespace Detail {
// Both timer factories refuse 0 ms: a warning, then 1 ms.
Uint32 CheckTimerInterval(Uint32 intervalMs);
Uint32 TimerIntervalOf(Sint64 milliseconds);
} // namespace Detail

} // namespace Nodrik
