#pragma once

#include "Nodrik/Types.h"

#include <boost/chrono/ceil.hpp>
#include <boost/chrono/duration.hpp>
#include <boost/chrono/time_point.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread_time.hpp>

#include <pthread.h>

#include <atomic>
#include <chrono>

namespace Nodrik {

// One pause in a spin on a word another core holds.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// The library's standard lock: recursive, so an owner may call its own
// locked operations again, and timed, so the trace can give up on a lock
// held too long instead of hanging.
//
//   Mutex::scoped_lock lock(m_mutex);
//   if (m_mutex.timed_lock(boost::posix_time::milliseconds(500))) { ...; m_mutex.unlock(); }
//   boost::unique_lock<Mutex> lock(m_mutex, boost::defer_lock); lock.try_lock_for(boost::chrono::seconds(10));
//
// The system's own recursive mutex with its timed lock: taking a free lock is
// one atomic step. (boost::recursive_timed_mutex, built where the thread
// library waits on the monotonic clock, is a mutex plus a condition, and costs
// two pthread calls and a signal per take.) A taker that finds it held tries
// again briefly before it sleeps. Waits for a time-out run on the
// wall clock, as pthread_mutex_timedlock does.
class Mutex {
public:
    typedef boost::unique_lock<Mutex> scoped_lock;
    typedef boost::detail::try_lock_wrapper<Mutex> scoped_try_lock;
    typedef pthread_mutex_t* native_handle_type;

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock()
    {
        if (pthread_mutex_trylock(&m_mutex) != 0) {
            LockSlowly();
        }
    }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

    // Relative time-outs of any boost::posix_time duration.
    bool timed_lock(const boost::posix_time::time_duration& relative)
    {
        if (relative.is_special()) {
            return relative.is_pos_infinity() ? (lock(), true) : try_lock();
        }
        return LockWithin(relative.total_microseconds() * 1000);
    }
    bool timed_lock(const boost::system_time& absolute) { return timed_lock(absolute - boost::get_system_time()); }
    template <class Rep, class Period>
    bool try_lock_for(const boost::chrono::duration<Rep, Period>& relative)
    {
        return LockWithin(boost::chrono::ceil<boost::chrono::nanoseconds>(relative).count());
    }
    template <class Rep, class Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& relative)
    {
        return LockWithin(std::chrono::ceil<std::chrono::nanoseconds>(relative).count());
    }
    template <class Clock, class Duration>
    bool try_lock_until(const boost::chrono::time_point<Clock, Duration>& deadline)
    {
        return try_lock_for(deadline - Clock::now());
    }
    template <class Clock, class Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline)
    {
        return try_lock_for(deadline - Clock::now());
    }

    native_handle_type native_handle() { return &m_mutex; }

private:
    void LockSlowly();
    bool LockWithin(Sint64 nanoseconds);

    pthread_mutex_t m_mutex;
};

// A spin lock for a few fields or a pointer copy; never allocates. Waiters
// spin, then yield, then sleep 1 microsecond.
//
//   SpinMutex::scoped_lock lock(m_spin);
class SpinMutex {
public:
    class scoped_lock {
    public:
        explicit scoped_lock(SpinMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
        ~scoped_lock() { m_mutex.unlock(); }
        scoped_lock(const scoped_lock&) = delete;
        scoped_lock& operator=(const scoped_lock&) = delete;

    private:
        SpinMutex& m_mutex;
    };

    SpinMutex() = default;
    SpinMutex(const SpinMutex&) = delete;
    SpinMutex& operator=(const SpinMutex&) = delete;

    bool try_lock() { return m_word.exchange(1, std::memory_order_acquire) == 0; }
    void lock();
    void unlock() { m_word.store(0, std::memory_order_release); }

private:
    std::atomic<Uint32> m_word{0};
};

} // namespace Nodrik
