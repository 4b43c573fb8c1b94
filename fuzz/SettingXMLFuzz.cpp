// The remote settings, the environment file and the back-up domain file:
// XML from the content servers or the writable folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tovera/components/Environment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tovera::SettingXML setting("production");
    setting.LoadSetting(text, "production");
    setting.GetTagData(Tovera::SettingXML::TAG_LOGIN_IP);
    setting.GetTagData(Tovera::SettingXML::TAG_PATCH_WITH_CDN);
    Tovera::SettingXML::IsSettingDocument(text);
    std::string first;
    Tovera::Environment::FirstChildText(text, first);
    return 0;
}
