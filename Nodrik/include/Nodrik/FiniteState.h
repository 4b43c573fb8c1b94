#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/TickClock.h"
#include "Nodrik/Types.h"

namespace Nodrik {

// A state machine whose state any thread may request and whose owner applies
// the request once per frame:
//
//   FiniteState<NetState, NET_STOPPED> m_state;
//   m_state.ChangeState(NET_CONNECTING);       // any thread
//   switch (m_state.Tick()) {                  // owner, once per frame
//   case NET_CONNECTING: if (m_state.IsStateEntered()) { StartConnect(); } ...
//
// A new machine enters its initial state on the first Tick(). Of several
// requests before one Tick() the last wins; a request for the state in force
// enters it again. Embedded by value; not copyable.
template <class E, E Initial>
class FiniteState {
public:
    FiniteState()
        : m_current(Initial), m_next(Initial), m_entryTick(TickClock::Now()), m_pending(true), m_entered(false)
    {
    }

    FiniteState(const FiniteState&) = delete;
    FiniteState& operator=(const FiniteState&) = delete;

    // Applies a pending request and returns the state in force.
    E Tick()
    {
        Mutex::scoped_lock lock(m_mutex);
        if (m_pending) {
            m_current = m_next;
            m_entryTick = TickClock::Now();
            m_pending = false;
            m_entered = true;
        } else {
            m_entered = false;
        }
        return m_current;
    }

    void ChangeState(E next)
    {
        Mutex::scoped_lock lock(m_mutex);
        m_next = next;
        m_pending = true;
    }

    E GetState() const
    {
        Mutex::scoped_lock lock(m_mutex);
        return m_current;
    }

    // Whether the last Tick() applied a change.
    bool IsStateEntered() const
    {
        Mutex::scoped_lock lock(m_mutex);
        return m_entered;
    }

    // The TickClock reading at which the current state was entered.
    Uint64 GetEntryTick() const
    {
        Mutex::scoped_lock lock(m_mutex);
        return m_entryTick;
    }

    Uint64 GetElapsedInState() const { return TickClock::Now() - GetEntryTick(); }

    bool IsChangePending() const
    {
        Mutex::scoped_lock lock(m_mutex);
        return m_pending;
    }

    // The state lock, for an owner that must read or change more than one
    // field together with the state.
    Mutex& GetMutex() const { return m_mutex; }

private:
    E m_current;
    E m_next;
    Uint64 m_entryTick;
    bool m_pending;
    bool m_entered;
    mutable Mutex m_mutex;
};

} // namespace Nodrik
