// "LocalVersion.json" as a half-written or damaged file in the writable folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tovera/utils/DownloadMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json::Value record;
    Tovera::DownloadMgr::ReadRecord(std::string(reinterpret_cast<const char*>(data), size), record);
    if (!record.isObject()) __builtin_trap(); // an unreadable record must read as empty
    return 0;
}
