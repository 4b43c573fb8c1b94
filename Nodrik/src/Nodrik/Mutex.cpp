#include "Nodrik/Mutex.h"

#include <sched.h>
#include <time.h>

namespace Nodrik {

void SpinMutex::lock()
{
    for (unsigned int k = 0; !try_lock(); ++k) {
        if (k < 4) {
            continue;
        }
        if (k < 32 || (k & 1) != 0) {
            sched_yield();
        } else {
            // Past 32 tries the holder is likely descheduled; let it run.
            timespec pause = {0, 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

} // namespace Nodrik
