#pragma once

#include "Nodrik/ThreadChecker.h"

#include <cstddef>
#include <vector>

namespace Engine {

class Ref;

// The per-frame release pool: objects handed to it by Ref::Autorelease() get
// one Release() when the frame ends (Director clears it after each frame).
//
//   Ref* sprite = CreateSomething()->Autorelease();
//   ...
//   ReleasePool::GetInstance().Clear();   // end of frame
//
// Main thread only. An object released by Clear() that auto-releases others
// from its destructor puts them into the next frame's pool.
class ReleasePool {
public:
    static ReleasePool& GetInstance();

    ReleasePool(const ReleasePool&) = delete;
    ReleasePool& operator=(const ReleasePool&) = delete;

    void AddObject(Ref* object);
    // Releases each pending object once, in the order they were added.
    void Clear();
    bool Contains(const Ref* object) const;
    std::size_t GetObjectCount() const { return m_objects.size(); }
    // Lets the next call bind the thread check anew (a fresh engine's pool).
    void DetachFromThread() { m_threadChecker.Detach(); }

private:
    ReleasePool() = default;
    ~ReleasePool();

    std::vector<Ref*> m_objects;
    Nodrik::ThreadChecker m_threadChecker;
};

} // namespace Engine
