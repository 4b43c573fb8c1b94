#include "Tovera/core/TraceReport.h"

#include "Nodrik/Trace.h"

namespace Tovera {

namespace {

void Report(const char* header, const char* operation, const std::string& text, const TraceDetails& details)
{
    Nodrik::Mutex::scoped_lock lock(*Nodrik::Trace::GetMutex());
    Nodrik::Trace::WriteWarning(header, operation, text.c_str());
    for (const auto& detail : details) {
        // Details go at the information level, as every report of the system does.
        Nodrik::Trace::WriteInfo("  %s: %s", detail.first.c_str(), detail.second.c_str());
    }
}

} // namespace

void TraceFail(const char* operation, const std::string& text, const TraceDetails& details)
{
    Report("FAIL: %s - %s", operation, text, details);
}

void TraceWarning(const char* operation, const std::string& text, const TraceDetails& details)
{
    Report("WARNING: %s - %s", operation, text, details);
}

} // namespace Tovera
