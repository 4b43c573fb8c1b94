#include "Nodrik/Random.h"

#include "Nodrik/Singleton.h"
#include "Nodrik/TickClock.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace Nodrik {

namespace {

const double kTwoPi = 6.283185307179586476925286766559;
const float kFloatUnit = 1.0f / 4294967296.0f;
const double kDoubleUnit = 1.0 / 4294967296.0;

Uint64 HashCombine(Uint64 h, Uint64 v)
{
    return h ^ (v + 2654435769u + (h << 6) + (h >> 2));
}

} // namespace

// The process-wide generator, seeded from the time when first used.
class RandomManager : public Singleton<RandomManager, 2147483648u> {
public:
    RandomImpl& GetGenerator() { return m_generator; }

    static Uint32 GenRandomUint(Uint32 min, Uint32 max) { return Generator().NextUint(min, max); }
    static bool GenRandomBool(float p) { return Generator().NextBool(p); }

private:
    friend class Singleton<RandomManager, 2147483648u>;
    RandomManager() : m_generator(static_cast<Uint32>(std::time(nullptr))) {}

    static RandomImpl& Generator()
    {
        RandomManager* manager = GetInstance();
        if (manager) {
            return manager->m_generator;
        }
        // Draws made late in exit, after the manager is gone.
        static RandomImpl lateGenerator(static_cast<Uint32>(std::time(nullptr)));
        return lateGenerator;
    }

    RandomImpl m_generator;
};

// Boost's uniform integer method: equal-sized buckets, draws beyond the last
// whole bucket are thrown away.
Uint32 RandomImpl::NextUint(Uint32 min, Uint32 max)
{
    const Uint32 range = max - min;
    if (range == 0) {
        return min;
    }
    Mutex::scoped_lock lock(m_mutex);
    if (range == 0xFFFFFFFFu) {
        return min + static_cast<Uint32>(m_engine());
    }
    Uint32 bucket = 0xFFFFFFFFu / (range + 1);
    if (0xFFFFFFFFu % (range + 1) == range) {
        ++bucket;
    }
    for (;;) {
        const Uint32 r = static_cast<Uint32>(m_engine()) / bucket;
        if (r <= range) {
            return min + r;
        }
    }
}

float RandomImpl::NextFloat()
{
    Mutex::scoped_lock lock(m_mutex);
    for (;;) {
        // Rounding to single precision can reach 1.0.
        const float f = static_cast<float>(static_cast<Uint32>(m_engine())) * kFloatUnit;
        if (f < 1.0f) {
            return f;
        }
    }
}

bool RandomImpl::NextBool(float p)
{
    if (p == 0.0f) {
        return false;
    }
    Mutex::scoped_lock lock(m_mutex);
    return static_cast<float>(static_cast<Uint32>(m_engine())) <= p * 4294967295.0f;
}

double RandomImpl::NextUnitDouble()
{
    Mutex::scoped_lock lock(m_mutex);
    for (;;) {
        const double u = static_cast<double>(static_cast<Uint32>(m_engine())) * kDoubleUnit;
        if (u < 1.0) {
            return u;
        }
    }
}

Random::Random() : m_impl(std::make_shared<RandomImpl>(AutoRandomSeed())) {}

Random::Random(Uint32 seed) : m_impl(std::make_shared<RandomImpl>(seed)) {}

Uint32 Random::AutoRandomSeed()
{
    Uint64 h = RandomManager::GenRandomUint(0, 0xFFFFFFFFu);
    h = HashCombine(h, static_cast<Uint32>(::getpid()));
    h = HashCombine(h,
                    static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(::pthread_self()))));
    h = HashCombine(h, static_cast<Uint32>(std::time(nullptr)));
    h = HashCombine(h, TickClock::Now());
    return static_cast<Uint32>(h);
}

Uint32 GenRandomUint(Uint32 min, Uint32 max)
{
    return RandomManager::GenRandomUint(min, max);
}

