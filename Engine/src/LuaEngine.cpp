#include "Engine/LuaEngine.h"

#include <algorithm>
#include <exception>
#include <vector>

extern "C" {
#include <lua-cjson.h>
}

#include "Engine/CompiledChunk.h"
#include "Engine/FileUtils.h"
#include "Nodrik/Trace.h"

namespace Engine {
namespace {

const char* const kClosed = "the Lua state is closed";

std::unique_ptr<LuaEngine>& Instance()
{
    static std::unique_ptr<LuaEngine> instance;
    return instance;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The forms of a script path in the order they are tried: the build's outputs
// (".luac", ".dat") before the plain source.
std::vector<std::string> ScriptForms(const std::string& path)
{
    for (const char* extension : {".luac", ".dat", ".lua"}) {
        if (EndsWith(path, extension)) {
            std::string base = path.substr(0, path.size() - std::char_traits<char>::length(extension));
            return {base + ".luac", base + ".dat", base + ".lua"};
        }
    }
    return {path};
}

std::string PopMessage(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message = text ? std::string(text, length) : std::string("missing error");
    lua_pop(L, 1);
    return message;
}

} // namespace

LuaEngine* LuaEngine::GetInstance()
{
    std::unique_ptr<LuaEngine>& instance = Instance();
    if (!instance) instance = std::make_unique<LuaEngine>();
    return instance.get();
}

bool LuaEngine::HasInstance()
{
    return Instance() != nullptr;
}

void LuaEngine::DestroyInstance()
{
    Instance().reset();
}

LuaEngine::LuaEngine() : m_state(luaL_newstate())
{
    if (!m_state) throw std::bad_alloc();
    luaL_openlibs(m_state);
    InstallRequireLoader();
}

LuaEngine::~LuaEngine()
{
    Close();
}

void LuaEngine::Close()
{
    if (m_state) lua_close(m_state);
    m_state = nullptr;
    m_threadChecker.Detach();
}

void LuaEngine::SetXXTEAKeyAndSign(const std::string& key, const std::string& sign)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (sign.empty()) {
        m_cipher.reset();
    } else {
        m_cipher = std::make_unique<ScriptCipher>(key, sign);
    }
}

std::string LuaEngine::FindScriptFile(const std::string& path) const
{
    FileUtils& files = FileUtils::GetInstance();
    for (const std::string& form : ScriptForms(path)) {
        std::string full = files.FullPathForFilename(form);
        if (!full.empty() && files.IsFileExist(full)) return full;
    }
    return std::string();
}

std::optional<std::string> LuaEngine::LoadScriptFile(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_state) return std::string(kClosed);
    std::string full = FindScriptFile(path);
    if (full.empty()) return "cannot find script file " + path;
    std::optional<std::string> content = FileUtils::GetInstance().ReadText(full);
    if (!content) return "cannot read script file " + full;
    const bool encrypted = m_cipher && m_cipher->IsEncrypted(*content);
    if (encrypted) {
        content = m_cipher->Decrypt(*content);
        if (!content) return "cannot decrypt script file " + full;
    }
    // Bytecode runs unverified: only a chunk that came under the build's key
    // may be compiled, and its header must suit this engine.
    const char* mode = "t";
    if (IsCompiledChunk(*content)) {
        if (!encrypted) return "precompiled bytecode is refused: " + full;
        if (std::optional<std::string> problem = CheckCompiledChunk(*content)) return *problem + ": " + full;
        mode = "b";
    }
    std::string chunkName = "@" + full;
    if (luaL_loadbufferx(m_state, content->data(), content->size(), chunkName.c_str(), mode) != 0)
        return PopMessage(m_state);
    return std::nullopt;
}

int LuaEngine::ExecuteScriptFile(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (std::optional<std::string> error = LoadScriptFile(path)) {
        Fail("ExecuteScriptFile", *error);
        return 1;
    }
    return CallChunk("ExecuteScriptFile");
}

int LuaEngine::ExecuteString(const std::string& code, const std::string& chunkName)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_state) {
        Fail("ExecuteString", kClosed);
        return 1;
    }
    if (luaL_loadbufferx(m_state, code.data(), code.size(), chunkName.c_str(), "t") != 0) {
        Fail("ExecuteString", PopMessage(m_state));
        return 1;
    }
    return CallChunk("ExecuteString");
}

int LuaEngine::CallChunk(const std::string& what)
{
    if (lua_pcall(m_state, 0, 0, 0) != 0) {
        Fail(what, PopMessage(m_state));
        return 1;
    }
    return 0;
}

void LuaEngine::Fail(const std::string& what, const std::string& message)
{
    m_lastError = message;
    Nodrik::Trace::WriteWarning("WARNING: %s - %s", "LuaEngine::" + what, message);
}

void LuaEngine::CleanStack()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_state) lua_settop(m_state, 0);
}

void LuaEngine::AddPreload(const std::string& name, lua_CFunction opener)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_state) return;
    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "preload");
    lua_pushcfunction(m_state, opener);
    lua_setfield(m_state, -2, name.c_str());
    lua_pop(m_state, 2);
}

void LuaEngine::AddLuaJsonPreload()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    AddPreload("cjson", &luaopen_cjson);
}

void LuaEngine::InstallRequireLoader()
{
    // Ours goes second, after package.preload and before package.path, so modules
    // are found through the search paths first.
    lua_getglobal(m_state, "package");
    lua_getfield(m_state, -1, "loaders");
    int count = static_cast<int>(lua_objlen(m_state, -1));
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(m_state, -1, i);
        lua_rawseti(m_state, -2, i + 1);
    }
    lua_pushlightuserdata(m_state, this);
    lua_pushcclosure(m_state, &LuaEngine::RequireLoader, 1);
    lua_rawseti(m_state, -2, 2);
    lua_pop(m_state, 2);
}

// require's searcher: module "a.b" is the script "a/b.lua" in any of its forms. Like
// Lua's own searchers it answers a text when it finds nothing and raises an error
// when it finds a file that does not load. The error is raised outside the block, so
// no C++ object is alive when Lua unwinds.
int LuaEngine::RequireLoader(lua_State* L)
{
    {
        try {
            auto* engine = static_cast<LuaEngine*>(lua_touserdata(L, lua_upvalueindex(1)));
            size_t length = 0;
            const char* raw = lua_tolstring(L, 1, &length);
            if (!raw) {
                lua_pushliteral(L, "\n\tmodule name is no string");
                return 1;
            }
            std::string name(raw, length);
            std::string path = name;
            std::replace(path.begin(), path.end(), '.', '/');
            path += ".lua";
            std::string full = engine->FindScriptFile(path);
            if (full.empty()) {
                std::string message = "\n\tno file '" + path + "' in the search paths";
                lua_pushlstring(L, message.data(), message.size());
                return 1;
            }
            std::optional<std::string> error = engine->LoadScriptFile(path);
            if (!error) return 1;
            std::string message = "error loading module '" + name + "' from file '" + full + "':\n\t" + *error;
            lua_pushlstring(L, message.data(), message.size());
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
        }
    }
    return lua_error(L);
}

} // namespace Engine
