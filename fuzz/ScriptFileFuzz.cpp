// fuzz-link: Engine
// Script files as found in the resources or the writable folder: the sign
// check, XXTEA decryption, the compiled-chunk header check and, for text, the
// Lua parser (the chunk is loaded, never run). Compiled chunks are not
// loaded: bytecode is trusted only under the key, which the fuzzer has.
#include <lua.hpp>

#include "Engine/CompiledChunk.h"
#include "Engine/ScriptCipher.h"
#include "FuzzInput.h"
#include "FuzzLua.h"

namespace {

// A fuzzing key, never the build's.
const char* const kKey = "FuzzingScriptKey019";
const char* const kSign = "Brovaldentrisquemarholt";

void CheckOrParse(const std::string& chunk)
{
    if (Engine::IsCompiledChunk(chunk)) {
        Engine::CheckCompiledChunk(chunk);
        return;
    }
    lua_State* L = FuzzLuaState([](lua_State*) {});
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=fuzz", "t") == 0) {
        lua_pop(L, 1);
    } else {
        lua_pop(L, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    const Engine::ScriptCipher cipher(kKey, kSign);
    CheckOrParse(content);
    // As a file body after the sign, and as the raw input.
    const std::optional<std::string> script = cipher.Decrypt(std::string(kSign) + content);
    if (script) CheckOrParse(*script);
    Engine::ScriptCipher::XxteaDecrypt(content, kKey);
    // What is encrypted decrypts to itself.
    FUZZ_CHECK(cipher.Decrypt(cipher.Encrypt(content)) == content);
    return 0;
}
