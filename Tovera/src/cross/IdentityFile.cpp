#include "Tovera/cross/IdentityFile.h"

namespace Tovera {

const char* const IDENTITY_FILE_NATIVE = "DeviceUniqueID.json";
const char* const IDENTITY_FILE_WEB = "WebDeviceUniqueID.json";
const char* const IDENTITY_FILE_USER = "UserData.json";

bool ParseIdentityFile(const std::string& text, Qv2::JsonValue& object)
{
    if (text.empty()) return false;
    Qv2::JsonValue parsed;
    if (!parsed.TryParse(text).first || parsed.GetType() != Qv2::JSON_OBJECT) return false;
    object = parsed;
    return true;
}

std::string IdentityText(const Qv2::JsonValue& object, const std::string& key)
{
    Qv2::JsonValue member;
    std::string text;
    if (!object.QueryValue(key, member) || member.GetType() != Qv2::JSON_STRING || !member.TryAsString(text))
        return std::string();
    return text;
}

} // namespace Tovera
