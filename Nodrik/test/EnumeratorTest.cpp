#include "Nodrik/Enumerator.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

template <class Enumerator>
std::vector<int> Collect(Enumerator& e)
{
    std::vector<int> out;
    for (e.Reset(); e.MoveNext();) {
        out.push_back(e.Current());
    }
    return out;
}

TEST(EnumeratorTest, EmptyContainerIsEmptyAndDoesNotMove)
{
    std::vector<int> empty;
    Nodrik::IteratorEnumerator<std::vector<int>::const_iterator, int> e(empty.begin(), empty.end());
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_FALSE(e.MoveNext());
    EXPECT_TRUE(Nodrik::ConstEnumerator<int>::FromContainer(std::list<int>()).IsEmpty());
}

TEST(EnumeratorTest, MovesOnceBeforeTheFirstElementAndResetStartsOver)
{
    std::vector<int> values = {1, 2, 3};
    Nodrik::IteratorEnumerator<std::vector<int>::const_iterator, int> e(values.begin(), values.end());
    EXPECT_FALSE(e.IsAtBegin());
    ASSERT_TRUE(e.MoveNext());
    EXPECT_TRUE(e.IsAtBegin());
    EXPECT_EQ(1, e.Current());
    ASSERT_TRUE(e.MoveNext());
    EXPECT_FALSE(e.IsAtBegin());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Collect(e));
    EXPECT_FALSE(e.MoveNext());
}

TEST(EnumeratorTest, ContainerEnumeratorOwnsItsCopy)
{
    std::vector<int> values = {4, 5};
    Nodrik::ConstEnumerator<int> e = Nodrik::ConstEnumerator<int>::FromContainer(values);
    values.clear();
    EXPECT_EQ((std::vector<int>{4, 5}), Collect(e));

    Nodrik::ContainerEnumerator<std::vector<int>> original(std::vector<int>{7, 8});
    original.MoveNext();
    auto clone = original.Clone(); // an independent copy at the start
    EXPECT_TRUE(clone->MoveNext());
    EXPECT_EQ(7, clone->Current());
}

TEST(EnumeratorTest, ClonedHandlesShareOnePosition)
{
    Nodrik::ConstEnumerator<int> e = Nodrik::ConstEnumerator<int>::FromContainer(std::vector<int>{1, 2});
    Nodrik::ConstEnumerator<int> shared = e.Clone();
    ASSERT_TRUE(e.MoveNext());
    ASSERT_TRUE(shared.MoveNext());
    EXPECT_EQ(2, e.Current());
}

TEST(EnumeratorTest, MutableEnumeratorWritesThrough)
{
    std::vector<int> values = {1, 2};
    Nodrik::IteratorEnumerator<std::vector<int>::iterator, int, false> e(values.begin(), values.end());
    while (e.MoveNext()) {
        e.Current() *= 10;
    }
    EXPECT_EQ((std::vector<int>{10, 20}), values);
}

} // namespace
