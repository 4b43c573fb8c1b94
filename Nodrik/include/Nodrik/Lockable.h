#pragma once

#include "Nodrik/Mutex.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Nodrik {

// A base that makes an object lockable as a whole:
//
//   class Schedule : public Lockable<Mutex> { ... };
//   LockableUniqueLock<Mutex> lock(schedule);
//
// Two or more Lockables are only ever locked together through
// LockableMutualLock, which takes them in ascending address order.
// A copy gets a lock of its own; locks are never shared or copied.
template <class MutexType = Mutex>
class Lockable {
public:
    Lockable() = default;
    Lockable(const Lockable&) {}
    Lockable& operator=(const Lockable&) { return *this; }

    MutexType& GetMutex() const { return m_mutex; }

    void lock() const { m_mutex.lock(); }
    void unlock() const { m_mutex.unlock(); }

protected:
    ~Lockable() = default;

private:
    mutable MutexType m_mutex;
};

template <class MutexType = Mutex>
class LockableUniqueLock {
public:
    explicit LockableUniqueLock(const Lockable<MutexType>& lockable) : m_lockable(lockable) { m_lockable.lock(); }
    ~LockableUniqueLock() { m_lockable.unlock(); }

    LockableUniqueLock(const LockableUniqueLock&) = delete;
    LockableUniqueLock& operator=(const LockableUniqueLock&) = delete;

private:
    const Lockable<MutexType>& m_lockable;
};

// Locks every Lockable of a range of pointers in one global order (ascending
// address) so two threads locking overlapping sets cannot deadlock. A null
// pointer or a repeated element is skipped.
template <class MutexType = Mutex>
class LockableMutualLock {
public:
    template <class Iterator>
    LockableMutualLock(Iterator first, Iterator last)
    {
        std::vector<const Lockable<MutexType>*> order(first, last);
        order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
        std::sort(order.begin(), order.end(), std::less<const Lockable<MutexType>*>());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        m_locks.reserve(order.size());
        for (const Lockable<MutexType>* lockable : order) {
            m_locks.push_back(std::make_shared<LockableUniqueLock<MutexType>>(*lockable));
        }
    }

    ~LockableMutualLock()
    {
        // Release in the reverse of the taking order.
        while (!m_locks.empty()) {
            m_locks.pop_back();
        }
    }

    LockableMutualLock(const LockableMutualLock&) = delete;
    LockableMutualLock& operator=(const LockableMutualLock&) = delete;

private:
    std::vector<std::shared_ptr<LockableUniqueLock<MutexType>>> m_locks;
};

} // namespace Nodrik
