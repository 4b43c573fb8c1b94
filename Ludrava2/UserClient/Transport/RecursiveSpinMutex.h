#pragma once
// A recursive lock for the transport's chains and pool: the thread that drives a
// connection takes it a few times per packet and almost never meets another thread there,
// so taking it is one compare-and-swap and releasing it one store, where a pthread mutex
// costs a call and two locked instructions.
//
//   QvLegacy::RecursiveSpinMutex mutex;
//   std::lock_guard<QvLegacy::RecursiveSpinMutex> lock(mutex);   // may be taken again inside
//
// A thread that finds it taken by another yields until it is free: hold it only for a
// few field updates or one socket call, never across a wait.

#include <atomic>
#include <cstdint>
#include <thread>

namespace QvLegacy {

class RecursiveSpinMutex {
public:
    RecursiveSpinMutex() = default;
    RecursiveSpinMutex(const RecursiveSpinMutex&) = delete;
    RecursiveSpinMutex& operator=(const RecursiveSpinMutex&) = delete;

    void lock()
    {
        const uintptr_t self = Self();
        // Only this thread ever stores its own tag, so a relaxed read that sees it is exact.
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        uintptr_t expected = 0;
        while (!m_owner.compare_exchange_weak(expected, self, std::memory_order_acquire, std::memory_order_relaxed)) {
            expected = 0;
            std::this_thread::yield();
        }
        m_depth = 1;
    }

    void unlock()
    {
        if (--m_depth == 0) {
            m_owner.store(0, std::memory_order_release);
        }
    }

private:
    // A tag unique to the calling thread while it lives: the address of a thread-local byte.
    static uintptr_t Self()
    {
        static thread_local char tag;
        return reinterpret_cast<uintptr_t>(&tag);
    }

    std::atomic<uintptr_t> m_owner{0};
    uint32_t m_depth = 0; // touched only by the owner
};

} // namespace QvLegacy
