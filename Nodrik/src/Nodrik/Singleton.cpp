#include "Nodrik/Singleton.h"

#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Nodrik {
namespace Detail {

struct LifetimeTrackerArray::Impl {
    boost::recursive_mutex mutex;
    std::vector<LifetimeTracker*> trackers; // largest longevity first
};

LifetimeTrackerArray::LifetimeTrackerArray() : m_impl(std::make_unique<Impl>()) {}

LifetimeTrackerArray::~LifetimeTrackerArray()
{
    // Every AtExit has run by now (they were registered after this object's
    // own destructor); anything left was added during exit and is dropped
    // without destroying, as its exit handler may still be pending.
}

LifetimeTrackerArray* LifetimeTrackerArray::Instance()
{
    static LifetimeTrackerArray array;
    return &array;
}

void LifetimeTrackerArray::Add(LifetimeTracker* tracker)
{
    {
        boost::recursive_mutex::scoped_lock lock(m_impl->mutex);
        auto position = std::upper_bound(m_impl->trackers.begin(), m_impl->trackers.end(), tracker,
                                         &LifetimeTracker::LongevityGreater);
        m_impl->trackers.insert(position, tracker);
    }
    std::atexit(&AtExit);
}

LifetimeTracker* LifetimeTrackerArray::PopLast()
{
    boost::recursive_mutex::scoped_lock lock(m_impl->mutex);
    if (m_impl->trackers.empty()) {
        return nullptr;
    }
    LifetimeTracker* tracker = m_impl->trackers.back();
    m_impl->trackers.pop_back();
    return tracker;
}

void AtExit()
{
    delete LifetimeTrackerArray::Instance()->PopLast();
}

} // namespace Detail
} // namespace Nodrik
