#include "Nodrik/SharedBuffer.h"

#include "Nodrik/Concurrent/ConcurrentDualQueue.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <atomic>
#include <cstring>
#include <new>

namespace Nodrik {

namespace {

const char* const kSourceFile = "Nodrik/src/Nodrik/SharedBuffer";
const unsigned int kTooLargeLine = 127;

} // namespace

// The free chunks of the process. Chunk memory goes back to the heap only
// when the pool itself is destroyed at exit.
class SharedBufferChunkPool : public Singleton<SharedBufferChunkPool, 2147483650u> {
public:
    void* Take()
    {
        void* memory = nullptr;
        if (m_free.Pop(memory)) {
            return memory;
        }
        m_allocated.fetch_add(1, std::memory_order_relaxed);
        return ::operator new(sizeof(SharedBufferChunk));
    }

    void Give(void* memory) { m_free.Push(memory); }

    Uint32 GetNumAllocated() const { return m_allocated.load(std::memory_order_relaxed); }
    Uint32 GetNumPooled() { return static_cast<Uint32>(m_free.Size()); }

private:
    friend class Singleton<SharedBufferChunkPool, 2147483650u>;

    SharedBufferChunkPool() = default;
    ~SharedBufferChunkPool()
    {
        void* memory = nullptr;
        while (m_free.Pop(memory)) {
            ::operator delete(memory);
        }
    }

    ConcurrentDualQueue<void*> m_free;
    std::atomic<Uint32> m_allocated{0};
};

Uint32 SharedBufferChunk::GetNumAllocatedChunks()
{
    SharedBufferChunkPool* pool = SharedBufferChunkPool::GetExistingInstance();
    return pool ? pool->GetNumAllocated() : 0;
}

Uint32 SharedBufferChunk::GetNumPooledChunks()
{
    SharedBufferChunkPool* pool = SharedBufferChunkPool::GetExistingInstance();
    return pool ? pool->GetNumPooled() : 0;
}

void* SharedBufferChunk::operator new(std::size_t size)
{
    SharedBufferChunkPool* pool = SharedBufferChunkPool::GetInstance();
    if (size != sizeof(SharedBufferChunk) || !pool) {
        return ::operator new(size);
    }
    return pool->Take();
}

void SharedBufferChunk::operator delete(void* memory) noexcept
{
    if (!memory) {
        return;
    }
    // A buffer released late in exit, after the pool is gone, frees its
    // chunk to the heap instead of touching the destroyed pool.
    SharedBufferChunkPool* pool = SharedBufferChunkPool::GetExistingInstance();
    if (!pool) {
        ::operator delete(memory);
        return;
    }
    try {
        pool->Give(memory);
    } catch (...) {
        ::operator delete(memory);
    }
}

SharedBufferChunk::SharedBufferChunk()
{
    // A recycled chunk must not show an earlier command's bytes.
    std::memset(m_data, 0, sizeof(m_data));
}

void SharedBufferChunk::Dispose()
{
    delete this;
}

SharedBuffer::SharedBuffer() : m_chunk(new SharedBufferChunk), m_offset(0), m_size(0) {}

SharedBuffer::SharedBuffer(Uint32 size) : m_offset(0), m_size(size)
{
    if (size > MAX_SIZE) {
        TraceReport report(TraceReport::FAIL, "SharedBuffer", "Too large size");
        report.Detail("  size: %u, maxSize: %u", size, MAX_SIZE);
        NODRIK_THROW_INVALID_ARGUMENT(kTooLargeLine, kSourceFile, "SharedBuffer");
    }
    m_chunk.reset(new SharedBufferChunk);
}

} // namespace Nodrik
