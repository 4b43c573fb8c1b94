#pragma once

#include "Nodrik/ThreadManager.h"

#include <string>

namespace TestSupport {

// Whether a running thread started by Nodrik::Thread carries this name
// ("Proactor %s pooled %u", the shared service's thread, ...).
inline bool HasThreadNamed(const std::string& name)
{
    for (const Nodrik::ThreadStatus& status : Nodrik::ThreadManaging::GetThreadsStatus()) {
        if (status.Name() == name) {
            return true;
        }
    }
    return false;
}

} // namespace TestSupport
