#pragma once

#include <functional>
#include <string>

namespace Engine {

// The device's system log (tag and text per line). Headless the lines go to
// standard error, or to the sink that the host or a test installs. Any
// thread may write.
//
//   PlatformLog::Write(PlatformLog::Priority::Debug, "main", "started");
class PlatformLog {
public:
    enum class Priority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };
    using Sink = std::function<void(Priority priority, const std::string& tag, const std::string& text)>;

    static void Write(Priority priority, const std::string& tag, const std::string& text);
    // An empty sink restores the standard-error output.
    static void SetSink(Sink sink);

    PlatformLog() = delete;
};

} // namespace Engine
