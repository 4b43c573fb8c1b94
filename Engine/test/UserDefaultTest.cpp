/*
 * Checks the key-value store through its file: values are set, flushed, dropped from memory and
 * read again. The store is a singleton, so the fixture points the writable path at a fresh folder
 * and purges before and after each test. Purge is also how the tests imitate a restart, because
 * the next access has to read the file again.
 */
#include "Engine/UserDefault.h"
#include "Engine/FileUtils.h"

#include "TestSupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using Engine::FileUtils;
using Engine::UserDefault;
using TestSupport::TempFolder;

namespace {

struct UserDefaultTest : ::testing::Test {
    TempFolder folder;
    UserDefault& store = UserDefault::GetInstance();

    UserDefaultTest()
    {
        // The path is set before the purge, so whatever is loaded afterwards comes from the empty
        // folder.
        FileUtils::GetInstance().SetWritablePath(folder.Path());
        store.Purge();
    }
    ~UserDefaultTest() override
    {
        // Drops what this test stored while the path still points at its own folder, so nothing is
        // carried into the next test.
        store.Purge();
        FileUtils::GetInstance().Reset();
    }

    std::string FileText() const
    {
        std::ifstream in(folder.Path() + UserDefault::FILE_NAME, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(UserDefaultTest, ValuesArePersistedAndReadBackAfterAReload)
{
    // The file keeps one entry per line with a tab after the key, so tabs, line ends and
    // backslashes are the characters that must survive being stored.
    const std::pair<std::string, std::string> rows[] = {
        {"LANGUAGE_SETTING", "en"},
        {"empty", ""},
        {"with\ttab", "line one\nline two\r\n"},
        {"back\\slash", "ends with a backslash\\"},
        {"utf8", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x80\x84"},
    };
    for (const auto& row : rows) store.SetStringForKey(row.first, row.second);
    store.SetBoolForKey("flag", true);
    store.SetBoolForKey("off", false);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(folder.Path() + "UserDefault.txt", store.GetFilePath());

    store.Purge(); // as a new run would start

    for (const auto& row : rows) {
        EXPECT_TRUE(store.HasKey(row.first)) << row.first;
        EXPECT_EQ(row.second, store.GetStringForKey(row.first)) << row.first;
    }
    EXPECT_TRUE(store.GetBoolForKey("flag"));
    // The default is the opposite of the stored value, so false can come only from the file.
    EXPECT_FALSE(store.GetBoolForKey("off", true));
}

TEST_F(UserDefaultTest, UnflushedChangesAreNotPersisted)
{
    store.SetStringForKey("kept", "1");
    ASSERT_TRUE(store.Flush());
    store.SetStringForKey("lost", "2");
    store.Purge();
    EXPECT_EQ("1", store.GetStringForKey("kept"));
    EXPECT_FALSE(store.HasKey("lost"));
}

TEST_F(UserDefaultTest, MissingAndForeignValuesReadAsTheDefault)
{
    store.SetStringForKey("text", "yes");
    struct Row {
        const char* key;
        bool defaultValue;
        bool expected;
    };
    // Each key is asked with both defaults, so an answer that ignores the default fails one of the
    // two rows.
    const Row rows[] = {
        {"absent", false, false},
        {"absent", true, true},
        {"text", false, false},
        {"text", true, true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.expected, store.GetBoolForKey(row.key, row.defaultValue)) << row.key;
    EXPECT_EQ("fallback", store.GetStringForKey("absent", "fallback"));
}

TEST_F(UserDefaultTest, DeletedKeyIsGoneFromTheFileToo)
{
    store.SetStringForKey("a", "1");
    store.SetStringForKey("b", "2");
    store.DeleteValueForKey("a");
    ASSERT_TRUE(store.Flush());
    // Without this the check would see only the values in memory, not what Flush wrote.
    store.Purge();
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ("2", store.GetStringForKey("b"));
}

TEST_F(UserDefaultTest, DamagedLinesAreSkippedAndTheRestIsRead)
{
    // Written after the fixture's purge and still seen, as the file is read on first access. A
    // line that starts with a tab has the empty key, and the last line counts without its newline.
    folder.Write(UserDefault::FILE_NAME, "good\tvalue\nno tab here\n\ttab first\nlast\twithout newline");
    EXPECT_EQ("value", store.GetStringForKey("good"));
    EXPECT_EQ("tab first", store.GetStringForKey(""));
    EXPECT_EQ("without newline", store.GetStringForKey("last"));
    EXPECT_FALSE(store.HasKey("no tab here"));
}

TEST_F(UserDefaultTest, FailedFlushKeepsThePreviousFileWhole)
{
    store.SetStringForKey("a", "1");
    ASSERT_TRUE(store.Flush());
    // Taken after a good flush, to compare the file byte for byte after the failed one.
    const std::string before = FileText();

    // A folder where the temporary file would go makes the write fail.
    std::filesystem::create_directories(folder.Path() + std::string(UserDefault::FILE_NAME) + ".tmp");
    store.SetStringForKey("b", "2");
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(before, FileText());
}

TEST_F(UserDefaultTest, AnyThreadMayReadAndWrite)
{
    std::thread other([this] {
        // Each thread writes the key the other one reads. The last i is 499, which is odd, so
        // "other" ends as false.
        for (int i = 0; i < 500; ++i) {
            store.SetBoolForKey("other", i % 2 == 0);
            store.GetStringForKey("main");
        }
    });
    for (int i = 0; i < 500; ++i) {
        store.SetStringForKey("main", std::to_string(i));
        store.GetBoolForKey("other");
    }
    other.join();
    EXPECT_EQ("499", store.GetStringForKey("main"));
    EXPECT_FALSE(store.GetBoolForKey("other"));
}

} // namespace
