#include "Engine/ScriptCipher.h"

#include "ScriptBuildSettings.h"

namespace Engine {
namespace {

// As byte lists, so that no quoting in the setting can break the source.
constexpr unsigned char kKey[] = {ENGINE_SCRIPT_KEY_BYTES 0};
constexpr unsigned char kSign[] = {ENGINE_SCRIPT_SIGN_BYTES 0};

} // namespace

std::string GetBuildScriptKey()
{
    return std::string(reinterpret_cast<const char*>(kKey), sizeof(kKey) - 1);
}

std::string GetBuildScriptSign()
{
    return std::string(reinterpret_cast<const char*>(kSign), sizeof(kSign) - 1);
}

} // namespace Engine
