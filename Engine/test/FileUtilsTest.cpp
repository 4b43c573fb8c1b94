/*
 * Runs path lookup, reading, writing and the lookup cache against real files in a temporary
 * folder, through the one shared FileUtils instance. The fixture resets that instance before and
 * after each test and points it at fresh resource and writable folders. Relative names are read
 * through the search paths in order, while relative writes and removals go to the writable folder,
 * so a file just written is not found by its relative name unless that folder is also a search
 * path. The last test repeats lookups on a second thread while the search paths change.
 */
#include "Engine/FileUtils.h"

#include "TestSupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Engine::FileUtils;
using TestSupport::TempFolder;

namespace {

struct FileUtilsTest : ::testing::Test {
    FileUtils& files = FileUtils::GetInstance();
    // Has to stand before the two path strings, because members are initialised in declaration
    // order and both strings are built from its path.
    TempFolder root;
    std::string resources = root.Path() + "res/";
    std::string writable = root.Path() + "writable/";

    FileUtilsTest()
    {
        // The instance outlives a single test, so settings left by an earlier one are cleared
        // before the new folders are set.
        files.Reset();
        std::filesystem::create_directories(resources);
        std::filesystem::create_directories(writable);
        files.SetResourceRoot(resources);
        files.SetWritablePath(writable);
    }
    // Runs before the temporary folder member is destroyed, so the shared instance no longer
    // points into it by then.
    ~FileUtilsTest() override { files.Reset(); }
};

TEST_F(FileUtilsTest, FolderPathsEndWithASlash)
{
    // None of the folders named in this test is created, so the paths are completed as text and
    // kept even if nothing exists there.
    files.SetWritablePath(root.Path() + "w");
    EXPECT_EQ(root.Path() + "w/", files.GetWritablePath());
    files.SetSearchPaths({root.Path() + "a", "b/", ""});
    EXPECT_EQ((std::vector<std::string>{root.Path() + "a/", resources + "b/"}), files.GetSearchPaths())
        << "relative search paths live in the resource folder; empty ones are dropped";
}

TEST_F(FileUtilsTest, SearchPathsStartAsTheResourceFolderAndFollowIt)
{
    // No search path was set here: the single entry comes from the resource root given in the
    // fixture's constructor.
    EXPECT_EQ((std::vector<std::string>{resources}), files.GetSearchPaths());
}

TEST_F(FileUtilsTest, NamesResolveThroughTheSearchPathsInOrder)
{
    // "both.txt" is in the writable folder and among the resources; the
    // first search path that holds a name wins.
    root.Write("writable/both.txt", "w");
    root.Write("res/both.txt", "r");
    root.Write("res/only-res.txt", "r");
    root.Write("writable/only-writable.txt", "w");
    root.Write("back/only-back.txt", "b");

    // With true the path goes to the front and with false to the end, which gives writable,
    // resources, back.
    files.AddSearchPath(writable, true);
    files.AddSearchPath(root.Path() + "back", false);
    ASSERT_EQ((std::vector<std::string>{writable, resources, root.Path() + "back/"}), files.GetSearchPaths());

    struct Row {
        const char* name;
        std::string expected;
    };
    // An empty expected path means not found, and an empty name counts as not found too.
    const Row rows[] = {
        {"both.txt", writable + "both.txt"},
        {"only-res.txt", resources + "only-res.txt"},
        {"only-writable.txt", writable + "only-writable.txt"},
        {"only-back.txt", root.Path() + "back/only-back.txt"},
        {"missing.txt", ""},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(row.expected, files.FullPathForFilename(row.name)) << row.name;

    // Replacing the list changes the answer at once, cached or not.
    files.SetSearchPaths({resources});
    // The loop above resolved this name to the writable folder, so a stale cache entry would show
    // here.
    EXPECT_EQ(resources + "both.txt", files.FullPathForFilename("both.txt"));
    EXPECT_EQ("", files.FullPathForFilename("only-writable.txt"));
    // An absolute name comes back even though no such file exists, while a missing relative name
    // gives an empty string.
    EXPECT_EQ("/no/such/file", files.FullPathForFilename("/no/such/file")) << "absolute names stay as they are";
}

TEST_F(FileUtilsTest, ExistenceTellsFilesFromFolders)
{
    root.Write("res/dir/file.txt", "x");
    struct Row {
        std::string name;
        bool file;
        bool directory;
    };
    // The "nothing" row is false in both columns, so neither check may be written as the opposite
    // of the other.
    const Row rows[] = {
        {"dir/file.txt", true, false},
        {"dir", false, true},
        {"dir/", false, true},
        {"nothing", false, false},
        {resources + "dir/file.txt", true, false},
        {resources + "dir", false, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.file, files.IsFileExist(row.name)) << row.name;
        EXPECT_EQ(row.directory, files.IsDirectoryExist(row.name)) << row.name;
    }
}

TEST_F(FileUtilsTest, ReadsTellAFailedReadFromAnEmptyFile)
{
    root.Write("res/empty.txt", "");
    // The length is given because a plain string literal would end at the NUL after the first
    // letter.
    root.Write("res/text.txt", std::string("a\0b\n", 4));
    root.Write("res/folder/inner.txt", "x");

    struct Row {
        const char* name;
        bool readable;
        std::string content;
    };
    // The empty file and the missing one have the same content here, and only the optional's state
    // tells them apart.
    const Row rows[] = {
        {"empty.txt", true, ""},
        {"text.txt", true, std::string("a\0b\n", 4)},
        {"missing.txt", false, ""},
        {"folder", false, ""},
    };
    for (const Row& row : rows) {
        auto text = files.ReadText(row.name);
        auto bytes = files.ReadBytes(row.name);
        // Stops the test on a mismatch, so the optionals below are not dereferenced while empty.
        ASSERT_EQ(row.readable, text.has_value()) << row.name;
        ASSERT_EQ(row.readable, bytes.has_value()) << row.name;
        if (row.readable) {
            EXPECT_EQ(row.content, *text) << row.name;
            EXPECT_EQ(std::vector<std::uint8_t>(row.content.begin(), row.content.end()), *bytes) << row.name;
        }
    }
}

TEST_F(FileUtilsTest, PieceReadsGiveTheWholeFileInOrderAndTellAFailedRead)
{
    std::string content;
    // The i / 7 term breaks the repeat after 256 bytes: byte 256 would equal byte 0 without it,
    // but is 36 higher with it. Pieces that are swapped, lost or repeated therefore change the
    // result.
    for (int i = 0; i < 1000; ++i) content += char(i * 31 + i / 7);
    root.Write("res/data.bin", content);
    root.Write("res/empty.bin", "");
    root.Write("res/folder/inner.txt", "x");

    // Pieces that divide the file, that do not, and one larger than it.
    for (std::size_t piece : {1u, 100u, 333u, 1000u, 4096u}) {
        std::string seen;
        std::size_t largest = 0;
        EXPECT_TRUE(files.ReadPieces("data.bin", piece, [&](const void* data, std::size_t size) {
            seen.append(static_cast<const char*>(data), size);
            largest = std::max(largest, size);
        })) << piece;
        EXPECT_EQ(content, seen) << piece;
        // A piece may be shorter than asked for but not longer. With 333 the 1000 bytes leave one
        // over after three full pieces.
        EXPECT_LE(largest, piece);
    }

    // One counter serves all three reads and must end at 0: an empty file succeeds without a call,
    // and the two failures make none either.
    int calls = 0;
    auto count = [&calls](const void*, std::size_t) { ++calls; };
    EXPECT_TRUE(files.ReadPieces("empty.bin", 64, count));
    EXPECT_FALSE(files.ReadPieces("missing.bin", 64, count));
    EXPECT_FALSE(files.ReadPieces("folder", 64, count));
    EXPECT_EQ(0, calls);
}

TEST_F(FileUtilsTest, WritesAndRemovalsWorkInsideTheWritableFolder)
{
    EXPECT_TRUE(files.CreateDirectory("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(writable + "a/b/c"));
    EXPECT_TRUE(files.CreateDirectory("a/b/c")) << "an existing folder is fine";

    const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    EXPECT_TRUE(files.WriteBytes("a/b/c/data.bin", bytes, sizeof bytes));
    // Reads back by absolute path, because the writable folder is not among the search paths in
    // this test.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 3), files.ReadBytes(writable + "a/b/c/data.bin").value());
    EXPECT_TRUE(files.WriteText(writable + "a/note.txt", "hi"));
    EXPECT_EQ("hi", files.ReadText(writable + "a/note.txt").value());
    // Writing does not create missing parent folders; that takes CreateDirectory first.
    EXPECT_FALSE(files.WriteText("no/such/folder/x.txt", "hi"));

    EXPECT_TRUE(files.RemoveFile("a/note.txt"));
    EXPECT_FALSE(files.RemoveFile("a/note.txt")) << "already gone";
    EXPECT_FALSE(files.RemoveFile("a/b")) << "a folder is not a file";

    // The folder still holds b/c/data.bin at this point, so the removal has to be recursive.
    EXPECT_TRUE(files.RemoveDirectory("a"));
    EXPECT_FALSE(std::filesystem::exists(writable + "a"));
    EXPECT_FALSE(files.RemoveDirectory("a"));
}

TEST_F(FileUtilsTest, CachedLookUpsFollowRemovalAndPurge)
{
    files.AddSearchPath(writable, true);
    root.Write("res/f.txt", "res");
    root.Write("writable/f.txt", "writable");
    // This lookup also fills the cache with the writable path, which the removal below must then
    // forget.
    ASSERT_EQ(writable + "f.txt", files.FullPathForFilename("f.txt"));

    // A relative removal touches the writable copy alone, so the next lookup falls through to the
    // resource file.
    EXPECT_TRUE(files.RemoveFile("f.txt"));
    EXPECT_EQ(resources + "f.txt", files.FullPathForFilename("f.txt"))
        << "a removed file is not answered from the cache";

    // A file that appears behind the cache's back is seen after a purge.
    root.Write("writable/f.txt", "writable again");
    // Only the difference is checked, so the counter's earlier value does not matter.
    unsigned purges = files.GetPurgeCount();
    files.PurgeCachedEntries();
    EXPECT_EQ(purges + 1, files.GetPurgeCount());
    EXPECT_EQ("writable again", files.ReadText("f.txt").value());
}

TEST_F(FileUtilsTest, LookUpsOnAnotherThreadWhileTheMainThreadChangesSearchPaths)
{
    root.Write("res/common.txt", "common");
    root.Write("extra/only-extra.txt", "extra");
    const std::string extra = root.Path() + "extra/";

    std::atomic<bool> stop{false};
    // The reader only counts mismatches, and the main thread checks the total after the join.
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (!stop) {
            // Always reachable: the resource folder stays in every list.
            if (files.ReadText("common.txt").value_or("") != "common") ++failures;
            std::string path = files.FullPathForFilename("only-extra.txt");
            // Both an empty answer and the full path are right, depending on which list is in
            // force at that moment. A different path would mean a mixed state was read.
            if (!path.empty() && path != extra + "only-extra.txt") ++failures;
            if (!files.IsFileExist("common.txt")) ++failures;
            // The result is not needed: the call makes copying the list overlap with the changes
            // on the main thread.
            files.GetSearchPaths();
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Even rounds put the extra folder in front and odd ones at the end. The next call drops
        // it again, which is when the reader may find nothing.
        files.AddSearchPath(extra, i % 2 == 0);
        files.SetSearchPaths({resources});
        files.AddSearchPath(extra, true);
        files.PurgeCachedEntries();
        files.SetSearchPaths({extra, resources});
    }
    // Must come before the join, or the reader's loop would not end. Nothing between starting the
    // thread and joining it may return early, since destroying a joinable thread terminates the
    // program.
    stop = true;
    reader.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
