#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// LuaJIT loads bytecode without verifying it, so a crafted chunk can corrupt
// memory. The engine runs a compiled chunk only when it came encrypted under
// the build's key, and only after this header check:
//
//   if (IsCompiledChunk(chunk))
//       if (std::optional<std::string> problem = CheckCompiledChunk(chunk)) refuse(*problem);
//
// The check reads the header (mark, dump version, flags, chunk name) of the
// dump format of the LuaJIT we link; the loader checks the rest of the header.
bool IsCompiledChunk(std::string_view chunk);
// No value for a header this engine can load; else what is wrong with it.
std::optional<std::string> CheckCompiledChunk(std::string_view chunk);

} // namespace Engine