bool GenRandomBool(float p)
{
    return RandomManager::GenRandomBool(p);
}

// ---------------------------------------------------------------------------
// Distributions

namespace {

template <class Parameters>
std::shared_ptr<Detail::DistributionRecord<Parameters>> MakeRecord(const Random& random, const Parameters& parameters)
{
    return std::make_shared<Detail::DistributionRecord<Parameters>>(random.GetImpl(), parameters);
}

} // namespace

UniformRandomUint::UniformRandomUint(Uint32 min, Uint32 max) : UniformRandomUint(Random(), min, max) {}

UniformRandomUint::UniformRandomUint(const Random& random, Uint32 min, Uint32 max)
    : m_record(MakeRecord(random, Parameters{min, max}))
{
}

Uint32 UniformRandomUint::Next()
{
    const auto record = m_record.Get();
    Mutex::scoped_lock lock(record->mutex);
    return record->generator->NextUint(record->parameters.min, record->parameters.max);
}

UniformRandomFloat::UniformRandomFloat(float min, float max) : UniformRandomFloat(Random(), min, max) {}

UniformRandomFloat::UniformRandomFloat(const Random& random, float min, float max)
    : m_record(MakeRecord(random, Parameters{min, max}))
{
}

float UniformRandomFloat::Next()
{
    const auto record = m_record.Get();
    Mutex::scoped_lock lock(record->mutex);
    const Parameters& p = record->parameters;
    RandomImpl& generator = *record->generator;
    Mutex::scoped_lock generatorLock(generator.GetMutex());
    for (;;) {
        const float x = static_cast<float>(generator.Next()) * kFloatUnit * (p.max - p.min) + p.min;
        if (x < p.max) {
            return x;
        }
    }
}

NormalRandomInt::NormalRandomInt(Sint32 min, Sint32 max) : NormalRandomInt(Random(), min, max) {}

NormalRandomInt::NormalRandomInt(const Random& random, Sint32 min, Sint32 max)
    : m_record(MakeRecord(random, Parameters{static_cast<double>(min), static_cast<double>(max) + 1.0,
                                             (static_cast<double>(min) + static_cast<double>(max) + 1.0) / 2.0,
                                             (static_cast<double>(max) + 1.0 - static_cast<double>(min)) / 6.0, false,
                                             0.0, 0.0}))
{
}

Sint32 NormalRandomInt::Next()
{
    const auto record = m_record.Get();
    Mutex::scoped_lock lock(record->mutex);
    Parameters& p = record->parameters;
    RandomImpl& generator = *record->generator;
    for (;;) {
        double value = 0.0;
        if (!p.cached) {
            const double u1 = generator.NextUnitDouble();
            const double u2 = generator.NextUnitDouble();
            p.radius = std::sqrt(-2.0 * std::log(1.0 - u2));
            p.angle = kTwoPi * u1;
            p.cached = true;
            value = p.mean + p.sigma * p.radius * std::cos(p.angle);
        } else {
            p.cached = false;
            value = p.mean + p.sigma * p.radius * std::sin(p.angle);
        }
        if (value >= p.low && value <= p.high) {
            return static_cast<Sint32>(value);
        }
    }
}

ExponentialRandomUint::ExponentialRandomUint(Uint32 mean, Uint32 max) : ExponentialRandomUint(Random(), mean, max) {}

ExponentialRandomUint::ExponentialRandomUint(const Random& random, Uint32 mean, Uint32 max)
    : m_record(MakeRecord(random, Parameters{static_cast<double>(mean), static_cast<double>(max)}))
{
}

Uint32 ExponentialRandomUint::Next()
{
    const auto record = m_record.Get();
    Mutex::scoped_lock lock(record->mutex);
    const Parameters& p = record->parameters;
    const double u = record->generator->NextUnitDouble();
    double x = -p.mean * std::log(1.0 - u);
    if (x > p.max) {
        x = p.max;
    }
    return static_cast<Uint32>(x);
}

} // namespace Nodrik
