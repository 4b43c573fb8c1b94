/*
 * Exercises the file component of a running framework on real files: names and folders, reads and
 * writes, the key/value store, search paths, hex and picture conversion, and the rule about
 * threads. The fixture starts the framework, runs one frame and then fetches the component. Tests
 * prepare files with Write and look for them with Exists, which both bypass the component, so its
 * path handling is not checked against itself. What scripts receive is read back from the run's
 * log, where TestLog lines begin with "lua ".
 */
#include "support/FrameworkRun.h"

#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompMgr.h"

#include "Engine/FileUtils.h"
#include "Nodrik/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace TestSupport;
using Tovera::APP_FOLDER_SEARCH_PATHS;
using Tovera::APP_FOLDER_WRITABLE;
using Tovera::FileManager;

namespace {

typedef std::vector<std::string> Lines;

// Component 6 as the running framework has it, on the "files" resources.
class FileManagerTest : public ::testing::Test {
protected:
    FileManagerTest() : run("files")
    {
        // The component belongs to the running framework, so it is fetched only after the start
        // and a first frame.
        run.Start();
        run.Frame();
        files = FileManager::GetFileMgr();
    }

    // Creates the parent folders as needed, which the component's own SaveFile does not do, and
    // replaces an existing file.
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::path path(run.writable + name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // True for folders as well as files; the removal test relies on that for "out".
    bool Exists(const std::string& name) { return std::filesystem::exists(run.writable + name); }

    // Declared before files, so it is destroyed after it: the fixture lets go of the component
    // while the framework still exists.
    FrameworkRun run;
    std::shared_ptr<FileManager> files;
};

TEST_F(FileManagerTest, WritableNamesMayBeRelativeOrFull)
{
    ASSERT_TRUE(files);
    Write("a/b.txt", "text");
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"a/b.txt", "a/b.txt"},
        {run.writable + "a/b.txt", "a/b.txt"},
        // The writable path inside a name is not a prefix: the name stays.
        {"x" + run.writable + "a/b.txt", "x" + run.writable + "a/b.txt"},
        {"", ""},
    };
    // A full name loses the writable path only when it starts with it. With a writable folder of
    // /tmp/w/, the name /tmp/w/a/b.txt becomes a/b.txt, while x/tmp/w/a/b.txt stays whole.
    for (const Case& c : cases) {
        EXPECT_EQ(FileManager::CheckPrefix(c.name), c.expected) << c.name;
    }
    EXPECT_TRUE(files->IsFileExist("a/b.txt", APP_FOLDER_WRITABLE));
    EXPECT_TRUE(files->IsFileExist(run.writable + "a/b.txt", APP_FOLDER_WRITABLE));
    EXPECT_TRUE(files->IsDirectory("a", APP_FOLDER_WRITABLE));
    EXPECT_EQ(files->ReadTextFile("a/b.txt", APP_FOLDER_WRITABLE), "text");
    // Through the search paths: the writable folder comes first, then the resources.
    EXPECT_TRUE(files->IsFileExist("a/b.txt", APP_FOLDER_SEARCH_PATHS));
    // The same name is found among the resources but not in the writable folder, which shows that
    // the folder argument really limits the lookup.
    EXPECT_TRUE(files->IsFileExist("data/two-lines.txt", APP_FOLDER_SEARCH_PATHS));
    EXPECT_FALSE(files->IsFileExist("data/two-lines.txt", APP_FOLDER_WRITABLE));
}

