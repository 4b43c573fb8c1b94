#include "Nodrik/Random.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using Nodrik::Random;
using Nodrik::Uint32;

TEST(RandomTest, SeedingIsTheStandardMersenneTwister)
{
    Random random(5489);
    Uint32 value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = random.Next();
    }
    EXPECT_EQ(4123659995u, value);
}

TEST(RandomTest, EqualSeedsGiveEqualSequences)
{
    Random a(12345);
    Random b(12345);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(a.Next(), b.Next());
        ASSERT_EQ(a.NextUint(3, 1000), b.NextUint(3, 1000));
        ASSERT_EQ(a.NextFloat(), b.NextFloat());
    }
}

TEST(RandomTest, CopiesShareOneGenerator)
{
    Random original(7);
    Random copy = original;
    Random twin(7);
    EXPECT_EQ(twin.Next(), copy.Next());
    EXPECT_EQ(twin.Next(), original.Next());
}

// The bucket method of Boost's uniform integers, also for the edge ranges.
TEST(RandomTest, NextUintMatchesTheBucketMethod)
{
    const struct {
        Uint32 min, max;
    } ranges[] = {{0, 1}, {1, 6}, {10, 1000000}, {0, 0x7FFFFFFFu}, {0, 0x80000000u}, {5, 0xFFFFFFFEu}};
    for (const auto& range : ranges) {
        Random random(99);
        boost::random::mt19937 reference(99);
        boost::random::uniform_int_distribution<Uint32> distribution(range.min, range.max);
        for (int i = 0; i < 500; ++i) {
            ASSERT_EQ(distribution(reference), random.NextUint(range.min, range.max)) << range.min << ".." << range.max;
        }
    }
}

TEST(RandomTest, DegenerateAndFullRangesDrawAtMostOnce)
{
    Random random(42);
    Random twin(42);
    EXPECT_EQ(7u, random.NextUint(7, 7));                    // no draw
    EXPECT_EQ(twin.Next(), random.NextUint(0, 0xFFFFFFFFu)); // the raw output
    EXPECT_FALSE(random.NextBool(0.0f));                     // no draw
    EXPECT_EQ(twin.Next(), random.Next());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(random.NextBool(1.0f));
    }
}

TEST(RandomTest, FloatsStayBelowOne)
{
    Random random(3);
    boost::random::mt19937 reference(3);
    for (int i = 0; i < 1000; ++i) {
        const float f = random.NextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        const float expected = static_cast<float>(static_cast<Uint32>(reference())) * (1.0f / 4294967296.0f);
        if (expected < 1.0f) {
            ASSERT_EQ(expected, f);
        } else {
            reference(); // the redraw
        }
    }
}

TEST(RandomTest, ProcessWideGeneratorAndSeeds)
{
    for (int i = 0; i < 200; ++i) {
        const Uint32 value = Nodrik::GenRandomUint(10, 20);
        ASSERT_GE(value, 10u);
        ASSERT_LE(value, 20u);
        ASSERT_FALSE(Nodrik::GenRandomBool(0.0f));
        ASSERT_TRUE(Nodrik::GenRandomBool(1.0f));
    }
    // Each seed folds in a fresh draw of the process-wide generator.
    EXPECT_NE(Random::AutoRandomSeed(), Random::AutoRandomSeed());
    Random a;
    Random b;
    EXPECT_NE(a.Next(), b.Next());
}

TEST(RandomTest, SharedGeneratorIsSafeAcrossThreads)
{
    Random shared(1);
    std::vector<std::thread> threads;
    std::vector<Uint32> sums(4, 0);
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &sums, t] {
            for (int i = 0; i < 2000; ++i) {
                sums[t] += shared.NextUint(0, 9);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 8000 draws in total, each taken once: the generator is where a serial
    // run of 8000 draws would leave it.
    Random serial(1);
    for (int i = 0; i < 8000; ++i) {
        serial.NextUint(0, 9);
    }
    EXPECT_EQ(serial.Next(), shared.Next());
}

double UnitDouble(boost::random::mt19937& engine)
{
    return static_cast<double>(static_cast<Uint32>(engine())) / 4294967296.0;
}

TEST(RandomDistributionTest, UniformObjectsShareTheGivenGenerator)
{
    Random random(11);
    Random twin(11);
    Nodrik::UniformRandomUint dice(random, 1, 6);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(twin.NextUint(1, 6), dice.Next());
    }
    Nodrik::UniformRandomFloat floats(random, -2.0f, 2.0f);
    for (int i = 0; i < 1000; ++i) {
        const float x = floats.Next();
        ASSERT_GE(x, -2.0f);
        ASSERT_LT(x, 2.0f);
    }
    Nodrik::UniformRandomUint unseeded(5, 9);
    const Uint32 value = unseeded.Next();
    EXPECT_GE(value, 5u);
    EXPECT_LE(value, 9u);
}

// Box-Muller with the cached second value, redrawn outside [min, max + 1].
TEST(RandomDistributionTest, NormalFollowsBoxMullerWithItsCachedPair)
{
    const int min = -10;
    const int max = 29;
    Random random(2024);
    Nodrik::NormalRandomInt normal(random, min, max);
    boost::random::mt19937 reference(2024);
    const double low = min;
    const double high = max + 1.0;
    const double mean = (low + high) / 2;
    const double sigma = (high - low) / 6;
    bool cached = false;
    double radius = 0;
    double angle = 0;
    double total = 0;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        double value = 0;
        do {
            if (!cached) {
                const double u1 = UnitDouble(reference);
                const double u2 = UnitDouble(reference);
                radius = std::sqrt(-2.0 * std::log(1.0 - u2));
                angle = 2.0 * 3.14159265358979323846 * u1;
                cached = true;
                value = mean + sigma * radius * std::cos(angle);
            } else {
                cached = false;
                value = mean + sigma * radius * std::sin(angle);
            }
        } while (value < low || value > high);
        const int drawn = normal.Next();
        ASSERT_EQ(static_cast<int>(value), drawn) << i;
        ASSERT_GE(drawn, min);
        ASSERT_LE(drawn, max + 1);
        total += drawn;
    }
    EXPECT_NEAR(mean, total / count + 0.5, 0.5); // truncation moves the mean by about half a step
}

TEST(RandomDistributionTest, ExponentialIsInverseTransformCappedAtMax)
{
    Random random(77);
    Nodrik::ExponentialRandomUint exponential(random, 100, 300);
    boost::random::mt19937 reference(77);
    int capped = 0;
    for (int i = 0; i < 3000; ++i) {
        double x = -100.0 * std::log(1.0 - UnitDouble(reference));
        if (x > 300.0) {
            x = 300.0;
            ++capped;
        }
        ASSERT_EQ(static_cast<Uint32>(x), exponential.Next()) << i;
    }
    EXPECT_GT(capped, 0); // about 5% of draws lie above three means
}

} // namespace
