// The identity files from storage and the guest services' JSON replies,
// which share one reader.
// fuzz-link: Tovera
#include <cstddef>
#include <cstdint>
#include <string>

#include "Tovera/cross/IdentityFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Qv2::JsonValue object;
    if (!Tovera::ParseIdentityFile(std::string(reinterpret_cast<const char*>(data), size), object)) return 0;
    for (const char* key : {"deviceID", "appStorageInstallationID", "deviceStorageInstallationID", "WebDeviceNo",
                            "WebDeviceID", "sessionToken", "Is_Login", "status", "WI", "RD"})
        Tovera::IdentityText(object, key);
    Qv2::JsonValue data_;
    if (object.QueryValue("data", data_)) Tovera::IdentityText(data_, "sessionToken");
    return 0;
}
