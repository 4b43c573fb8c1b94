#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Engine/FileUtils.h"
#include "Engine/KeyStore.h"
#include "Nodrik/Base64.h"
#include "TestSupport/TempFolder.h"

using Engine::KeyStore;

namespace {

class KeyStoreTest : public ::testing::Test {
protected:
    KeyStoreTest() { UseFolder(folder); }
    ~KeyStoreTest() override
    {
        Engine::FileUtils::GetInstance().Reset();
        KeyStore::GetInstance().Reset();
    }

    static void UseFolder(const TestSupport::TempFolder& where)
    {
        Engine::FileUtils::GetInstance().SetWritablePath(where.Path());
        KeyStore::GetInstance().Reset();
    }

    std::string KeyPath() const { return folder.Path() + KeyStore::KEY_FILE; }

    TestSupport::TempFolder folder;
    KeyStore& store = KeyStore::GetInstance();
};

} // namespace

TEST_F(KeyStoreTest, ProtectedTextComesBackOnlyHere)
{
    const std::string secret = std::string("pa\0ss-w\xC3\xB6rd", 11);
    const std::string stored = store.Protect(secret);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("w\xC3\xB6rd"), std::string::npos);
    EXPECT_NE(store.Protect(secret), stored) << "a fresh nonce per protection";

    std::string back;
    ASSERT_TRUE(store.Unprotect(stored, back));
    EXPECT_EQ(back, secret);

    // Another installation (another writable folder) has another key.
    TestSupport::TempFolder other;
    UseFolder(other);
    EXPECT_FALSE(store.Unprotect(stored, back));
    EXPECT_EQ(back, "");

    // The key survives a restart of the process (a fresh cache).
    UseFolder(folder);
    ASSERT_TRUE(store.Unprotect(stored, back));
    EXPECT_EQ(back, secret);
}

TEST_F(KeyStoreTest, KeyIsARandomPrivateFile)
{
    ASSERT_FALSE(store.Protect("x").empty());
    struct stat info;
    ASSERT_EQ(::stat(KeyPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    TestSupport::TempFolder other;
    UseFolder(other);
    ASSERT_FALSE(store.Protect("x").empty());
    std::ifstream a(KeyPath(), std::ios::binary);
    std::ifstream b(other.Path() + KeyStore::KEY_FILE, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string second((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second) << "each installation makes its own key";
}

TEST_F(KeyStoreTest, KeyFileOthersCanReadIsRefused)
{
    ASSERT_FALSE(store.Protect("x").empty());
    ASSERT_EQ(::chmod(KeyPath().c_str(), 0644), 0);
    KeyStore::GetInstance().Reset();
    EXPECT_EQ(store.Protect("x"), "") << "a key others could read protects nothing";
}

TEST_F(KeyStoreTest, DamagedOrForeignStoredFormsDoNotUnprotect)
{
    const std::string stored = store.Protect("secret");
    std::string raw = Nodrik::Base64Decode(stored);
    std::string flipped = raw;
    flipped[flipped.size() / 2] ^= 0x01;
    std::string wrongVersion = raw;
    wrongVersion[0] = 2;
    const std::string cases[] = {
        "",
        "not base64 !!",
        Nodrik::Base64Encode(raw.data(), 10),
        Nodrik::Base64Encode(flipped.data(), static_cast<Nodrik::Uint32>(flipped.size())),
        Nodrik::Base64Encode(wrongVersion.data(), static_cast<Nodrik::Uint32>(wrongVersion.size())),
        Nodrik::Base64Encode("secret", 6), // an older, plainly encoded form
    };
    for (const std::string& form : cases) {
        std::string back = "left over";
        EXPECT_FALSE(store.Unprotect(form, back)) << form;
        EXPECT_EQ(back, "");
    }
}
