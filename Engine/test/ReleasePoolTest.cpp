#include "Engine/ReleasePool.h"
#include "Engine/Ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using Engine::Ref;
using Engine::ReleasePool;

namespace {

class Counted : public Ref {
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}

private:
    ~Counted() override { ++*m_destroyed; }
    int* m_destroyed;
};

TEST(ReleasePool, ClearReleasesEachAutoreleasedObjectOnce)
{
    ReleasePool& pool = ReleasePool::GetInstance();
    pool.Clear();
    int destroyed = 0;
    auto* dropped = new Counted(&destroyed);
    auto* kept = new Counted(&destroyed);
    dropped->Autorelease();
    kept->Autorelease();
    kept->Retain(); // someone took it before the frame ended
    EXPECT_TRUE(pool.Contains(kept));
    EXPECT_EQ(2u, pool.GetObjectCount());

    pool.Clear();

    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1u, kept->GetReferenceCount());
    EXPECT_EQ(0u, pool.GetObjectCount());
    pool.Clear(); // a second frame end does not release it again
    EXPECT_EQ(1u, kept->GetReferenceCount());
    kept->Release();
    EXPECT_EQ(2, destroyed);
}

TEST(ReleasePool, ObjectAutoreleasedTwiceIsReleasedTwice)
{
    ReleasePool& pool = ReleasePool::GetInstance();
    pool.Clear();
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    object->Retain();
    object->Autorelease();
    object->Autorelease();
    pool.Clear();
    EXPECT_EQ(1, destroyed);
}

TEST(Ref, AdoptSharedReleasesWithTheLastCopyOnAnyThread)
{
    int destroyed = 0;
    auto shared = Engine::AdoptShared(new Counted(&destroyed));
    auto copy = shared;
    shared.reset();
    EXPECT_EQ(0, destroyed);
    std::thread([c = std::move(copy)]() mutable { c.reset(); }).join();
    EXPECT_EQ(1, destroyed);
}

} // namespace