// A missing file is an ordinary result and reads as empty, so the readers do not tell it from an
// empty file. A folder number that is not known is a caller's mistake and throws from each of the
// four methods.
TEST_F(FileManagerTest, MissingFilesAndUnknownFolders)
{
    EXPECT_EQ(files->ReadTextFile("none.txt", APP_FOLDER_WRITABLE), "");
    EXPECT_TRUE(files->ReadFile("none.txt", APP_FOLDER_SEARCH_PATHS).empty());
    for (int folder : {2, -1}) {
        SCOPED_TRACE(folder);
        try {
            // EXPECT_THROW cannot look inside the exception, hence the try block; the line after
            // this call is reached only when nothing was thrown.
            files->ReadTextFile("a.txt", folder);
            ADD_FAILURE() << "no exception";
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(e.GetText(), "Not implemented");
            EXPECT_EQ(e.GetFile(), "Tovera/src/FileManager");
            EXPECT_EQ(e.GetFunction(), "ReadTextFile");
        }
        EXPECT_THROW(files->IsFileExist("a.txt", folder), Nodrik::Exception);
        EXPECT_THROW(files->IsDirectory("a.txt", folder), Nodrik::Exception);
        EXPECT_THROW(files->ReadFile("a.txt", folder), Nodrik::Exception);
    }
}

