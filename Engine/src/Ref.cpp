#include "Engine/Ref.h"

#include "Engine/ReleasePool.h"

#include <cstdio>
#include <cstdlib>

namespace Engine {

void Ref::Retain()
{
    m_referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void Ref::Release()
{
    unsigned before = m_referenceCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 0) {
        // A release without a matching reference: the object is already gone
        // or about to be freed twice. Stop here, where the fault is.
        std::fputs("Engine::Ref::Release: released more often than retained\n", stderr);
        std::abort();
    }
    if (before == 1) delete this;
}

Ref* Ref::Autorelease()
{
    ReleasePool::GetInstance().AddObject(this);
    return this;
}

} // namespace Engine
