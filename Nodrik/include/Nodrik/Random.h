#pragma once

#include "Nodrik/Memory.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Types.h"

#include <boost/random/mersenne_twister.hpp>

#include <memory>

namespace Nodrik {

// The 32-bit Mersenne Twister (mt19937) behind every Random; each draw holds
// its mutex, so one generator may be shared between threads.
class RandomImpl {
public:
    explicit RandomImpl(Uint32 seed) : m_engine(seed) {}
    RandomImpl(const RandomImpl&) = delete;
    RandomImpl& operator=(const RandomImpl&) = delete;

    Uint32 Next()
    {
        Mutex::scoped_lock lock(m_mutex);
        return static_cast<Uint32>(m_engine());
    }
    Uint32 NextUint(Uint32 min, Uint32 max);
    float NextFloat();
    bool NextBool(float p);
    // [0, 1) as a double, for the distributions.
    double NextUnitDouble();

    Mutex& GetMutex() { return m_mutex; }

private:
    boost::random::mt19937 m_engine;
    Mutex m_mutex;
};

// A random number generator; copies share one generator:
//
//   Random random(12345);           // same seed, same sequence
//   random.NextUint(1, 6);          // both ends included
//   Random fresh;                   // seeded with AutoRandomSeed()
//
// GenRandomUint and GenRandomBool draw from the process-wide generator.
class Random {
public:
    Random();
    explicit Random(Uint32 seed);

    Uint32 Next() { return m_impl->Next(); }
    Uint32 NextUint(Uint32 min, Uint32 max) { return m_impl->NextUint(min, max); }
    // [0, 1).
    float NextFloat() { return m_impl->NextFloat(); }
    // p 0 is false without a draw; p 1 is always true.
    bool NextBool(float p) { return m_impl->NextBool(p); }

    // Differs between processes, threads and moments.
    static Uint32 AutoRandomSeed();

    const std::shared_ptr<RandomImpl>& GetImpl() const { return m_impl; }

private:
    std::shared_ptr<RandomImpl> m_impl;
};

Uint32 GenRandomUint(Uint32 min, Uint32 max);
bool GenRandomBool(float p);
inline Uint32 AutoRandomSeed()
{
    return Random::AutoRandomSeed();
}

namespace Detail {

// The generator and parameters of one distribution object, locked per draw.
template <class Parameters>
struct DistributionRecord {
    DistributionRecord(const std::shared_ptr<RandomImpl>& generator, const Parameters& parameters)
        : generator(generator), parameters(parameters)
    {
    }
    std::shared_ptr<RandomImpl> generator;
    Parameters parameters;
    Mutex mutex;
};

} // namespace Detail

// Uniform in [min, max], as Random::NextUint.
class UniformRandomUint {
public:
    UniformRandomUint(Uint32 min, Uint32 max);
    UniformRandomUint(const Random& random, Uint32 min, Uint32 max);
    Uint32 Next();

private:
    struct Parameters {
        Uint32 min;
        Uint32 max;
    };
    InterlockedSharedPtr<Detail::DistributionRecord<Parameters>> m_record;
};

// Uniform in [min, max).
class UniformRandomFloat {
public:
    UniformRandomFloat(float min, float max);
    UniformRandomFloat(const Random& random, float min, float max);
    float Next();

private:
    struct Parameters {
        float min;
        float max;
    };
    InterlockedSharedPtr<Detail::DistributionRecord<Parameters>> m_record;
};

// Normal around the middle of [min, max + 1] with a sixth of that width as
// sigma, redrawn until inside, truncated toward zero.
class NormalRandomInt {
public:
    NormalRandomInt(Sint32 min, Sint32 max);
    NormalRandomInt(const Random& random, Sint32 min, Sint32 max);
    Sint32 Next();

    struct Parameters {
        double low;
        double high;
        double mean;
        double sigma;
        // Box-Muller gives two values per pair of draws; the second is kept.
        bool cached;
        double radius;
        double angle;
    };

private:
    InterlockedSharedPtr<Detail::DistributionRecord<Parameters>> m_record;
};

// Exponential with the given mean, capped at max.
class ExponentialRandomUint {
public:
    ExponentialRandomUint(Uint32 mean, Uint32 max);
    ExponentialRandomUint(const Random& random, Uint32 mean, Uint32 max);
    Uint32 Next();

private:
    struct Parameters {
        double mean;
        double max;
    };
    InterlockedSharedPtr<Detail::DistributionRecord<Parameters>> m_record;
};

} // namespace Nodrik
