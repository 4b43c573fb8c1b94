#pragma once

#include "Nodrik/Concurrent/ConstSharedArray.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Nodrik {

// Caches one snapshot of a container until the next change. The owner
// builds it under the container's lock (container lock first, then this
// one) and clears it at the end of every change.
template <class T>
class SnapshotBuilder {
public:
    SnapshotBuilder() = default;
    SnapshotBuilder(const SnapshotBuilder&) = delete;
    SnapshotBuilder& operator=(const SnapshotBuilder&) = delete;

    bool IsValid() const { return m_valid.load(std::memory_order_acquire); }

    void Clear()
    {
        if (!IsValid()) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (IsValid()) {
            m_array = ConstSharedArray<T>();
            m_valid.store(false, std::memory_order_release);
        }
    }

    // Returns the cached snapshot, building it with fill(std::vector<T>&)
    // first when there is none. The caller holds the container's lock
    // whenever a build may be needed.
    template <class Fill>
    ConstSharedArray<T> Get(Fill fill)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsValid()) {
            std::vector<T> elements;
            fill(elements);
            m_array = ConstSharedArray<T>(std::move(elements));
            m_valid.store(true, std::memory_order_release);
        }
        return m_array;
    }

    // The cached snapshot when valid; false otherwise.
    bool TryGet(ConstSharedArray<T>& out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsValid()) {
            return false;
        }
        out = m_array;
        return true;
    }

private:
    std::atomic<bool> m_valid{false};
    ConstSharedArray<T> m_array;
    std::mutex m_mutex;
};

} // namespace Nodrik
