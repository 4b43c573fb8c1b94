#pragma once

#include "Nodrik/Concurrent/SnapshotBuilder.h"
#include "Nodrik/Mutex.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <list>
#include <utility>

namespace Nodrik {

namespace Detail {

// A deque or list shared between threads, with a cached snapshot:
//
//   ConcurrentDeque<Command> commands;
//   commands.PushBack(command);
//   Command next;
//   while (commands.TryPopFront(next)) { Send(next); }
//
// The element count is kept apart so emptiness can be tested without the lock.
template <class SequenceType, class MutexType = Mutex>
class ConcurrentSequence {
public:
    typedef SequenceType Sequence;
    typedef typename Sequence::value_type Value;

    ConcurrentSequence() = default;
    ConcurrentSequence(const ConcurrentSequence&) = delete;
    ConcurrentSequence& operator=(const ConcurrentSequence&) = delete;

    void PushBack(const Value& value)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        m_sequence.push_back(value);
        m_count.fetch_add(1, std::memory_order_release);
        m_snapshot.Clear();
    }

    void PushFront(const Value& value)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        m_sequence.push_front(value);
        m_count.fetch_add(1, std::memory_order_release);
        m_snapshot.Clear();
    }

    // False (and value untouched) when the sequence is empty.
    bool TryPopFront(Value& value)
    {
        if (IsEmpty()) {
            return false;
        }
        typename MutexType::scoped_lock lock(m_mutex);
        if (m_sequence.empty()) {
            return false;
        }
        value = std::move(m_sequence.front());
        m_sequence.pop_front();
        m_count.fetch_sub(1, std::memory_order_release);
        m_snapshot.Clear();
        return true;
    }

    // Removes the first element equal to value; true when one was found.
    bool EraseFirst(const Value& value)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        auto found = std::find(m_sequence.begin(), m_sequence.end(), value);
        if (found == m_sequence.end()) {
            return false;
        }
        m_sequence.erase(found);
        m_count.fetch_sub(1, std::memory_order_release);
        m_snapshot.Clear();
        return true;
    }

    void Clear()
    {
        typename MutexType::scoped_lock lock(m_mutex);
        m_sequence.clear();
        m_count.store(0, std::memory_order_release);
        m_snapshot.Clear();
    }

    Uint32 Size() const { return m_count.load(std::memory_order_acquire); }
    bool IsEmpty() const { return Size() == 0; }

    ConstSharedArray<Value> GetSnapshot() const
    {
        ConstSharedArray<Value> snapshot;
        if (m_snapshot.TryGet(snapshot)) {
            return snapshot;
        }
        typename MutexType::scoped_lock lock(m_mutex);
        return m_snapshot.Get(
            [this](std::vector<Value>& values) { values.assign(m_sequence.begin(), m_sequence.end()); });
    }

    MutexType& GetMutex() const { return m_mutex; }

private:
    Sequence m_sequence;
    mutable MutexType m_mutex;
    mutable SnapshotBuilder<Value> m_snapshot;
    std::atomic<Uint32> m_count{0};
};

} // namespace Detail

template <class T>
using ConcurrentDeque = Detail::ConcurrentSequence<std::deque<T>, Mutex>;

template <class T>
using ConcurrentList = Detail::ConcurrentSequence<std::list<T>, Mutex>;

} // namespace Nodrik
