#include "Tovera/utils/EventTracker.h"

#include <mutex>

namespace Tovera {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

EventTracker::Sink& CurrentSink()
{
    static EventTracker::Sink sink;
    return sink;
}

} // namespace

void EventTracker::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

void EventTracker::Send(const std::string& category, const std::string& action, const std::string& label, int value)
{
    Sink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = CurrentSink();
    }
    if (sink) sink(category, action, label, value);
}

} // namespace Tovera
