// fuzz-link: Tovera
// Names that scripts hand to the file manager: a name it lets write or remove
// lies inside the writable folder, and hexadecimal picture texts decode
// without harm.
#include <filesystem>

#include "Engine/FileUtils.h"
#include "FuzzFiles.h"
#include "FuzzInput.h"
#include "Tovera/components/FileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string writable = (FuzzFolder() / "writable").string() + "/";
    Engine::FileUtils::GetInstance().SetWritablePath(writable);
    const std::string name(reinterpret_cast<const char*>(data), size);

    // The name as the file system will take it: up to its first zero byte.
    const std::string full = Tovera::FileManager::WritablePathOf(name).c_str();
    if (Tovera::FileManager::IsSafeWritableName(name)) {
        const std::string normal = std::filesystem::path(full).lexically_normal().string();
        FUZZ_CHECK(normal.compare(0, writable.size(), writable) == 0 && normal.size() > writable.size());
    }
    Tovera::FileManager::HexToBytes(name);
    return 0;
}
