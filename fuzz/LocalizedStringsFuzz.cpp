// Reads arbitrary bytes as a string file of the locale manager and looks
// every key up with arguments, through the substitution and line breaks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Engine/DictionaryFile.h"
#include "Engine/FileUtils.h"
#include "Tovera/components/LocaleMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("strings-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        Engine::FileUtils::GetInstance().SetWritablePath(path.string());
        return path.string() + "/";
    }();
    Engine::FileUtils::GetInstance().WriteBytes(folder + "strings.xml", data, size);

    Tovera::LocaleMgr locale;
    locale.RegisterLocalizationFiles("strings.xml", "Fuzz");
    const Tovera::LocaleMgr::Arguments args{"a%s", "\\", ""};
    for (const auto& entry : Engine::ReadDictionaryData(reinterpret_cast<const char*>(data), size)) {
        (void)locale.GetLocalStringByKey(entry.first, "Fuzz", &args);
        (void)locale.GetLocalStringByKey(entry.first, "Fuzz");
    }
    return 0;
}
