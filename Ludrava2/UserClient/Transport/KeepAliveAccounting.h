#pragma once
// Keeps count of keep-alive echoes against the time of the login, so the connection can
// report how far the echoes drift behind their expected 5-second rhythm.
//
//   accounting.Start(loginMs);
//   accounting.OnEcho(nowMs);             // for every echo (packet type 2)
//   uint32_t quality = accounting.GetNetworkQuality();   // 0 best .. 4 worst

#include <cstdint>

namespace QvLegacy {

class KeepAliveAccounting {
public:
    static constexpr int64_t kEchoSpacingMs = 5000;

    void Start(int64_t referenceMs);
    void OnEcho(int64_t nowMs);

    int64_t GetDrift() const { return m_drift; }
    int64_t GetEchoCount() const { return m_echoCount; }
    int64_t GetLastEchoInterval() const { return m_lastEchoInterval; }
    uint32_t GetNetworkQuality() const { return NetworkQuality(m_drift); }

    // The drift compares as its low 32 bits unsigned, so an early (negative) drift counts as
    // very large: at most 69 -> 0, 119 -> 1, 349 -> 2, below 700 -> 3, else 4.
    static uint32_t NetworkQuality(int64_t drift);

private:
    int64_t m_lastEchoInterval = 0;
    int64_t m_lastEchoTime = 0;
    int64_t m_referenceTime = 0;
    int64_t m_echoCount = 0;
    int64_t m_drift = 0;
};

} // namespace QvLegacy
