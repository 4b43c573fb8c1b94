/*
 * Raises the robot's exception under a fixed source path with the caller's line and function, and
 * logs bad tile codes.
 */
#include "RobotDiagnostics.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"

namespace Pelanbo {

void ThrowNotImplemented(unsigned int line, const char* function)
{
    NODRIK_THROW_NOT_IMPLEMENTED(line, kRobotSourcePath, function);
}

void WarnKindOverflow(unsigned char code)
{
    Nodrik::Trace::WriteWarning("[%s] Overflow. card=0x%02x", "Normalize", static_cast<unsigned int>(code));
}

} // namespace Pelanbo
