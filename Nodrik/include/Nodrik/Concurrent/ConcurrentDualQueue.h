#pragma once

#include "Nodrik/Mutex.h"
#include "Nodrik/Types.h"

#include <atomic>
#include <deque>
#include <memory>
#include <utility>

namespace Nodrik {

// A queue for many producers and one or more consumers that meet only when
// the consumer runs dry: producers append to the writer deque, consumers
// take from the reader deque, and an empty reader deque is swapped with the
// writer deque in one step.
//
//   ConcurrentDualQueue<WorkPtr> queue;
//   queue.Push(work);                  // any thread
//   WorkPtr next;
//   if (queue.Pop(next)) { Run(next); }
//
// Lock order: reader lock before writer lock.
template <class T, class MutexType = Mutex>
class ConcurrentDualQueue {
public:
    ConcurrentDualQueue() : m_reader(std::make_unique<std::deque<T>>()), m_writer(std::make_unique<std::deque<T>>()) {}
    ~ConcurrentDualQueue() = default;
    ConcurrentDualQueue(const ConcurrentDualQueue&) = delete;
    ConcurrentDualQueue& operator=(const ConcurrentDualQueue&) = delete;

    void Push(const T& value)
    {
        typename MutexType::scoped_lock lock(m_writerLock);
        m_writer->push_back(value);
        m_count.fetch_add(1, std::memory_order_seq_cst);
    }

    void Push(T&& value)
    {
        typename MutexType::scoped_lock lock(m_writerLock);
        m_writer->push_back(std::move(value));
        m_count.fetch_add(1, std::memory_order_seq_cst);
    }

    // False (and value untouched) when both deques are empty.
    bool Pop(T& value)
    {
        if (IsEmpty()) {
            return false;
        }
        typename MutexType::scoped_lock readerLock(m_readerLock);
        if (m_reader->empty() && !LockedFlip()) {
            return false;
        }
        value = std::move(m_reader->front());
        m_reader->pop_front();
        m_count.fetch_sub(1, std::memory_order_seq_cst);
        return true;
    }

    // Exact under both locks.
    Uint32 Size() const
    {
        typename MutexType::scoped_lock readerLock(m_readerLock);
        typename MutexType::scoped_lock writerLock(m_writerLock);
        return static_cast<Uint32>(m_reader->size() + m_writer->size());
    }

    bool IsEmpty() const { return Count() == 0; }
    // Both deques, without the locks. Sequentially consistent with every push
    // and pop, so a producer and a consumer that each look at it after their
    // own step cannot both miss the other.
    Uint32 Count() const { return m_count.load(std::memory_order_seq_cst); }

    void Clear()
    {
        typename MutexType::scoped_lock readerLock(m_readerLock);
        typename MutexType::scoped_lock writerLock(m_writerLock);
        m_count.fetch_sub(static_cast<Uint32>(m_reader->size() + m_writer->size()), std::memory_order_release);
        m_reader->clear();
        m_writer->clear();
    }

private:
    // With the reader lock held: swaps in the writer deque; false when it is empty too.
    bool LockedFlip()
    {
        typename MutexType::scoped_lock writerLock(m_writerLock);
        if (m_writer->empty()) {
            return false;
        }
        m_reader.swap(m_writer);
        return true;
    }

    std::unique_ptr<std::deque<T>> m_reader;
    std::unique_ptr<std::deque<T>> m_writer;
    mutable MutexType m_readerLock;
    mutable MutexType m_writerLock;
    std::atomic<Uint32> m_count{0};
};

} // namespace Nodrik
