#pragma once
// Debug names of tiles ("三筒, "), used only to build debug texts.

#include <string>

namespace Pelanbo {

// One tile's name followed by ", "; "空, " for an empty slot.
std::string MJNumToStr(unsigned char code);
std::string PrintOneCard(unsigned char code);
// The names of 14 hand slots, joined.
std::string PrintCard(const unsigned char* slots);

} // namespace Pelanbo
