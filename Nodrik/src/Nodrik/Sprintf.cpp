/*
 * Turns a formatting error into a std::runtime_error whose message also carries the format string.
 */
#include "Nodrik/Sprintf.h"

namespace Nodrik {
namespace Detail {

void ThrowSprintfError(const std::exception& error, const std::string& format)
{
    throw std::runtime_error(std::string(error.what()) + " format=" + format + "\n");
}

} // namespace Detail
} // namespace Nodrik
