#pragma once

#include "Nodrik/Memory.h"
#include "Nodrik/Types.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>

namespace Nodrik {

// One pooled block of 4096 bytes. Its memory comes from and goes back to the
// chunk pool (class-level new/delete), so a disposed chunk is recycled, not
// freed, while the process runs.
class SharedBufferChunk : public InstanceCounted<SharedBufferChunk>, public ReferenceCounted {
public:
    static constexpr Uint32 CHUNK_SIZE = 4096;

    SharedBufferChunk();

    Uint8* GetData() { return m_data; }

    // Blocks ever taken from the heap, and blocks waiting in the pool.
    static Uint32 GetNumAllocatedChunks();
    static Uint32 GetNumPooledChunks();

    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;

protected:
    ~SharedBufferChunk() override = default;
    void Dispose() override;

private:
    Uint8 m_data[CHUNK_SIZE];
};

// A view of up to 4096 bytes of a pooled chunk; copies share the bytes:
//
//   SharedBuffer buffer(2056);                 // bytes start cleared
//   MemoryWriter writer(buffer.GetData(), buffer.GetSize());
//   SharedBuffer alias = buffer;               // same bytes, one chunk
//
// The bytes are not guarded: one thread writes a buffer at a time; a buffer
// handed to another thread through a locked queue is only read there. Copies
// may be released on any thread.
class SharedBuffer {
public:
    static constexpr Uint32 MAX_SIZE = SharedBufferChunk::CHUNK_SIZE;

    SharedBuffer();
    // Throws "Invalid argument" (after a FAIL report) above 4096 bytes.
    explicit SharedBuffer(Uint32 size);

    Uint8* GetData() const { return m_chunk->GetData() + m_offset; }
    Uint32 GetSize() const { return m_size; }
    Uint32 GetOffset() const { return m_offset; }

private:
    boost::intrusive_ptr<SharedBufferChunk> m_chunk;
    Uint32 m_offset;
    Uint32 m_size;
};

} // namespace Nodrik
