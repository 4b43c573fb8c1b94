#include "Tovera/utils/EventTracker.h"

#include <mutex>

#include "Tovera/cross/GoogleAnalyticsCross.h"

namespace Tovera {
namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The app's analytics on the Java side, unless a test put its own sink.
EventTracker::Sink& CurrentSink()
{
    static EventTracker::Sink sink = &GoogleAnalyticsCross::SendEventTracker;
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
