#pragma once

#include "Nodrik/Concurrent/SnapshotBuilder.h"
#include "Nodrik/Mutex.h"

#include <boost/unordered_map.hpp>

#include <map>
#include <utility>

namespace Nodrik {

namespace Detail {

// A map shared between threads, with cached read-only snapshots:
//
//   ConcurrentMap<int, Product> products;
//   products.InsertOrUpdate(id, product);
//   for (const Product& p : products.GetValuesSnapshot()) { ... }
//
// Every operation takes the map's recursive lock; a snapshot is built at
// most once between two changes and shared by all readers until then.
// To read or empty the map in several steps, hold GetMutex() and use
// GetMapUnlocked() (and call ClearSnapshots() after changing it).
template <class MapType, class MutexType = Mutex>
class ConcurrentBasicMap {
public:
    typedef MapType Map;
    typedef typename Map::key_type Key;
    typedef typename Map::mapped_type Value;
    typedef std::pair<Key, Value> Pair;

    ConcurrentBasicMap() = default;
    ~ConcurrentBasicMap() = default;
    ConcurrentBasicMap(const ConcurrentBasicMap&) = delete;
    ConcurrentBasicMap& operator=(const ConcurrentBasicMap&) = delete;

    // True when the key was new; an existing entry stays as it was.
    bool Insert(const Key& key, const Value& value)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        bool inserted = m_map.insert(std::make_pair(key, value)).second;
        if (inserted) {
            ClearSnapshots();
        }
        return inserted;
    }

    // True when the key was new; an existing entry's value is replaced.
    bool InsertOrUpdate(const Key& key, const Value& value)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        auto found = m_map.find(key);
        bool inserted = (found == m_map.end());
        if (inserted) {
            m_map.insert(std::make_pair(key, value));
        } else {
            found->second = value;
        }
        ClearSnapshots();
        return inserted;
    }

    bool Find(const Key& key, Value& value) const
    {
        typename MutexType::scoped_lock lock(m_mutex);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

    bool Contains(const Key& key) const
    {
        typename MutexType::scoped_lock lock(m_mutex);
        return m_map.find(key) != m_map.end();
    }

    // True when the key was present.
    bool Erase(const Key& key)
    {
        typename MutexType::scoped_lock lock(m_mutex);
        bool erased = m_map.erase(key) != 0;
        if (erased) {
            ClearSnapshots();
        }
        return erased;
    }

    void Clear()
    {
        typename MutexType::scoped_lock lock(m_mutex);
        m_map.clear();
        ClearSnapshots();
    }

    Uint32 Size() const
    {
        typename MutexType::scoped_lock lock(m_mutex);
        return static_cast<Uint32>(m_map.size());
    }

    bool IsEmpty() const { return Size() == 0; }

    // The values in the map's iteration order (key order for a std::map).
    ConstSharedArray<Value> GetValuesSnapshot() const
    {
        ConstSharedArray<Value> snapshot;
        if (m_valuesSnapshot.TryGet(snapshot)) {
            return snapshot;
        }
        typename MutexType::scoped_lock lock(m_mutex);
        return m_valuesSnapshot.Get([this](std::vector<Value>& values) {
            values.reserve(m_map.size());
            for (const auto& entry : m_map) {
                values.push_back(entry.second);
            }
        });
    }

    ConstSharedArray<Pair> GetPairsSnapshot() const
    {
        ConstSharedArray<Pair> snapshot;
        if (m_pairsSnapshot.TryGet(snapshot)) {
            return snapshot;
        }
        typename MutexType::scoped_lock lock(m_mutex);
        return m_pairsSnapshot.Get([this](std::vector<Pair>& pairs) {
            pairs.reserve(m_map.size());
            for (const auto& entry : m_map) {
                pairs.push_back(Pair(entry.first, entry.second));
            }
        });
    }

    MutexType& GetMutex() const { return m_mutex; }
    // Only while holding GetMutex().
    Map& GetMapUnlocked() { return m_map; }
    const Map& GetMapUnlocked() const { return m_map; }

    // Drops the cached snapshots (pairs first, then values); called after
    // every change, also by an owner that changed GetMapUnlocked().
    void ClearSnapshots() const
    {
        m_pairsSnapshot.Clear();
        m_valuesSnapshot.Clear();
    }

private:
    Map m_map;
    mutable MutexType m_mutex;
    mutable SnapshotBuilder<Pair> m_pairsSnapshot;
    mutable SnapshotBuilder<Value> m_valuesSnapshot;
};

} // namespace Detail

template <class Key, class Value, class Compare = std::less<Key>>
using ConcurrentMap = Detail::ConcurrentBasicMap<std::map<Key, Value, Compare>, Mutex>;

template <class Key, class Value, class Hash = boost::hash<Key>>
using ConcurrentUnorderedMap = Detail::ConcurrentBasicMap<boost::unordered_map<Key, Value, Hash>, Mutex>;

} // namespace Nodrik
