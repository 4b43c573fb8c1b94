#pragma once

#include "Nodrik/Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>

namespace Nodrik {

// The library's standard lock: recursive, so an owner may call its own
// locked operations again, and timed, so the trace can give up on a lock
// held too long instead of hanging.
//
//   Mutex::scoped_lock lock(m_mutex);
//   if (m_mutex.timed_lock(boost::posix_time::milliseconds(500))) { ...; m_mutex.unlock(); }
//
// Time-outs take boost::posix_time durations: the chrono forms
// (try_lock_for) need Boost.Chrono, which the library does not link.
typedef boost::recursive_timed_mutex Mutex;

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
