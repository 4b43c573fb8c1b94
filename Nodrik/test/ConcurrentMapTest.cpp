#include "Nodrik/Concurrent/ConcurrentBasicMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

template <class Map>
class ConcurrentMapTest : public ::testing::Test {
};

typedef ::testing::Types<Nodrik::ConcurrentMap<int, std::string>, Nodrik::ConcurrentUnorderedMap<int, std::string>>
    MapTypes;
TYPED_TEST_SUITE(ConcurrentMapTest, MapTypes);

TYPED_TEST(ConcurrentMapTest, InsertKeepsAndInsertOrUpdateReplaces)
{
    TypeParam map;
    EXPECT_TRUE(map.Insert(1, "one"));
    EXPECT_FALSE(map.Insert(1, "uno"));
    std::string value;
    ASSERT_TRUE(map.Find(1, value));
    EXPECT_EQ("one", value);

    EXPECT_TRUE(map.InsertOrUpdate(2, "two"));
    EXPECT_FALSE(map.InsertOrUpdate(2, "dos"));
    ASSERT_TRUE(map.Find(2, value));
    EXPECT_EQ("dos", value);

    std::string untouched = "keep";
    EXPECT_FALSE(map.Find(3, untouched));
    EXPECT_EQ("keep", untouched);
    EXPECT_EQ(2u, map.Size());
    EXPECT_TRUE(map.Erase(1));
    EXPECT_FALSE(map.Erase(1));
    EXPECT_EQ(1u, map.Size());
}

TYPED_TEST(ConcurrentMapTest, SnapshotsAreSharedUntilAChangeAndOldOnesStayReadable)
{
    TypeParam map;
    map.Insert(1, "a");
    auto first = map.GetValuesSnapshot();
    auto second = map.GetValuesSnapshot();
    EXPECT_TRUE(first.SharesArrayWith(second));

    map.InsertOrUpdate(1, "b"); // only a replaced value still invalidates
    auto third = map.GetValuesSnapshot();
    EXPECT_FALSE(third.SharesArrayWith(first));
    ASSERT_EQ(1u, first.Size());
    EXPECT_EQ("a", first[0]);
    ASSERT_EQ(1u, third.Size());
    EXPECT_EQ("b", third[0]);

    auto pairs = map.GetPairsSnapshot();
    ASSERT_EQ(1u, pairs.Size());
    EXPECT_EQ(1, pairs[0].first);
    map.Clear();
    EXPECT_TRUE(map.GetValuesSnapshot().IsEmpty());
    EXPECT_TRUE(map.GetPairsSnapshot().IsEmpty());
    EXPECT_EQ("b", third[0]);
}

TEST(ConcurrentOrderedMapTest, ValuesSnapshotIsInKeyOrder)
{
    Nodrik::ConcurrentMap<int, int> map;
    for (int key : {5, 1, 4, 2, 3}) {
        map.Insert(key, key * 10);
    }
    std::vector<int> values;
    for (int value : map.GetValuesSnapshot()) {
        values.push_back(value);
    }
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50}), values);
}

TEST(ConcurrentOrderedMapTest, WritersAndSnapshotReadersRunTogether)
{
    Nodrik::ConcurrentMap<int, int> map;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                auto snapshot = map.GetValuesSnapshot();
                int previous = -1;
                for (int value : snapshot) {
                    EXPECT_LT(previous, value); // keys and values rise together
                    previous = value;
                }
                int found = 0;
                map.Find(7, found);
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&map, w] {
            for (int i = 0; i < 2000; ++i) {
                int key = (i * 2 + w) % 100;
                map.InsertOrUpdate(key, key);
                if (i % 7 == 0) {
                    map.Erase(key);
                }
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(map.Size(), map.GetValuesSnapshot().Size());
}

TEST(ConcurrentOrderedMapTest, OwnerMayWorkOnTheMapUnderItsLock)
{
    Nodrik::ConcurrentMap<int, int> map;
    map.Insert(1, 1);
    auto before = map.GetValuesSnapshot();
    {
        Nodrik::Mutex::scoped_lock lock(map.GetMutex());
        map.GetMapUnlocked().clear();
        map.ClearSnapshots();
        EXPECT_EQ(0u, map.Size()); // the lock is recursive
    }
    EXPECT_TRUE(map.GetValuesSnapshot().IsEmpty());
    EXPECT_EQ(1u, before.Size());
}

} // namespace
