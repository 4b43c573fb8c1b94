#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Tovera {

typedef std::vector<std::pair<std::string, std::string>> TraceDetails;

// The framework's diagnostics: a header line "FAIL: %s - %s" or
// "WARNING: %s - %s" (operation, text) and detail lines "  name: value",
// written together under the trace mutex. Never pass a secret as a value.
void TraceFail(const char* operation, const std::string& text, const TraceDetails& details = TraceDetails());
void TraceWarning(const char* operation, const std::string& text, const TraceDetails& details = TraceDetails());

} // namespace Tovera
