#include "UserClient/Transport/BufferAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QvLegacy {

namespace {

constexpr std::size_t kCacheLine = 64;

} // namespace

BufferAllocator::BufferAllocator(uint32_t count, uint32_t elementSize)
    : m_bytes(static_cast<char*>(std::calloc(std::max<std::size_t>(count, 1), elementSize))),
      m_elems(new BufferElem[count]), m_count(count), m_elementSize(elementSize)
{
    if (!m_bytes) {
        throw std::bad_alloc();
    }
    m_free.reserve(count);
    // Index 0 ends on top, so the first element handed out is element 0.
    for (uint32_t i = count; i > 0; --i) {
        BufferElem& e = m_elems[i - 1];
        e.index = i - 1;
        e.data = m_bytes.get() + static_cast<std::size_t>(i - 1) * elementSize;
        e.capacity = elementSize;
        m_free.push_back(i - 1);
    }
}

BufferElem* BufferAllocator::Allocate()
{
    std::lock_guard<RecursiveSpinMutex> lock(m_mutex);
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
    std::lock_guard<RecursiveSpinMutex> lock(m_mutex);
    if (elem->inUse == 0) {
        return false; // released twice: pushing the index again would hand it out twice
    }
    // Everything past the write pointer is still zero; clearing in whole cache lines costs
    // no more than clearing the exact bytes.
    const std::size_t used = elem->write != nullptr ? static_cast<std::size_t>(elem->write - elem->data) : 0;
    const std::size_t cleared = std::min<std::size_t>((used / kCacheLine + 1) * kCacheLine, elem->capacity);
    std::memset(elem->data, 0, cleared);
    elem->next = nullptr;
    elem->read = nullptr;
    elem->write = nullptr;
    elem->inUse = 0;
    m_free.push_back(elem->index);
    return true;
}

uint32_t BufferAllocator::GetFreeCount() const
{
    std::lock_guard<RecursiveSpinMutex> lock(m_mutex);
    return static_cast<uint32_t>(m_free.size());
}

} // namespace QvLegacy
