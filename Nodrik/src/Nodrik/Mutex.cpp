#include "Nodrik/Mutex.h"

#include <boost/system/system_error.hpp>
#include <boost/thread/exceptions.hpp>

#include <cerrno>
#include <limits>
#include <sched.h>
#include <time.h>

namespace Nodrik {

Mutex::Mutex()
{
#if defined(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP)
    // No attribute object to make and drop: every work item builds one.
    m_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
#else
    // The failure texts are those callers know from the thread library.
    pthread_mutexattr_t attributes;
    int result = pthread_mutexattr_init(&attributes);
    if (result != 0) {
        throw boost::thread_resource_error(
            result, "boost:: recursive_timed_mutex constructor failed in pthread_mutexattr_init");
    }
    result = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (result == 0) {
        result = pthread_mutex_init(&m_mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
    if (result != 0) {
        throw boost::thread_resource_error(result,
                                           "boost:: recursive_timed_mutex constructor failed in pthread_mutex_init");
    }
#endif
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_mutex);
}

namespace {

// Tries before a taker sleeps in the kernel: a holder keeps the lock for a few
// field updates mostly, and a sleep and a wake cost far more than that.
const int LOCK_SPIN_TRIES = 64;

// Whether the lock looks free, read without writing: a taker that retries
// with an exchange would keep pulling the lock's line away from its holder.
inline bool LooksFree(pthread_mutex_t& mutex)
{
#if defined(__GLIBC__)
    return __atomic_load_n(&mutex.__data.__lock, __ATOMIC_RELAXED) == 0;
#else
    (void)mutex;
    return true;
#endif
}

} // namespace

void Mutex::LockSlowly()
{
    for (int k = 0; k < LOCK_SPIN_TRIES; ++k) {
        CpuRelax();
        if (LooksFree(m_mutex) && pthread_mutex_trylock(&m_mutex) == 0) {
            return;
        }
    }
    int result = pthread_mutex_lock(&m_mutex);
    if (result != 0) {
        // EAGAIN: taken again more often than the count holds.
        throw boost::lock_error(result, "Nodrik::Mutex: pthread_mutex_lock failed");
    }
}

bool Mutex::LockWithin(Sint64 nanoseconds)
{
    if (nanoseconds <= 0) {
        return try_lock();
    }
    // Free or already ours: no clock reading.
    if (try_lock()) {
        return true;
    }
    const Sint64 BILLION = 1000000000;
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    // A time-out past what time_t holds waits as long as it can.
    const Sint64 most = std::numeric_limits<time_t>::max() - deadline.tv_sec - 2;
    Sint64 seconds = nanoseconds / BILLION;
    if (seconds > most) {
        seconds = most;
    }
    deadline.tv_sec += static_cast<time_t>(seconds);
    deadline.tv_nsec += static_cast<long>(nanoseconds % BILLION);
    if (deadline.tv_nsec >= BILLION) {
        deadline.tv_nsec -= BILLION;
        ++deadline.tv_sec;
    }
    int result;
    do {
        result = pthread_mutex_timedlock(&m_mutex, &deadline);
    } while (result == EINTR);
    if (result == 0) {
        return true;
    }
    if (result != ETIMEDOUT) {
        throw boost::lock_error(result, "Nodrik::Mutex: pthread_mutex_timedlock failed");
    }
    return false;
}

void SpinMutex::lock()
{
    for (unsigned int k = 0; !try_lock(); ++k) {
        if (k < 4) {
            continue;
        }
        if (k < 32 || (k & 1) != 0) {
            sched_yield();
        } else {
            // Past 32 tries the holder is likely descheduled; let it run.
            timespec pause = {0, 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

} // namespace Nodrik
