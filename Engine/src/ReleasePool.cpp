#include "Engine/ReleasePool.h"

#include "Engine/Ref.h"

#include <algorithm>

namespace Engine {

ReleasePool& ReleasePool::GetInstance()
{
    // Never destroyed: objects may still be auto-released by static
    // destructors at exit.
    static ReleasePool* pool = new ReleasePool();
    return *pool;
}

ReleasePool::~ReleasePool()
{
    Clear();
}

void ReleasePool::AddObject(Ref* object)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (object) m_objects.push_back(object);
}

void ReleasePool::Clear()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    for (Ref* object : objects) object->Release();
}

bool ReleasePool::Contains(const Ref* object) const
{
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

} // namespace Engine
