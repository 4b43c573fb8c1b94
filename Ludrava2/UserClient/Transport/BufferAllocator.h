#pragma once
// Fixed pool of 3 KB elements that the transport chains into its send and receive
// queues, so that no packet allocates.
//
//   QvLegacy::BufferAllocator pool(20);
//   QvLegacy::BufferElem* e = pool.Allocate();   // null when the pool is empty
//   ... e->write += n ...
//   pool.Release(e);
//
// Any thread may allocate and release (the pool has its own lock); an element belongs to
// the chain that holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "Nodrik/Mutex.h"

namespace QvLegacy {

struct BufferElem {
    static constexpr uint32_t kDataSize = 0xC00;

    uint32_t index = 0;
    BufferElem* next = nullptr;
    char* read = nullptr;   // unsent or unconsumed bytes lie in [read, write)
    char* write = nullptr;
    char data[kDataSize];
    uint8_t inUse = 0;

    uint32_t Pending() const { return static_cast<uint32_t>(write - read); }
    uint32_t Room() const { return static_cast<uint32_t>(data + kDataSize - write); }
};

class BufferAllocator {
public:
    explicit BufferAllocator(uint32_t count);
    BufferAllocator(const BufferAllocator&) = delete;
    BufferAllocator& operator=(const BufferAllocator&) = delete;

    BufferElem* Allocate();
    // False for a null element.
    bool Release(BufferElem* elem);

    uint32_t GetCount() const { return m_count; }
    uint32_t GetFreeCount() const;

private:
    std::unique_ptr<BufferElem[]> m_elems;
    std::vector<uint32_t> m_free;  // a stack: taken from the back
    uint32_t m_count;
    mutable Nodrik::Mutex m_mutex;
};

}  // namespace QvLegacy
