#pragma once
// The robot's two ways of complaining: the "Not implemented" exception of a
// move it cannot mirror, and the overflow warning of a bad tile code.

namespace Pelanbo {

// Source path the robot's exceptions report; fixed so reports stay stable.
constexpr const char* kRobotSourcePath = "ClientOrvantix/src/AI/RobotAI";
constexpr unsigned int kSetPlayerActionLine = 698;
constexpr unsigned int kCountPlayerCheaLine = 982;

[[noreturn]] void ThrowNotImplemented(unsigned int line, const char* function);

// Warns "[Normalize] Overflow. card=0x.."; never throws.
void WarnKindOverflow(unsigned char code);

} // namespace Pelanbo
