// A downloaded patch archive: unpacked into a scratch folder, which must
// hold everything that was written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Engine/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zip-fuzz-" + std::to_string(::getpid()));
    const std::filesystem::path folder = root / "out";
    const std::filesystem::path archive = root / "in.zip";
    std::filesystem::create_directories(folder);
    if (FILE* file = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Engine::ZipArchive::Unpack(archive.string(), folder.string() + "/");
    Engine::ZipArchive::IsSafeRelativePath(std::string(reinterpret_cast<const char*>(data), size));
    // Nothing may appear beside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.path() != folder && entry.path() != archive) __builtin_trap();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
