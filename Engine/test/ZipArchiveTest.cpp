/*
 * Builds small archives in temporary folders and checks that Unpack writes good ones in full and
 * refuses damaged ones and ones with names that lead elsewhere. The rule for names is also tested
 * directly through IsSafeRelativePath.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/ZipArchive.h"
#include "TestSupport/TempFolder.h"
#include "TestSupport/ZipFixture.h"

using Engine::ZipArchive;

namespace {

// A missing file reads as empty, so an entry that was not written fails the comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ZipArchiveTest, UnpacksNestedEntriesIntoTheFolder)
{
    TestSupport::TempFolder folder;
    const std::string big(100000, 'q');
    // "img/" is an entry for a folder, while "deep/x/" has none, so Unpack must create parent
    // folders itself. The length of 5 keeps the zero byte at the end.
    ASSERT_TRUE(TestSupport::MakeZip(
        folder.Path() + "a.zip", {{"img/", ""}, {"img/a.png", std::string("\x89PNG\0", 5)}, {"deep/x/y.txt", big}}));
    std::string error;
    ASSERT_TRUE(ZipArchive::Unpack(folder.Path() + "a.zip", folder.Path() + "out/", &error)) << error;
    EXPECT_EQ(std::string("\x89PNG\0", 5), ReadAll(folder.Path() + "out/img/a.png"));
    EXPECT_EQ(big, ReadAll(folder.Path() + "out/deep/x/y.txt"));
}

TEST(ZipArchiveTest, AnEntryOutsideItsFolderFailsTheArchiveBeforeAnythingIsWritten)
{
    const std::string hostile[] = {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "a\\..\\evil.txt", "C:evil.txt"};
    for (const std::string& name : hostile) {
        TestSupport::TempFolder folder;
        // The harmless entry comes first, so checking names only while writing would leave
        // first.txt behind.
        ASSERT_TRUE(TestSupport::MakeZip(folder.Path() + "bad.zip", {{"first.txt", "1"}, {name, "x"}}));
        std::string error;
        // Unpacks two levels down, so "../evil.txt" would land in out/, inside the temporary
        // folder, where it is looked for below.
        EXPECT_FALSE(ZipArchive::Unpack(folder.Path() + "bad.zip", folder.Path() + "out/sub/", &error)) << name;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "out/sub/first.txt")) << name;
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "out/evil.txt")) << name;
    }
}

TEST(ZipArchiveTest, DamagedArchivesFail)
{
    TestSupport::TempFolder folder;
    // Noise hardly compresses, so the middle of the archive lies within the entry's data. The
    // fixed start value gives the same bytes in each run.
    std::string noise(20000, '\0');
    unsigned state = 1;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    ASSERT_TRUE(TestSupport::MakeZip(folder.Path() + "a.zip", {{"a.txt", noise}}));
    const std::string whole = ReadAll(folder.Path() + "a.zip");
    // A zip keeps its directory of entries at the end, so this half has lost it.
    folder.Write("cut.zip", whole.substr(0, whole.size() / 2));
    std::string flipped = whole;
    flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x55); // inside the data
    folder.Write("flipped.zip", flipped);
    folder.Write("html.zip", "<html><body>Not found</body></html>");
    for (const char* name : {"cut.zip", "flipped.zip", "html.zip", "missing.zip"}) {
        EXPECT_FALSE(ZipArchive::Unpack(folder.Path() + name, folder.Path() + "out/")) << name;
    }
}

TEST(ZipArchiveTest, SafeRelativePaths)
{
    // Dots within a name are fine, and so is one slash at the end. An empty part, as in "a//b",
    // and a part that is just ".." are not. The last name passes its length to keep its zero byte.
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"a.png", true},   {"img/a.png", true}, {"img/", true},  {"a..b/c", true}, {"", false},
        {"/", false},      {"/a", false},       {"..", false},   {"../a", false},  {"a/..", false},
        {"a/../b", false}, {"a\\b", false},     {"a//b", false}, {"c:/a", false},  {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.safe, ZipArchive::IsSafeRelativePath(c.name)) << c.name;
    }
}

} // namespace
