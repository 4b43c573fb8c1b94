// Feeds a base server's command to a session: the first byte is the command type, the
// rest its payload. Malformed payloads may throw (a short read, an impossible date; the
// base connection then closes); nothing else may go wrong.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "UserClient/UserClientImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 0xFFFF) return 0;
    // Not started: works handed to the worker wait in its queue and go with the session.
    Qv2::UserClient session(nullptr, false);
    try {
        session.OnCommand(data[0], data + 1, static_cast<uint16_t>(size - 1));
    } catch (const std::exception&) {
        // A short payload or an impossible date: the base connection closes on these.
    }
    Qv2::DailyRefillResult refill;
    session.TakeDailyRefillResult(refill);
    (void)session.GetUserProfile();
    (void)session.GetUserCurrenciesCredit();
    return 0;
}
