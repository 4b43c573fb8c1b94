#include "Engine/PlatformLog.h"

#include <cstdio>
#include <mutex>

namespace Engine {

namespace {

std::mutex g_mutex;
PlatformLog::Sink g_sink;

char PriorityLetter(PlatformLog::Priority priority)
{
    switch (priority) {
    case PlatformLog::Priority::Verbose:
        return 'V';
    case PlatformLog::Priority::Debug:
        return 'D';
    case PlatformLog::Priority::Info:
        return 'I';
    case PlatformLog::Priority::Warn:
        return 'W';
    case PlatformLog::Priority::Error:
        return 'E';
    }
    return '?';
}

} // namespace

void PlatformLog::Write(Priority priority, const std::string& tag, const std::string& text)
{
    // The sink is called under the lock so that lines never interleave and a
    // sink being replaced is never called after SetSink returns.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) {
        g_sink(priority, tag, text);
        return;
    }
    std::fprintf(stderr, "%c/%s: %s\n", PriorityLetter(priority), tag.c_str(), text.c_str());
}

void PlatformLog::SetSink(Sink sink)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace Engine