TEST_F(FileManagerTest, WritingAndRemovingStayInsideTheWritableFolder)
{
    EXPECT_FALSE(files->SaveFile("out/data.bin", "\x01\x02\x03", 3)); // no folder yet: cannot open
    EXPECT_FALSE(Exists("out/data.bin"));
    // Makes both levels, out and out/deeper, in one call. The save that failed above then
    // succeeds, this time under a full name.
    EXPECT_TRUE(files->createDirectory("out/deeper"));
    EXPECT_TRUE(files->SaveFile(run.writable + "out/data.bin", "\x01\x02\x03", 3));
    EXPECT_EQ(files->ReadFile("out/data.bin", APP_FOLDER_WRITABLE), (std::vector<std::uint8_t>{1, 2, 3}));
    files->RemoveFile("out/data.bin");
    EXPECT_FALSE(Exists("out/data.bin"));

    // Names that would reach the writable folder itself or leave it.
    Write("keep.txt", "kept");
    // The writable path ends in a slash, so the first parent_path only drops that slash and the
    // second goes up a level: /tmp/w/ gives /tmp/w and then /tmp.
    const std::string outside = std::filesystem::path(run.writable).parent_path().parent_path().string();
    for (const std::string& name : {std::string(), run.writable, std::string(".."), std::string("out/../.."),
                                    std::string("../keep.txt"), std::string("/")}) {
        SCOPED_TRACE(name);
        // keep.txt lies directly in the writable folder, so its loss would betray a removal of
        // that folder. With "/x" added, each of these names must be refused for creation too; the
        // empty one becomes "/x".
        files->removeDirectory(name);
        files->RemoveFile(name);
        EXPECT_FALSE(files->createDirectory(name + "/x"));
        EXPECT_TRUE(Exists("keep.txt"));
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    // Names that end at the folder itself once "." steps are taken, or once the
    // system cuts them at a zero byte.
    for (const std::string& name : {std::string("."), std::string("./"), std::string("./."),
                                    std::string("\0out/deeper", 11), std::string("out\0/..", 7)}) {
        SCOPED_TRACE(name);
        files->removeDirectory(name);
        files->RemoveFile(name);
        EXPECT_TRUE(Exists("keep.txt"));
        EXPECT_TRUE(Exists("out/deeper"));
    }
    // The folder still holds "deeper", so this also shows that a removal takes the contents along.
    files->removeDirectory("out");
    EXPECT_FALSE(Exists("out"));
}

// An empty key is neither stored nor found, and a key that was never set reads as an empty string.
// Scripts see the same store as C++ callers.
TEST_F(FileManagerTest, KeyValueStoreIgnoresEmptyKeys)
{
    files->SaveGameData("", "nothing");
    EXPECT_EQ(files->LoadGameData(""), "");
    files->SaveGameData("LANGUAGE_SETTING", "en");
    EXPECT_EQ(files->LoadGameData("LANGUAGE_SETTING"), "en");
    EXPECT_EQ(files->LoadGameData("NEVER_SET"), "");
    EXPECT_TRUE(run.Lua("TestLog(Tovera.GetFileMgr():LoadGameData('LANGUAGE_SETTING'))"));
    EXPECT_EQ(run.log->lines.back(), "lua en");
}

TEST_F(FileManagerTest, RememberedSearchPathsSurviveASceneChange)
{
    const std::string kept = run.writable + "kept/";
    const std::string passing = run.writable + "passing/";
    // Adding the same path twice must leave one entry. The other path, added with both flags
    // false, is in use now but gone after the scene change.
    files->AddSearchPath(kept, true, true);
    files->AddSearchPath(kept, true, true);
    files->AddSearchPath(passing, false, false);
    auto count = [](const std::vector<std::string>& list, const std::string& path) {
        return std::count(list.begin(), list.end(), path);
    };
    // The copy is built from iterators of two separate calls, which is valid only as long as
    // GetRememberedSearchPaths returns a reference. Two returned copies would not form a range.
    EXPECT_EQ(count({files->GetRememberedSearchPaths().begin(), files->GetRememberedSearchPaths().end()}, kept), 1);
    EXPECT_EQ(files->GetRememberedSearchPaths().front(), kept);
    EXPECT_EQ(count(Engine::FileUtils::GetInstance().GetSearchPaths(), passing), 1);

    // main.lua of these resources asks for no scene; a change does the recovery.
    ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(3, {})"));
    // The change takes several frames, so the search paths are read only after these have run.
    run.Frames(12);
    std::vector<std::string> after = Engine::FileUtils::GetInstance().GetSearchPaths();
    // Recovery must neither keep the passing path nor add the remembered one a second time.
    EXPECT_EQ(count(after, passing), 0);
    EXPECT_EQ(count(after, kept), 1);
}

TEST_F(FileManagerTest, FileReadAsHexArrivesOnTheMainThread)
{
    // The length is needed because the first byte is zero; without it the string would be empty.
    Write("pic.bin", std::string("\x00\xAB\x7F", 3));
    Write("empty.bin", "");
    ASSERT_TRUE(run.Lua("local f = Tovera.GetFileMgr()"
                        " f:GetFileDataToString('pic.bin', function(t) TestLog('hex ' .. t) end)"
                        " f:GetFileDataToString('empty.bin', function(t) TestLog('empty [' .. t .. ']') end)"
                        " f:GetFileDataToString('missing.bin', function(t) TestLog('missing') end)"));
    // The reads run on threads of their own: give them real time.
    ASSERT_TRUE(run.FramesUntil("lua hex 00AB7F", 5000, true));
    // An empty file still calls back, with empty text, while a missing file does not call back at
    // all.
    ASSERT_TRUE(run.FramesUntil("lua empty []", 5000, true));
    // A callback that must not come offers no line to wait for. A few more frames are run once the
    // other two reads have arrived.
    run.Frames(5);
    EXPECT_TRUE(run.log->With("lua missing").empty());
}

// Digits are taken in pairs: "ABC" has one full pair and gives AB, and "zz1g" splits into zz,
// which is 00, and 1g, which is 10. These functions are static, so no framework is started.
// BytesToHex writes capital letters.
TEST(FileManagerHexTest, HexTextDecoding)
{
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"ab", {0xAB}},
        {"AB", {0xAB}},
        {"00AB7F", {0x00, 0xAB, 0x7F}},
        {"ABC", {0xAB}},        // last odd digit ignored
        {"zz1g", {0x00, 0x10}}, // non-digits count as 0
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileManager::HexToBytes(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(FileManager::BytesToHex({0x00, 0xAB, 0x7F}), "00AB7F");
}

TEST_F(FileManagerTest, PicturesReadAsHexAreSavedAgainAndFailuresSaySo)
{
    // A 1 x 1 PNG, red with half alpha, as GetFileDataToString would give it.
    const std::string png = "89504E470D0A1A0A0000000D49484452000000010000000108060000001F15C489"
                            "0000000D49444154789C63F8CFC0D00000048101802C55CEB00000000049454E44AE426082";
    ASSERT_TRUE(files->createDirectory("image"));
    EXPECT_TRUE(files->SaveStringToImage("image/x.png", png));
    std::vector<std::uint8_t> saved = files->ReadFile("image/x.png", APP_FOLDER_WRITABLE);
    // A PNG file opens with an eight-byte signature whose second byte is 'P'. The size check
    // guards the index on the next line.
    ASSERT_GT(saved.size(), 8u);
    EXPECT_EQ(saved[1], 'P');
    EXPECT_TRUE(files->SaveStringToImage("image/x.jpg", png));
    // JPEG data starts with FF while the source bytes are a PNG, so the file name decides the
    // format and the picture is really encoded again. A missing file would make at(0) throw.
    EXPECT_EQ(files->ReadFile("image/x.jpg", APP_FOLDER_WRITABLE).at(0), 0xFF);

    struct Case {
        const char* path;
        std::string hex;
    } failures[] = {
        {"image/y.png", "00AB"}, // no picture
        {"image/y.bmp", png},    // no format for the name
        {"missing/y.png", png},  // no folder
        {"../y.png", png},       // outside the writable folder
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(files->SaveStringToImage(c.path, c.hex)) << c.path;
    }
    // Bytes that are no picture must not leave a file behind.
    EXPECT_FALSE(Exists("image/y.png"));
    // "zz" decodes to a single zero byte, which is no picture, and the script gets false and not
    // an error.
    EXPECT_TRUE(run.Lua("TestLog(tostring(Tovera.GetFileMgr():SaveStringToImage('image/z.png', 'zz')))"));
    EXPECT_EQ(run.log->lines.back(), "lua false");
}

TEST_F(FileManagerTest, ObjectsMadeFromLuaAreNotTheComponent)
{
    // The 0 must stand for the search paths, since this file is not found in the writable folder
    // and only the resources have it. The object works by itself, but component 6 stays the one
    // that the framework made.
    ASSERT_TRUE(run.Lua("local own = Tovera.FileManager()"
                        " TestLog(tostring(own:IsFileExist('data/two-lines.txt', 0)))"));
    EXPECT_EQ(run.log->lines.back(), "lua true");
    EXPECT_EQ(Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(6), files);
}

} // namespace

