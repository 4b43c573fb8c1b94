// Unprotects arbitrary text as a stored key-store form: it must fail or give
// back a text, never read past its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/KeyStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        char folder[] = "/tmp/keystore-fuzz-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::abort();
        }
        Engine::FileUtils::GetInstance().SetWritablePath(std::string(folder) + "/");
        return true;
    }();
    (void)ready;
    std::string text;
    Engine::KeyStore::GetInstance().Unprotect(std::string(reinterpret_cast<const char*>(data), size), text);
    return 0;
}
