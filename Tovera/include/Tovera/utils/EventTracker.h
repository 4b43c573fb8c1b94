#pragma once

#include <functional>
#include <string>

namespace Tovera {

// Where content delivery sends its analytics events (category, action,
// label, value), the form the Java side's event tracker takes:
//
//   EventTracker::SetSink([](auto& category, auto& action, auto& label, int value) { ... });
//   EventTracker::Send("UNZIP_FAIL", path, message, 0);
//
// The sink is the Java side's analytics bridge unless another is set; with
// none (a null sink), events are dropped (never traced: labels may hold
// addresses). Any thread.
class EventTracker {
public:
    using Sink = std::function<void(const std::string& category, const std::string& action, const std::string& label,
                                    int value)>;

    static void SetSink(Sink sink);
    static void Send(const std::string& category, const std::string& action, const std::string& label, int value);
};

} // namespace Tovera
