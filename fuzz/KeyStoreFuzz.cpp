// fuzz-link: Engine
// Unprotects arbitrary text as a stored key-store form: it must fail or give
// back a text, never read past its bytes; and a text sealed here comes back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/KeyStore.h"
#include "FuzzFiles.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        Engine::FileUtils::GetInstance().SetWritablePath(FuzzFolder().string() + "/");
        return true;
    }();
    (void)ready;
    Engine::KeyStore& store = Engine::KeyStore::GetInstance();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!store.Unprotect(input, text)) {
        FUZZ_CHECK(text.empty());
    }
    if (size <= 256) {
        std::string back;
        FUZZ_CHECK(store.Unprotect(store.Protect(input), back) && back == input);
    }
    return 0;
}
