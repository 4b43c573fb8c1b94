#pragma once

#include "Nodrik/Types.h"

#include <atomic>

namespace Nodrik {

// An unsigned 32-bit counter shared between threads; Increment and
// Decrement return the new value.
class InterlockedUint32 {
public:
    InterlockedUint32() = default;
    explicit InterlockedUint32(Uint32 value) : m_value(value) {}
    InterlockedUint32(const InterlockedUint32&) = delete;
    InterlockedUint32& operator=(const InterlockedUint32&) = delete;

    Uint32 Increment() { return m_value.fetch_add(1, std::memory_order_acq_rel) + 1; }
    Uint32 Decrement() { return m_value.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    Uint32 Get() const { return m_value.load(std::memory_order_acquire); }
    void Set(Uint32 value) { m_value.store(value, std::memory_order_release); }

private:
    std::atomic<Uint32> m_value{0};
};

// Applies one change to a counter when the scope ends, unless Apply() ran
// it earlier; so every path out of a handler takes the change exactly once.
//
//   ScopedUint32Ref leave(m_activeCount, ScopedUint32Ref::MODE_DECREMENT);
class ScopedUint32Ref {
public:
    enum Mode { MODE_SET = 0, MODE_INCREMENT = 1, MODE_DECREMENT = 2 };

    ScopedUint32Ref(Uint32& target, Mode mode, Uint32 value = 0)
        : m_mode(mode), m_target(&target), m_value(value), m_applied(false)
    {
    }
    ~ScopedUint32Ref() { Apply(); }

    ScopedUint32Ref(const ScopedUint32Ref&) = delete;
    ScopedUint32Ref& operator=(const ScopedUint32Ref&) = delete;

    void Apply()
    {
        if (m_applied) {
            return;
        }
        m_applied = true;
        switch (m_mode) {
        case MODE_SET:
            *m_target = m_value;
            break;
        case MODE_INCREMENT:
            ++*m_target;
            break;
        case MODE_DECREMENT:
            --*m_target;
            break;
        }
    }

private:
    Mode m_mode;
    Uint32* m_target;
    Uint32 m_value;
    bool m_applied;
};

} // namespace Nodrik
