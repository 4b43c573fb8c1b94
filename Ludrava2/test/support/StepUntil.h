#pragma once
// Steps a connection until a condition holds, the way its owner would (a short sleep
// between steps). The limit is generous on purpose: sanitizer builds are slow, and the
// tests check outcomes, never durations.
//
//   ASSERT_TRUE(StepUntil(connection, [&] { return connection.GetState() == S_READY; }));

#include "TestSupport/StepUntil.h"
#include "UserClient/Transport/Transmitter.h"

using TestSupport::kStepLimitMs;

inline bool StepUntil(QvLegacy::Transmitter& connection, const std::function<bool()>& condition,
                      int limitMs = kStepLimitMs)
{
    return TestSupport::StepUntil([&] { connection.MainProcess(); }, condition, limitMs);
}

// Steps for a while regardless, for checks that something does NOT happen.
inline void StepFor(QvLegacy::Transmitter& connection, int ms)
{
    TestSupport::StepFor([&] { connection.MainProcess(); }, ms);
}
