#pragma once

#include "Nodrik/Interlocked.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Types.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cassert>
#include <memory>
#include <utility>

namespace Nodrik {

// An intrusively counted base for objects held by boost::intrusive_ptr from
// several threads:
//
//   class Work : public ReferenceCounted { ... };
//   boost::intrusive_ptr<Work> work(new Work);
//
// The object disposes itself when the last reference goes; Dispose() deletes
// it unless a subclass recycles it (a pooled chunk returns to its pool).
// Nobody deletes a counted object directly, hence the protected destructor.
class ReferenceCounted {
public:
    ReferenceCounted(const ReferenceCounted&) = delete;
    ReferenceCounted& operator=(const ReferenceCounted&) = delete;

    // Both return the new count.
    Uint32 AddRef() const { return m_referenceCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    Uint32 Release() const
    {
        Uint32 previous = m_referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        // Releasing an object whose count is already 0 means it was released
        // once more than it was referenced.
        assert(previous != 0 && "ReferenceCounted released more often than referenced");
        if (previous == 1) {
            const_cast<ReferenceCounted*>(this)->Dispose();
        }
        return previous - 1;
    }

    Uint32 GetReferenceCount() const { return m_referenceCount.load(std::memory_order_acquire); }

protected:
    ReferenceCounted() = default;
    virtual ~ReferenceCounted() = default;

    virtual void Dispose() { delete this; }

private:
    mutable std::atomic<Uint32> m_referenceCount{0};
};

inline void intrusive_ptr_add_ref(const ReferenceCounted* object)
{
    object->AddRef();
}

inline void intrusive_ptr_release(const ReferenceCounted* object)
{
    object->Release();
}

// Counts the live instances of T:
//
//   class Work : public InstanceCounted<Work> { ... };
//   Work::GetInstanceCount();
template <class T>
class InstanceCounted {
public:
    static Uint32 GetInstanceCount() { return s_count.Get(); }

protected:
    InstanceCounted() { s_count.Increment(); }
    InstanceCounted(const InstanceCounted&) { s_count.Increment(); }
    InstanceCounted& operator=(const InstanceCounted&) { return *this; }
    ~InstanceCounted() { s_count.Decrement(); }

private:
    static inline InterlockedUint32 s_count;
};

// Gives every object of T a serial number, First for the first one, then
// increasing by 1; each T has its own sequence. A copy takes a new number.
template <class T, Uint32 First = 1>
class AutoNumbered {
public:
    Uint32 GetNumber() const { return m_number; }

protected:
    AutoNumbered() : m_number(s_counter.Increment()) {}
    AutoNumbered(const AutoNumbered&) : m_number(s_counter.Increment()) {}
    AutoNumbered& operator=(const AutoNumbered&) { return *this; }
    ~AutoNumbered() = default;

private:
    Uint32 m_number;
    static inline InterlockedUint32 s_counter{First - 1};
};

namespace Detail {

// A pointer slot that one thread may replace while others copy it out.
// The spin lock only covers the pointer copy; a dropped reference is
// released outside it.
template <class PointerType, class LockType>
class InterlockedSlot {
public:
    typedef PointerType Pointer;

    InterlockedSlot() = default;
    explicit InterlockedSlot(Pointer pointer) : m_pointer(std::move(pointer)) {}
    InterlockedSlot(const InterlockedSlot&) = delete;
    InterlockedSlot& operator=(const InterlockedSlot&) = delete;

    void Reset() { Replace(Pointer()); }

    Pointer Get() const
    {
        typename LockType::scoped_lock lock(m_lock);
        return m_pointer;
    }

protected:
    void Replace(Pointer pointer)
    {
        {
            typename LockType::scoped_lock lock(m_lock);
            m_pointer.swap(pointer);
        }
        // the old pointer is released here, outside the lock
    }

private:
    mutable LockType m_lock;
    Pointer m_pointer;
};

} // namespace Detail

// The slot for an intrusively counted object (see Memory above).
template <class T, class LockType = SpinMutex>
class InterlockedSmartPtr : public Detail::InterlockedSlot<boost::intrusive_ptr<T>, LockType> {
    typedef Detail::InterlockedSlot<boost::intrusive_ptr<T>, LockType> Slot;

public:
    typedef typename Slot::Pointer Pointer;

    InterlockedSmartPtr() = default;
    explicit InterlockedSmartPtr(T* pointer) : Slot(Pointer(pointer)) {}

    InterlockedSmartPtr& operator=(T* pointer) { return *this = Pointer(pointer); }
    InterlockedSmartPtr& operator=(Pointer pointer)
    {
        this->Replace(std::move(pointer));
        return *this;
    }
};

// The slot for a shared_ptr.
template <class T, class LockType = SpinMutex>
class InterlockedSharedPtr : public Detail::InterlockedSlot<std::shared_ptr<T>, LockType> {
    typedef Detail::InterlockedSlot<std::shared_ptr<T>, LockType> Slot;

public:
    typedef typename Slot::Pointer Pointer;

    InterlockedSharedPtr() = default;
    explicit InterlockedSharedPtr(Pointer pointer) : Slot(std::move(pointer)) {}

    InterlockedSharedPtr& operator=(Pointer pointer)
    {
        this->Replace(std::move(pointer));
        return *this;
    }
};

} // namespace Nodrik
