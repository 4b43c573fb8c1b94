// A folder's "Version.json" as the content server sends it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tovera/utils/DownloadMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::Value manifest;
    std::string problem;
    Tovera::DownloadMgr::ReadManifest(std::string(reinterpret_cast<const char*>(data), size), manifest, problem);
    return 0;
}
