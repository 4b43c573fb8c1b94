#pragma once

namespace Engine {
namespace Detail {

// Lets the next thread to register or call the engine's Lua interface take it
// up; the engine's reset hands it over with the rest of the engine.
void DetachEngineLuaFromThread() noexcept;

} // namespace Detail
} // namespace Engine
