// Encrypts script files the way the Lua engine reads them: the sign, then XXTEA
// of the script text or of a compiled chunk (luajit -b output).
//
//   ScriptEncrypt [--key-env NAME] [--sign TEXT] INPUT OUTPUT
//
// Without --key-env the build's script key is used. The key is never taken from the
// command line (other users can read it there) and never printed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Engine/CompiledChunk.h"
#include "Engine/ScriptCipher.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ScriptEncrypt [--key-env NAME] [--sign TEXT] INPUT OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string key = Engine::GetBuildScriptKey();
    std::string sign = Engine::GetBuildScriptSign();
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--key-env" && i + 1 < argc) {
            const char* value = std::getenv(argv[++i]);
            if (!value || !*value) {
                std::fprintf(stderr, "ScriptEncrypt: the key variable %s is not set\n", argv[i]);
                return 2;
            }
            key = value;
        } else if (arg == "--sign" && i + 1 < argc) {
            sign = argv[++i];
        } else if (input.empty()) {
            input = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty() || sign.empty()) return Usage();

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ScriptEncrypt: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (Engine::IsCompiledChunk(script)) {
        if (std::optional<std::string> problem = Engine::CheckCompiledChunk(script)) {
            std::fprintf(stderr, "ScriptEncrypt: %s: %s, which the engine refuses\n", input.c_str(), problem->c_str());
            return 1;
        }
    }
    std::string encrypted = Engine::ScriptCipher(key, sign).Encrypt(script);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out.write(encrypted.data(), static_cast<std::streamsize>(encrypted.size()))) {
        std::fprintf(stderr, "ScriptEncrypt: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
