#include "UserClient/Transport/BufferAllocator.h"

#include <cstring>

namespace QvLegacy {

BufferAllocator::BufferAllocator(uint32_t count) : m_elems(new BufferElem[count]), m_count(count)
{
    m_free.reserve(count);
    // Index 0 ends on top, so the first element handed out is element 0.
    for (uint32_t i = count; i > 0; --i) {
        m_elems[i - 1].index = i - 1;
        m_free.push_back(i - 1);
    }
}

BufferElem* BufferAllocator::Allocate()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (m_free.empty()) {
        return nullptr;
    }
    BufferElem* elem = &m_elems[m_free.back()];
    m_free.pop_back();
    elem->inUse = 1;
    elem->next = nullptr;
    elem->read = elem->data;
    elem->write = elem->data;
    return elem;
}

bool BufferAllocator::Release(BufferElem* elem)
{
    if (elem == nullptr) {
        return false;
    }
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (elem->inUse == 0) {
        return false;  // released twice: pushing the index again would hand it out twice
    }
    elem->next = nullptr;
    elem->read = nullptr;
    elem->write = nullptr;
    std::memset(elem->data, 0, sizeof(elem->data));
    elem->inUse = 0;
    m_free.push_back(elem->index);
    return true;
}

uint32_t BufferAllocator::GetFreeCount() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return static_cast<uint32_t>(m_free.size());
}

}  // namespace QvLegacy
