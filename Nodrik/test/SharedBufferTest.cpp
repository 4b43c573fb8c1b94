/*
 * Exercises pooled byte buffers through their handles and the static counters of
 * SharedBufferChunk. Those counters belong to the whole process, so the tests that count chunks
 * read a baseline first and compare against it, whatever earlier tests left in the pool. The last
 * test runs its scenario in a child process, because it depends on the order of the exit handlers.
 */
#include "Nodrik/SharedBuffer.h"
#include "Nodrik/Exception.h"

#include "TestSupport/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Nodrik::SharedBuffer;
using Nodrik::SharedBufferChunk;
using TestSupport::TraceCapture;
typedef TraceCapture::Message Message;

TEST(SharedBufferTest, AcceptsUpToOneChunk)
{
    SharedBuffer empty;
    EXPECT_EQ(0u, empty.GetSize());

    // 4096 is the largest size accepted; the next test shows that 4097 is refused.
    SharedBuffer full(4096);
    EXPECT_EQ(4096u, full.GetSize());
    EXPECT_EQ(0u, full.GetOffset());
    std::memset(full.GetData(), 0x5A, full.GetSize()); // the whole view is writable
}

TEST(SharedBufferTest, OversizedBufferReportsAndThrowsInvalidArgument)
{
    // Must exist before the constructor runs, or the two messages it reports would be missed.
    TraceCapture capture;
    try {
        SharedBuffer tooLarge(4097);
        FAIL() << "no exception";
    } catch (const Nodrik::Exception& e) {
        // The text includes a line number of the source, so moving the throw there means changing
        // this string too.
        EXPECT_STREQ("File: Nodrik/src/Nodrik/SharedBuffer, Line: 127, What: Invalid argument", e.what());
        EXPECT_EQ("SharedBuffer", e.GetFunction());
    }
    EXPECT_EQ((std::vector<Message>{{3, "FAIL: SharedBuffer - Too large size"}, {2, "  size: 4097, maxSize: 4096"}}),
              capture.Messages());
}

TEST(SharedBufferTest, CopiesShareTheBytesAndTheChunk)
{
    const Nodrik::Uint32 liveBefore = SharedBufferChunk::GetInstanceCount();
    SharedBuffer original(16);
    SharedBuffer copy = original;
    SharedBuffer assigned;
    // Assignment onto an empty buffer is a different path from copy construction. Three handles on
    // one chunk raise the live count by one, not three.
    assigned = original;
    EXPECT_EQ(liveBefore + 1, SharedBufferChunk::GetInstanceCount());

    copy.GetData()[3] = 0x42;
    EXPECT_EQ(0x42, original.GetData()[3]);
    EXPECT_EQ(0x42, assigned.GetData()[3]);
    EXPECT_EQ(original.GetData(), assigned.GetData());
}

TEST(SharedBufferTest, ReleasedChunkIsRecycledNotAllocatedAgain)
{
    {
        SharedBuffer warmUp(8);
    } // the pool holds at least one free chunk now
    const Nodrik::Uint32 allocated = SharedBufferChunk::GetNumAllocatedChunks();
    const Nodrik::Uint32 live = SharedBufferChunk::GetInstanceCount();
    // The buffer dies at the end of each pass, so one chunk can serve all 100 passes and the
    // allocated count stays put.
    for (int i = 0; i < 100; ++i) {
        SharedBuffer buffer(64);
        EXPECT_EQ(live + 1, SharedBufferChunk::GetInstanceCount());
    }
    EXPECT_EQ(allocated, SharedBufferChunk::GetNumAllocatedChunks());
    EXPECT_EQ(live, SharedBufferChunk::GetInstanceCount());
    EXPECT_GE(SharedBufferChunk::GetNumPooledChunks(), 1u);
}

TEST(SharedBufferTest, RecycledChunkNeverShowsEarlierBytes)
{
    // Dirty every chunk the pool may hand out, release them, then check that
    // each new buffer starts cleared.
    std::vector<SharedBuffer> dirty;
    // The eight buffers are held together so that eight chunks get dirtied. Released one by one,
    // they could all have been the same chunk.
    for (int i = 0; i < 8; ++i) {
        dirty.emplace_back(4096);
        std::memset(dirty.back().GetData(), 0xCD, 4096);
    }
    dirty.clear();
    std::vector<SharedBuffer> fresh;
    for (int i = 0; i < 8; ++i) {
        fresh.emplace_back(4096);
        const Nodrik::Uint8* data = fresh.back().GetData();
        for (int b = 0; b < 4096; ++b) {
            // ASSERT stops at the first wrong byte instead of reporting up to 32768 of them.
            ASSERT_EQ(0, data[b]) << "buffer " << i << " byte " << b;
        }
    }
}

TEST(SharedBufferTest, CopiesMayBeReleasedOnManyThreads)
{
    const Nodrik::Uint32 live = SharedBufferChunk::GetInstanceCount();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread uses its own buffers, so what the threads contend for is the pool and
            // its counters. The cast wraps (256 becomes 0), equally on both sides.
            threads.emplace_back([] {
                for (int i = 0; i < 500; ++i) {
                    SharedBuffer buffer(32);
                    SharedBuffer copy = buffer;
                    copy.GetData()[0] = static_cast<Nodrik::Uint8>(i);
                    EXPECT_EQ(static_cast<Nodrik::Uint8>(i), buffer.GetData()[0]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    EXPECT_EQ(live, SharedBufferChunk::GetInstanceCount());
}

// A buffer held by code that runs after the pool is gone at exit.
SharedBuffer* g_lateBuffer = nullptr;

void ReleaseLateBuffer()
{
    // Exit code 3 does not match the expected 0, so a wrong handler order fails the test instead
    // of passing unnoticed.
    if (SharedBufferChunk::GetNumAllocatedChunks() != 0) {
        std::_Exit(3); // the pool still exists: this would test nothing
    }
    delete g_lateBuffer;
    g_lateBuffer = nullptr;
}

TEST(SharedBufferDeathTest, ReleaseAfterThePoolIsGoneDoesNotCrash)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no pool yet
    // The empty pattern accepts whatever is on stderr; the exit code alone decides.
    EXPECT_EXIT(
        {
            // Registered before the pool exists, so it runs after the pool's
            // own exit handler has destroyed it.
            std::atexit(&ReleaseLateBuffer);
            g_lateBuffer = new SharedBuffer(100);
            SharedBuffer(10);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
