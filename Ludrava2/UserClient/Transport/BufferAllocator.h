#pragma once
// Fixed pool of elements that the transport chains into its send and receive queues, so
// that no packet allocates. Send elements hold 3 KB (one send() call each); the receive
// pool's elements are larger, so that one recv() can drain what the socket holds.
//
//   QvLegacy::BufferAllocator pool(20);
//   QvLegacy::BufferElem* e = pool.Allocate();   // null when the pool is empty
//   ... e->write += n ...
//   pool.Release(e);
//
// Any thread may allocate and release (the pool has its own lock); an element belongs to
// the chain that holds it. The bytes at and past an element's write pointer are zero
// whenever it is handed out, so a release clears only what was used.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "UserClient/Transport/RecursiveSpinMutex.h"

namespace QvLegacy {

struct BufferElem {
    static constexpr uint32_t kDataSize = 0xC00;

    uint32_t index = 0;
    BufferElem* next = nullptr;
    char* read = nullptr; // unsent or unconsumed bytes lie in [read, write)
    char* write = nullptr;
    char* data = nullptr; // capacity bytes owned by the pool
    uint32_t capacity = 0;
    uint8_t inUse = 0;

    uint32_t Pending() const { return static_cast<uint32_t>(write - read); }
    uint32_t Room() const { return static_cast<uint32_t>(data + capacity - write); }
};

class BufferAllocator {
public:
    explicit BufferAllocator(uint32_t count, uint32_t elementSize = BufferElem::kDataSize);
    BufferAllocator(const BufferAllocator&) = delete;
    BufferAllocator& operator=(const BufferAllocator&) = delete;

    BufferElem* Allocate();
    // False for a null element. Zeroes the element's bytes up to its write pointer (whole
    // cache lines), which is all a chain ever writes: nothing of an earlier command leaks.
    bool Release(BufferElem* elem);

    uint32_t GetCount() const { return m_count; }
    uint32_t GetElementSize() const { return m_elementSize; }
    uint32_t GetFreeCount() const;

private:
    struct FreeBytes {
        void operator()(char* p) const { std::free(p); }
    };

    // Zeroed by calloc: pages the connection never uses are never touched.
    std::unique_ptr<char, FreeBytes> m_bytes;
    std::unique_ptr<BufferElem[]> m_elems;
    std::vector<uint32_t> m_free; // a stack: taken from the back
    uint32_t m_count;
    uint32_t m_elementSize;
    // Not timed: nothing waits on it for long.
    mutable RecursiveSpinMutex m_mutex;
};

} // namespace QvLegacy
