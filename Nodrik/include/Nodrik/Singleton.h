#pragma once

#include "Nodrik/Types.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Nodrik {

namespace Detail {

// One entry of the exit order: destroying the tracker destroys its singleton.
class LifetimeTracker {
public:
    explicit LifetimeTracker(Uint32 longevity) : m_longevity(longevity) {}
    virtual ~LifetimeTracker() = default;

    LifetimeTracker(const LifetimeTracker&) = delete;
    LifetimeTracker& operator=(const LifetimeTracker&) = delete;

    Uint32 GetLongevity() const { return m_longevity; }

    static bool LongevityGreater(const LifetimeTracker* a, const LifetimeTracker* b)
    {
        return a->m_longevity > b->m_longevity;
    }

private:
    Uint32 m_longevity;
};

template <class T, class Destroyer>
class ConcreteLifetimeTracker : public LifetimeTracker {
public:
    ConcreteLifetimeTracker(Uint32 longevity, T* instance, Destroyer destroyer)
        : LifetimeTracker(longevity), m_instance(instance), m_destroyer(destroyer)
    {
    }
    ~ConcreteLifetimeTracker() override { m_destroyer(m_instance); }

private:
    T* m_instance;
    Destroyer m_destroyer;
};

// The process-wide list of trackers, largest longevity first. Every Add
// registers one AtExit, and each AtExit destroys the smallest remaining
// longevity, so singletons die in ascending longevity order at exit.
class LifetimeTrackerArray {
public:
    static LifetimeTrackerArray* Instance();

    // Takes ownership of the tracker.
    void Add(LifetimeTracker* tracker);

    // Removes and returns the tracker of smallest longevity (the one added
    // last among equals); null when the list is empty.
    LifetimeTracker* PopLast();

    LifetimeTrackerArray(const LifetimeTrackerArray&) = delete;
    LifetimeTrackerArray& operator=(const LifetimeTrackerArray&) = delete;

private:
    LifetimeTrackerArray();
    ~LifetimeTrackerArray();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

void AtExit();

} // namespace Detail

// A process-wide instance of T, created on first use and destroyed at exit
// in ascending longevity order:
//
//   class Registry : public Singleton<Registry, 100> { ... };
//   Registry::GetInstance()->Register(...);
//
// After its destruction GetInstance() returns null and creates nothing, so
// code that may run during exit must test the result (or only use singletons
// of greater longevity than its own). A constructor that throws leaves the
// singleton absent; the next GetInstance() tries again.
template <class T, Uint32 Longevity>
class Singleton {
public:
    static T* GetInstance()
    {
        T* instance = m_instance.load(std::memory_order_acquire);
        if (instance) {
            return instance;
        }
        // A once-region that a throwing constructor leaves open for the next
        // caller (std::call_once does not reliably reopen on every platform).
        std::lock_guard<std::mutex> lock(m_createMutex);
        if (!m_created.load(std::memory_order_acquire)) {
            Create();
            m_created.store(true, std::memory_order_release);
        }
        return m_instance.load(std::memory_order_acquire);
    }

    // Never creates: the live instance, or null before creation and after
    // destruction. Meant for code that may run late in process exit.
    static T* GetExistingInstance() { return m_instance.load(std::memory_order_acquire); }

    static bool IsDestroyed() { return m_destroyed.load(std::memory_order_acquire); }

    static constexpr Uint32 GetLongevity() { return Longevity; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static void Create()
    {
        T* instance = new T();
        m_instance.store(instance, std::memory_order_release);
        Detail::LifetimeTrackerArray::Instance()->Add(
            new Detail::ConcreteLifetimeTracker<T, void (*)(T*)>(Longevity, instance, &Singleton::Destroy));
    }

    static void Destroy(T* instance)
    {
        // Unpublish before deleting, so a late reader sees null rather than
        // an object that is being torn down.
        m_destroyed.store(true, std::memory_order_release);
        m_instance.store(nullptr, std::memory_order_release);
        delete instance;
    }

    static inline std::atomic<T*> m_instance{nullptr};
    static inline std::atomic<bool> m_destroyed{false};
    static inline std::atomic<bool> m_created{false};
    static inline std::mutex m_createMutex;
};

} // namespace Nodrik
