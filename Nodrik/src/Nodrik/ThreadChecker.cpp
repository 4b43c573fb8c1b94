#include "Nodrik/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>

namespace Nodrik {
namespace Detail {

void ThreadCheckFailed(const char* function) noexcept
{
    // Straight to standard error: the trace may be off, and the process ends here.
    std::fprintf(stderr, "FAIL: %s - Called off its thread\n", function ? function : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace Detail
} // namespace Nodrik
