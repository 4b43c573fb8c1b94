#pragma once

#include "Nodrik/ThreadStatus.h"
#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {

// Operations on the calling thread. The status functions act on threads
// started by Thread and do nothing elsewhere (GetStatusText() gives "").
namespace ThisThread {

void Yield();
// The low 32 bits of the POSIX thread handle.
Uint32 GetCurrentThreadId();
Uint32 GetCurrentProcessId();
// At least 1.
Uint32 GetHardwareConcurrency();
// Interruptible; 0 only yields.
void Sleep(Uint32 ms);

std::string GetStatusText();
void SetStatusText(const std::string& text);
void BeginBusyRegion(const std::string& name);
void EndBusyRegion(const std::string& name);
// The same with a TickClock::Now() reading the caller has just taken.
void BeginBusyRegion(const std::string& name, Uint64 now);
void EndBusyRegion(const std::string& name, Uint64 now);

// The calling thread's status; false on a thread not started by Thread.
bool GetStatus(ThreadStatus& status);

namespace Detail {
// Set by a starting Thread on its own thread.
void SetStatus(const ThreadStatus* status);
} // namespace Detail

} // namespace ThisThread

} // namespace Nodrik
