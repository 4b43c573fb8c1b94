#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/FileUtils.h"
#include "Engine/LuaEngine.h"
#include "Engine/ScriptCipher.h"
#include "Nodrik/Trace.h"

namespace {

namespace fs = std::filesystem;

// A test key, never the build's.
const std::string kTestKey = "UnitTestScriptKey19";
const std::string kSign = "Brovaldentrisquemarholt";

class CollectingListener : public Nodrik::Trace::Listener {
public:
    void Write(Nodrik::Trace::Level, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.push_back(text);
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Two search paths in a fresh temporary folder ("first/" before "second/").
class LuaEngineTest : public ::testing::Test {
protected:
    LuaEngineTest()
    {
        m_root = fs::temp_directory_path() /
                 ("LuaEngineTest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "first");
        fs::create_directories(m_root / "second");
        Engine::FileUtils& files = Engine::FileUtils::GetInstance();
        files.Reset();
        files.SetResourceRoot(m_root.string());
        files.SetSearchPaths({(m_root / "first").string(), (m_root / "second").string()});
        m_lua.SetXXTEAKeyAndSign(kTestKey, kSign);
    }
    ~LuaEngineTest() override
    {
        Engine::FileUtils::GetInstance().Reset();
        fs::remove_all(m_root);
    }

    void WriteFile(const std::string& relative, const std::string& content)
    {
        fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string Global(const char* name)
    {
        lua_State* L = m_lua.GetLuaState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : "nil";
        lua_pop(L, 1);
        return value;
    }
    std::string Encrypted(const std::string& script) { return Engine::ScriptCipher(kTestKey, kSign).Encrypt(script); }
    static std::string WithByte(std::string text, std::size_t at, char byte)
    {
        text.at(at) = byte;
        return text;
    }
    std::string Bytecode(const std::string& source, bool strip = false)
    {
        lua_State* L = m_lua.GetLuaState();
        std::string code = "return string.dump(loadstring(" + std::string("[[") + source + "]], 'chunk'), " +
                           (strip ? "true" : "false") + ")";
        EXPECT_EQ(0, luaL_dostring(L, code.c_str()));
        std::size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        std::string dump(bytes, length);
        lua_pop(L, 1);
        return dump;
    }

    fs::path m_root;
    Engine::LuaEngine m_lua;
};

TEST_F(LuaEngineTest, ScriptFormsAreTriedCompiledThenDatThenPlain)
{
    struct Case {
        std::vector<std::string> present; // files, each sets form = its own name
        std::string requested;
        std::string expected; // file that runs, "" when none
    };
    const std::vector<Case> cases = {
        {{"first/s.lua"}, "s.lua", "first/s.lua"},
        {{"first/s.lua", "first/s.dat"}, "s.lua", "first/s.dat"},
        {{"first/s.lua", "first/s.dat", "first/s.luac"}, "s.lua", "first/s.luac"},
        {{"first/s.lua", "first/s.luac"}, "s.lua", "first/s.luac"},
        {{"first/s.lua"}, "s.luac", "first/s.lua"},
        {{"first/s.lua"}, "s.dat", "first/s.lua"},
        // The forms are tried in turn through all search paths, so a compiled form in
        // a later path wins over a plain one in an earlier path.
        {{"first/s.lua", "second/s.luac"}, "s.lua", "second/s.luac"},
        {{"first/s.lua", "second/s.lua"}, "s.lua", "first/s.lua"},
        {{"second/sub/s.lua"}, "sub/s.lua", "second/sub/s.lua"},
        {{"first/s.txt"}, "s.txt", "first/s.txt"},
        {{"first/other.lua"}, "s.lua", ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(m_root / "first");
        fs::remove_all(m_root / "second");
        fs::create_directories(m_root / "first");
        fs::create_directories(m_root / "second");
        Engine::FileUtils::GetInstance().PurgeCachedEntries();
        for (const std::string& file : c.present) WriteFile(file, "form = '" + file + "'");
        luaL_dostring(m_lua.GetLuaState(), "form = nil");

        const std::string found = m_lua.FindScriptFile(c.requested);
        const int status = m_lua.ExecuteScriptFile(c.requested);
        if (c.expected.empty()) {
            EXPECT_EQ("", found) << c.requested;
            EXPECT_NE(0, status) << c.requested;
            EXPECT_EQ("nil", Global("form")) << c.requested;
        } else {
            EXPECT_EQ((m_root / c.expected).string(), found) << c.requested;
            EXPECT_EQ(0, status) << c.requested << ": " << m_lua.GetLastError();
            EXPECT_EQ(c.expected, Global("form")) << c.requested;
        }
    }
}

TEST_F(LuaEngineTest, AbsolutePathsAreUsedDirectly)
{
    WriteFile("elsewhere/abs.dat", Encrypted("form = 'absolute dat'"));
    WriteFile("elsewhere/abs.lua", "form = 'absolute lua'");
    EXPECT_EQ(0, m_lua.ExecuteScriptFile((m_root / "elsewhere/abs.lua").string())) << m_lua.GetLastError();
    EXPECT_EQ("absolute dat", Global("form"));
    EXPECT_NE(0, m_lua.ExecuteScriptFile("abs.lua")); // not in the search paths

    // A compiled chunk under the key runs from a folder given by its full path,
    // as the writable folder's scripts are.
    WriteFile("elsewhere/abs.luac", Encrypted(Bytecode("form = 'absolute compiled'")));
    EXPECT_EQ(0, m_lua.ExecuteScriptFile((m_root / "elsewhere/abs.lua").string())) << m_lua.GetLastError();
    EXPECT_EQ("absolute compiled", Global("form"));
}

TEST_F(LuaEngineTest, EncryptedScriptsAndCompiledChunksRunPlainBytecodeIsRefused)
{
    struct Case {
        const char* what;
        std::string content;
        bool runs;
        const char* error; // part of the last error when it does not run
    };
    const std::vector<Case> cases = {
        {"plain source", "result = 'plain'", true, ""},
        {"encrypted source", Encrypted("result = 'encrypted'"), true, ""},
        {"encrypted under another key", Engine::ScriptCipher("AnotherKeyOf19Chars", kSign).Encrypt("result = 'x'"),
         false, "cannot decrypt"},
        {"sign then damage", kSign + "0123456", false, "cannot decrypt"},
        {"plain bytecode", Bytecode("result = 'bytecode'"), false, "precompiled bytecode is refused"},
        {"encrypted bytecode", Encrypted(Bytecode("result = 'bytecode'")), true, ""},
        {"encrypted stripped bytecode", Encrypted(Bytecode("result = 'stripped'", true)), true, ""},
        {"only the sign: an empty script", kSign, true, ""},
        {"encrypted bytecode of another version", Encrypted(WithByte(Bytecode("result = 1"), 3, '\x01')), false,
         "another LuaJIT version"},
        {"encrypted bytecode with unknown flags", Encrypted(WithByte(Bytecode("result = 1"), 4, '\x48')), false,
         "unknown flags"},
        {"encrypted bytecode of a big-endian machine", Encrypted(WithByte(Bytecode("result = 1"), 4, '\x09')), false,
         "big-endian"},
        {"encrypted bytecode whose name runs past the end", Encrypted(Bytecode("result = 1").substr(0, 7)), false,
         "damaged name"},
        {"encrypted truncated bytecode", Encrypted(Bytecode("result = 1").substr(0, 40)), false, "script.dat"},
        {"syntax error", "result = = 1", false, "unexpected symbol"},
        {"run-time error", "error('boom')", false, "boom"},
    };
    for (const Case& c : cases) {
        WriteFile("first/script.dat", c.content);
        Engine::FileUtils::GetInstance().PurgeCachedEntries();
        luaL_dostring(m_lua.GetLuaState(), "result = nil");
        const int status = m_lua.ExecuteScriptFile("script.lua");
        if (c.runs) {
            EXPECT_EQ(0, status) << c.what << ": " << m_lua.GetLastError();
            EXPECT_EQ(c.content == kSign, "nil" == Global("result")) << c.what;
        } else {
            EXPECT_NE(0, status) << c.what;
            EXPECT_EQ("nil", Global("result")) << c.what;
            EXPECT_NE(std::string::npos, m_lua.GetLastError().find(c.error)) << c.what << ": " << m_lua.GetLastError();
        }
    }
    // Strings given to ExecuteString are source only, too.
    EXPECT_NE(0, m_lua.ExecuteString(Bytecode("result = 'bytecode'")));
    EXPECT_EQ("nil", Global("result"));
}

TEST_F(LuaEngineTest, WithoutASignNothingIsDecrypted)
{
    m_lua.SetXXTEAKeyAndSign(kTestKey, "");
    WriteFile("first/script.lua", Encrypted("result = 'encrypted'"));
    EXPECT_NE(0, m_lua.ExecuteScriptFile("script.lua"));
}

TEST_F(LuaEngineTest, RequireFindsModulesThroughTheSearchPaths)
{
    WriteFile("second/mods/helper.lua", "return { name = 'helper' }");
    WriteFile("first/secret.dat", Encrypted("return 'from dat'"));
    WriteFile("first/compiled.lua", Bytecode("return 1"));
    m_lua.AddPreload("preloaded", [](lua_State* L) {
        lua_pushliteral(L, "preloaded value");
        return 1;
    });
    m_lua.AddLuaJsonPreload();
    ASSERT_EQ(0, m_lua.ExecuteString("helper = require('mods.helper').name\n"
                                     "secret = require 'secret'\n"
                                     "same = require('mods.helper') == require('mods.helper')\n"
                                     "pre = require 'preloaded'\n"
                                     "json = require('cjson').encode({1, 2, 3})\n"
                                     "decoded = require('cjson').decode('{\"a\":5}').a"))
        << m_lua.GetLastError();
    EXPECT_EQ("helper", Global("helper"));
    EXPECT_EQ("from dat", Global("secret"));
    EXPECT_EQ(0, m_lua.ExecuteString("assert(same)"));
    EXPECT_EQ("preloaded value", Global("pre"));
    EXPECT_EQ("[1,2,3]", Global("json"));
    EXPECT_EQ("5", Global("decoded"));

    EXPECT_NE(0, m_lua.ExecuteString("require 'nothere'"));
    EXPECT_NE(std::string::npos, m_lua.GetLastError().find("no file 'nothere.lua' in the search paths"))
        << m_lua.GetLastError();
    EXPECT_NE(0, m_lua.ExecuteString("require 'compiled'"));
    EXPECT_NE(std::string::npos, m_lua.GetLastError().find("precompiled bytecode is refused")) << m_lua.GetLastError();
}

TEST_F(LuaEngineTest, FailuresAreTracedWithoutTheKey)
{
    auto* listener = new CollectingListener;
    Nodrik::Trace::ListenerHolder holder(listener, Nodrik::Trace::LEVEL_VERBOSE);
    WriteFile("first/bad.dat", Engine::ScriptCipher("AnotherKeyOf19Chars", kSign).Encrypt("x = 1"));
    WriteFile("first/broken.dat", Encrypted("x = = 1"));
    EXPECT_NE(0, m_lua.ExecuteScriptFile("bad.lua"));
    EXPECT_NE(0, m_lua.ExecuteScriptFile("broken.lua"));
    EXPECT_NE(0, m_lua.ExecuteScriptFile("missing.lua"));

    std::vector<std::string> texts = listener->Texts();
    ASSERT_GE(texts.size(), 3u);
    bool keyTraced = false;
    for (const std::string& text : texts) keyTraced = keyTraced || text.find(kTestKey) != std::string::npos;
    EXPECT_FALSE(keyTraced);
    EXPECT_NE(std::string::npos, texts[0].find("WARNING: LuaEngine::ExecuteScriptFile - cannot decrypt"));
}

TEST_F(LuaEngineTest, StackIsCleanedAndTheProcessWideEngineComesAndGoes)
{
    lua_State* L = m_lua.GetLuaState();
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    m_lua.CleanStack();
    EXPECT_EQ(0, lua_gettop(L));

    EXPECT_FALSE(Engine::LuaEngine::HasInstance());
    Engine::LuaEngine* engine = Engine::LuaEngine::GetInstance();
    EXPECT_EQ(engine, Engine::LuaEngine::GetInstance());
    EXPECT_TRUE(Engine::LuaEngine::HasInstance());
    Engine::LuaEngine::DestroyInstance();
    EXPECT_FALSE(Engine::LuaEngine::HasInstance());

    WriteFile("first/s.lua", "x = 1");
    m_lua.Close();
    EXPECT_EQ(nullptr, m_lua.GetLuaState());
    EXPECT_NE(0, m_lua.ExecuteScriptFile("s.lua"));
    EXPECT_NE(0, m_lua.ExecuteString("x = 1"));
    m_lua.CleanStack();
}

} // namespace
