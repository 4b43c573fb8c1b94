#include "UserClient/Transport/KeepAliveAccounting.h"

namespace QvLegacy {

void KeepAliveAccounting::Start(int64_t referenceMs)
{
    // A reconnect starts a new rhythm: echoes of the old connection must not count.
    m_referenceTime = referenceMs;
    m_lastEchoTime = referenceMs;
    m_echoCount = 0;
    m_drift = 0;
    m_lastEchoInterval = 0;
}

void KeepAliveAccounting::OnEcho(int64_t nowMs)
{
    ++m_echoCount;
    m_lastEchoInterval = nowMs - m_lastEchoTime;
    m_lastEchoTime = nowMs;
    m_drift = (nowMs - m_referenceTime) - m_echoCount * kEchoSpacingMs;
}

uint32_t KeepAliveAccounting::NetworkQuality(int64_t drift)
{
    const uint32_t d = static_cast<uint32_t>(static_cast<uint64_t>(drift) & 0xFFFFFFFFu);
    if (d <= 69) {
        return 0;
    }
    if (d <= 119) {
        return 1;
    }
    if (d <= 349) {
        return 2;
    }
    if (d < 700) {
        return 3;
    }
    return 4;
}

} // namespace QvLegacy
