#pragma once

#include <atomic>
#include <thread>

// Checking builds: those without NDEBUG, and those built with the CMake
// option THREAD_CHECKS (on by default in every build type, so the tests run
// with it). Elsewhere NODRIK_CHECK_THREAD is nothing.
#if defined(NODRIK_THREAD_CHECKS) || !defined(NDEBUG)
#define NODRIK_THREAD_CHECKS_ENABLED 1
#else
#define NODRIK_THREAD_CHECKS_ENABLED 0
#endif

namespace Nodrik {

// Traps, in checking builds, a call on an object from a thread other than
// the one that drives it ("main thread only"):
//
//   class Director {
//       Nodrik::ThreadChecker m_threadChecker;
//   };
//   void Director::StepFrame(float dt)
//   {
//       NODRIK_CHECK_THREAD(m_threadChecker);
//       ...
//   }
//
// The first checked call binds the checker to its thread; Detach() lets the
// next checked call bind anew (an object handed over to another thread on
// purpose). A call from another thread writes "FAIL: <function> - Called off
// its thread" to standard error and aborts: such a call is a race that would
// otherwise show only now and then. A copy starts unbound.
class ThreadChecker {
public:
    ThreadChecker() = default;
    ThreadChecker(const ThreadChecker&) noexcept {}
    ThreadChecker& operator=(const ThreadChecker&) noexcept { return *this; }

    // True on the bound thread; binds an unbound checker to the caller.
    bool CalledOnValidThread() noexcept
    {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id owner = m_owner.load(std::memory_order_relaxed);
        if (owner == std::thread::id()) {
            return m_owner.compare_exchange_strong(owner, self, std::memory_order_relaxed) || owner == self;
        }
        return owner == self;
    }
    void Detach() noexcept { m_owner.store(std::thread::id(), std::memory_order_relaxed); }

private:
    // The same layout in every build, so that code built with and without
    // the checks links together; only NODRIK_CHECK_THREAD differs.
    std::atomic<std::thread::id> m_owner{std::thread::id()};
};

namespace Detail {
[[noreturn]] void ThreadCheckFailed(const char* function) noexcept;
} // namespace Detail

} // namespace Nodrik

#if NODRIK_THREAD_CHECKS_ENABLED
#define NODRIK_CHECK_THREAD(checker)                                                                                   \
    do {                                                                                                               \
        if (!(checker).CalledOnValidThread()) ::Nodrik::Detail::ThreadCheckFailed(__func__);                           \
    } while (0)
#else
#define NODRIK_CHECK_THREAD(checker)                                                                                   \
    do {                                                                                                               \
    } while (0)
#endif
