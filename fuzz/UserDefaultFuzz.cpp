// fuzz-link: Engine
// The user-default file as found in the writable folder: any file loads
// without harm, and a value written with any bytes reads back after a flush.
#include "Engine/FileUtils.h"
#include "Engine/UserDefault.h"
#include "FuzzFiles.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string key = in.TakeString(16);
    const std::string value = in.TakeString(64);
    const std::string file = in.TakeRest();

    Engine::FileUtils::GetInstance().SetWritablePath(FuzzFolder().string() + "/");
    WriteFuzzFile(Engine::UserDefault::FILE_NAME, file.data(), file.size());
    Engine::UserDefault& store = Engine::UserDefault::GetInstance();
    store.Purge();
    store.HasKey(key);
    store.GetStringForKey(key);
    store.GetBoolForKey(key);

    store.SetStringForKey(key, value);
    store.SetBoolForKey(key + "!", true);
    FUZZ_CHECK(store.Flush());
    store.Purge();
    FUZZ_CHECK(store.GetStringForKey(key) == value);
    FUZZ_CHECK(store.GetBoolForKey(key + "!"));
    return 0;
}