using FileManagerDeathTest = FileManagerTest;

// Files and the key/value store belong to the thread that drives the
// framework; checking builds trap a call from another thread.
TEST_F(FileManagerDeathTest, CallsFromAnotherThreadAbort)
{
    // In this style the child process runs the test program again from the start, up to the
    // checked statement, and does not continue from a fork of a process that may already have
    // other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(files);
    ASSERT_TRUE(files->SaveFile("bound.txt", "x", 1));
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { files->SaveGameData("KEY", "value"); }, "FAIL: SaveGameData - Called off its thread"},
        {[&] { files->IsFileExist("bound.txt", APP_FOLDER_WRITABLE); }, "FAIL: IsFileExist - Called off its thread"},
        {[&] { files->AddSearchPath("elsewhere/", false, true); }, "FAIL: AddSearchPath - Called off its thread"},
        {[&] { files->GetFileDataToString("bound.txt", [](const std::string&) {}); },
         "FAIL: GetFileDataToString - Called off its thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The abort on the new thread ends the whole child process. If the call returned instead,
        // the join would finish, the child would survive and the check would fail. The message is
        // matched as a regular expression against the child's error output.
        EXPECT_DEATH(std::thread(c.call).join(), c.message);
    }
    // The calls died in child processes, so the component in this one must still work on its own
    // thread.
    EXPECT_TRUE(files->IsFileExist("bound.txt", APP_FOLDER_WRITABLE));
}
