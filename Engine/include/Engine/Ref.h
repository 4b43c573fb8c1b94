#pragma once

#include <atomic>
#include <memory>

namespace Engine {

// The engine's intrusive reference count. An object starts with one
// reference, owned by whoever created it; Release() of the last reference
// deletes it.
//
//   Node* node = Node::Create();   // auto-released: dies at frame end...
//   parent->AddChild(node);        // ...unless someone retains it
//
// Reference-counted types keep their destructors non-public: only Release()
// deletes. The count is atomic so that a shared_ptr made with AdoptShared may
// drop its reference on any thread; everything else about the engine's
// objects is main-thread only. Copies are not allowed: identity is the object.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void Retain();
    // Releasing an object whose count is already 0 aborts: it is a double
    // release, and going on would free memory twice.
    void Release();
    // Hands one reference to the release pool, which gives it back at the end
    // of the current frame.
    Ref* Autorelease();
    unsigned GetReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    std::atomic<unsigned> m_referenceCount{1};
};

// Takes over one reference of the object into a shared_ptr whose last copy
// releases it, for owners that hold the engine's objects by shared pointer.
template <class T>
std::shared_ptr<T> AdoptShared(T* object)
{
    return std::shared_ptr<T>(object, [](T* p) {
        if (p) p->Release();
    });
}

// Same as AdoptShared(new T(args...)); T's constructor must be reachable here.
template <class T, class... Args>
std::shared_ptr<T> MakeShared(Args&&... args)
{
    return AdoptShared(new T(std::forward<Args>(args)...));
}

} // namespace Engine
