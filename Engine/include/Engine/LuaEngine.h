#pragma once

#include <memory>
#include <optional>
#include <string>

#include <lua.hpp>

#include "Engine/ScriptCipher.h"

namespace Engine {

// The engine's Lua engine: one LuaJIT state with the standard libraries, script
// files found through the file utilities' search paths, encrypted scripts, and a
// `require` that finds modules the same way.
//
//   LuaEngine& lua = *LuaEngine::GetInstance();
//   lua.SetXXTEAKeyAndSign(GetBuildScriptKey(), GetBuildScriptSign());
//   lua.AddLuaJsonPreload();                        // require "cjson"
//   lua.ExecuteScriptFile("ToveraLua/main.lua");
//
// A script path is tried in three forms: the compiled form ".luac", then ".dat",
// then the plain ".lua" (for a path that ends in one of the three; any other path is
// tried as given). A relative form is looked up through the search paths, an
// absolute one directly. A file that begins with the sign is decrypted first (the
// sign alone is an empty script). A compiled chunk runs only when it came that way,
// under the key, and its header suits this LuaJIT (CheckCompiledChunk); plain
// bytecode is refused, because LuaJIT does not verify bytecode.
//
// Main thread only: Lua runs there and nowhere else. Errors of scripts are traced as
// warnings; the key never appears in a trace.
class LuaEngine {
public:
    // The process-wide engine, created on first use; DestroyInstance() closes its
    // state (the engine's script engine is unset).
    static LuaEngine* GetInstance();
    static bool HasInstance();
    static void DestroyInstance();

    LuaEngine();
    ~LuaEngine();
    LuaEngine(const LuaEngine&) = delete;
    LuaEngine& operator=(const LuaEngine&) = delete;

    lua_State* GetLuaState() const { return m_state; }

    // Scripts that begin with sign are decrypted with key. An empty sign turns
    // decryption off.
    void SetXXTEAKeyAndSign(const std::string& key, const std::string& sign);

    // Runs the script file; 0 on success, else 1 (not found, unreadable, refused, a
    // syntax or run-time error). The message of the last failure is kept.
    int ExecuteScriptFile(const std::string& path);
    // Runs code given as text (plain source only).
    int ExecuteString(const std::string& code, const std::string& chunkName = "=string");
    const std::string& GetLastError() const { return m_lastError; }

    // The file that a script path resolves to (full path), empty when none exists.
    std::string FindScriptFile(const std::string& path) const;
    // Loads the chunk of a script file onto the stack as a function; on failure
    // pushes nothing and answers the message.
    std::optional<std::string> LoadScriptFile(const std::string& path);

    // Empties the Lua stack.
    void CleanStack();

    // package.preload[name] = opener, so `require(name)` opens it on first use.
    void AddPreload(const std::string& name, lua_CFunction opener);
    // The Lua JSON library under the module name "cjson".
    void AddLuaJsonPreload();

    // Closes the state; the engine is unusable afterwards. The destructor does it too.
    void Close();

private:
    // Runs the function on top of the stack in protected mode, recording a failure.
    int CallChunk(const std::string& what);
    void Fail(const std::string& what, const std::string& message);
    void InstallRequireLoader();
    static int RequireLoader(lua_State* L);

    lua_State* m_state = nullptr;
    std::unique_ptr<ScriptCipher> m_cipher;
    std::string m_lastError;
};

} // namespace Engine
