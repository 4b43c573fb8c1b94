/*
 * Runs a DownloadMgr against a scripted web server and checks what it leaves behind: the files in
 * the local scene1 folder, the LocalVersion.json record, the requests made and the errors
 * reported. Tests serve a Version.json, seed the local folder where needed, then call Check to
 * compare versions and, where files are wanted, start the download. Both steps only progress while
 * the fixture pumps frames, so a test waits on IsFinish or on a state of the disk. The failures
 * vector and the server's request log build up across steps and must be cleared between rounds
 * within one test.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Engine/FileUtils.h"
#include "Nodrik/ThreadPool.h"
#include "TestSupport/TempFolder.h"
#include "TestSupport/ZipFixture.h"
#include "Tovera/utils/DownloadMgr.h"
#include "Tovera/utils/MD5Checksum.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::CMD5Checksum;
using Tovera::DownloadMgr;

namespace {

// A file that cannot be opened yields an empty string, so a missing download shows up as a content
// mismatch. Binary mode keeps the bytes exact, which the digests taken from this text depend on.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parse result is ignored on purpose of use: empty text leaves a null value, which has size 0
// and no members. Tests can therefore ask for the record before it exists.
Json::Value ParseRecord(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors);
    return value;
}

std::string JsonText(const Json::Value& value)
{
    return Json::writeString(Json::StreamWriterBuilder(), value);
}

class DownloadMgrTest : public ::testing::Test {
protected:
    DownloadMgrTest()
    {
        // The environment is chosen before Start, and the server is cleared after it, so that the
        // request counts in the tests begin at zero. The base URL is taken from the started
        // server.
        run.ChooseEnvironment("testing");
        run.Start();
        run.server.Clear();
        patches = std::make_shared<DownloadMgr>();
        base = run.server.Url("/data/scene1/", true);
    }

    // Serves a manifest and the files it lists under /data/scene1/.
    void Serve(const std::string& manifest, const std::map<std::string, WebReply>& files)
    {
        run.server.Route("/data/scene1/Version.json", {WebReply{200, manifest}});
        for (const auto& [name, reply] : files) run.server.Route("/data/scene1/" + name, {reply});
    }

    // A zip archive served from a file, and its digest.
    std::string Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // The digest is computed over the finished archive's bytes, the same bytes FileReply later
        // serves. EXPECT is used because ASSERT cannot appear in a function that returns a value.
        const std::string path = archives.Path() + name;
        EXPECT_TRUE(MakeZip(path, entries));
        return CMD5Checksum::GetMD5OfString(ReadAll(path));
    }

    WebReply FileReply(const std::string& name)
    {
        WebReply reply;
        reply.bodyFile = archives.Path() + name;
        return reply;
    }

    // Records each error as its number, followed by a space and at most 40 characters of the
    // message when there is one. Error 3 with no message becomes "3", with "bad" it becomes "3
    // bad". The callback holds a pointer to the fixture.
    auto Failure()
    {
        return [this](DownloadMgr::ErrorType error, const std::string& message) {
            failures.push_back(std::to_string(error) + (message.empty() ? "" : " " + message.substr(0, 40)));
        };
    }

    // True means the comparison ended within the frames allowed, not that it succeeded: a broken
    // manifest also finishes. The outcome is read from IsComparisonVersion and failures. The 7
    // becomes the query of the manifest request.
    bool Check(bool strict = false)
    {
        patches->UpdateVersion(base, "scene1/", isZip, strict, Failure(), 7);
        return run.FramesUntil([&] { return patches->IsFinish(); });
    }

    // Called after Check with the same strict value. Like Check, it returns true for a run that
    // finished with errors, so tests look at failures as well.
    bool Download(bool strict = false)
    {
        patches->UpdateGameData(base, "scene1/", isZip, strict, Failure());
        return run.FramesUntil([&] { return patches->IsFinish(); });
    }

    std::string Local(const std::string& name) { return ReadAll(run.framework.writable + "scene1/" + name); }
    Json::Value Record() { return ParseRecord(Local("LocalVersion.json")); }
    void WriteLocal(const std::string& name, const std::string& text)
    {
        // Creates the parent folders first, so nested names such as "b/c.txt" work. A failed
        // ASSERT here leaves only this helper; the calling test carries on.
        const std::filesystem::path path = run.framework.writable + "scene1/" + name;
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(Engine::FileUtils::GetInstance().WriteText(path.string(), text));
    }
    // Lists requests other than the manifest as path, "?" and query, for example
    // "/data/scene1/b.txt?version=1". The "?" is added even when the query is empty.
    std::vector<std::string> FilePaths()
    {
        std::vector<std::string> paths;
        for (const WebRequest& request : run.server.Requests()) {
            if (request.path != "/data/scene1/Version.json") paths.push_back(request.path + "?" + request.query);
        }
        return paths;
    }

    // Declared first and so destroyed last: the downloader and the archive folder go away before
    // the server and framework they are used with.
    ContentRun run;
    TempFolder archives;
    std::shared_ptr<DownloadMgr> patches;
    std::string base;
    // Check and Download pass this on, so a test with archives sets it before its first Check.
    bool isZip = false;
    std::vector<std::string> failures;
};

TEST_F(DownloadMgrTest, ManifestEqualToTheRecordIsUpToDateWithoutRequests)
{
    // d.m4a is in neither the record nor the folder, yet the result is still up to date: such an
    // entry does not count as a difference. The two other files must exist on disk, since a
    // recorded file that is missing is fetched again.
    Serve("{\"a.png\": 2, \"b/c.txt\": 1, \"d.m4a\": 9}", {});
    WriteLocal("LocalVersion.json", "{\"a.png\": 2, \"b/c.txt\": 1}");
    WriteLocal("a.png", "A");
    WriteLocal("b/c.txt", "C");
    ASSERT_TRUE(Check());
    EXPECT_TRUE(patches->IsComparisonVersion());
    EXPECT_TRUE(failures.empty());
    std::vector<WebRequest> seen = run.server.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("/data/scene1/Version.json", seen[0].path);
    EXPECT_EQ("7", seen[0].query);
}

TEST_F(DownloadMgrTest, PlainFilesDownloadThreeAtATimeAndAreRecorded)
{
    std::map<std::string, WebReply> files;
    Json::Value manifest;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "img/f" + std::to_string(i) + ".png";
        WebReply reply{200, "picture " + std::to_string(i)};
        // The delay keeps transfers open long enough to overlap, so that sampling once per frame
        // can see the peak.
        reply.delayMs = 60;
        files[name] = reply;
        manifest[name] = i + 1;
    }
    // Has no served reply. The count of five requests below proves it is not asked for, and it
    // must stay out of the record too.
    manifest["voice.wav"] = 1;
    Serve(JsonText(manifest), files);
    ASSERT_TRUE(Check());
    EXPECT_FALSE(patches->IsComparisonVersion());

    // Called directly rather than through Download because the wait must also sample
    // GetInProgressCount. With five files waiting, a peak of exactly 3 shows the limit is both
    // reached and kept.
    patches->UpdateGameData(base, "scene1/", false, false, Failure());
    size_t most = 0;
    ASSERT_TRUE(run.FramesUntil([&] {
        most = std::max(most, patches->GetInProgressCount());
        return patches->IsFinish();
    }));
    EXPECT_EQ(3u, most);
    EXPECT_TRUE(failures.empty());
    for (int i = 0; i < 5; ++i) {
        const std::string name = "img/f" + std::to_string(i) + ".png";
        EXPECT_EQ("picture " + std::to_string(i), Local(name));
        EXPECT_EQ(i + 1, Record()[name].asInt()) << name;
    }
    EXPECT_FALSE(Record().isMember("voice.wav"));
    EXPECT_EQ(5u, FilePaths().size());
    // Searched rather than compared by position, as parallel transfers give no fixed order. f0 has
    // version 1 in the manifest, hence "version=1".
    const std::vector<std::string> paths = FilePaths();
    EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), "/data/scene1/img/f0.png?version=1"));
}

TEST_F(DownloadMgrTest, LowerRemoteVersionsAreKeptUnlessStrict)
{
    Serve("{\"a.txt\": 3}", {{"a.txt", WebReply{200, "three"}}});
    WriteLocal("LocalVersion.json", "{\"a.txt\": 4}");
    WriteLocal("a.txt", "four");
    // Local 4 against remote 3: the plain check keeps the local file, while the strict one treats
    // the difference as an update. The strict download then takes the record down from 4 to 3.
    ASSERT_TRUE(Check());
    EXPECT_TRUE(patches->IsComparisonVersion());
    ASSERT_TRUE(Check(true));
    EXPECT_FALSE(patches->IsComparisonVersion());
    ASSERT_TRUE(Download(true));
    EXPECT_EQ("three", Local("a.txt"));
    EXPECT_EQ(3, Record()["a.txt"].asInt());
}

// The mends of the record: one that cannot be read counts as empty, and a
// file it lists that is gone from disk is fetched again.
TEST_F(DownloadMgrTest, UnreadableRecordAndMissingFilesAreFetchedAgain)
{
    Serve("{\"a.txt\": 1, \"b.txt\": 1}", {{"a.txt", WebReply{200, "a"}}, {"b.txt", WebReply{200, "b"}}});
    // The text breaks off inside the second name, so it is not valid JSON.
    WriteLocal("LocalVersion.json", "{\"a.txt\": 1, \"b.t");
    ASSERT_TRUE(Check());
    ASSERT_TRUE(Download());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(2u, FilePaths().size());

    std::filesystem::remove(run.framework.writable + "scene1/b.txt");
    // Empties the request log so that FilePaths shows the second round alone. a.txt is not served
    // this time because it is still on disk at its recorded version.
    run.server.Clear();
    Serve("{\"a.txt\": 1, \"b.txt\": 1}", {{"b.txt", WebReply{200, "b again"}}});
    ASSERT_TRUE(Check());
    EXPECT_FALSE(patches->IsComparisonVersion());
    ASSERT_TRUE(Download());
    EXPECT_EQ((std::vector<std::string>{"/data/scene1/b.txt?version=1"}), FilePaths());
    EXPECT_EQ("b again", Local("b.txt"));
}

TEST_F(DownloadMgrTest, ArchivesComeFirstAreCheckedUnpackedAndRemoved)
{
    isZip = true;
    const std::string digest = Archive("pack.zip", {{"img/in.png", "inside"}, {"top.txt", "top"}});
    // For an archive the manifest value is its MD5 digest instead of a number, and it is sent as
    // "md5=" rather than "version=". totalSize is not a file: the single request expected below
    // would reveal a fetch of it.
    Serve("{\"pack.zip\": \"" + digest + "\", \"totalSize\": 1000}", {{"pack.zip", FileReply("pack.zip")}});
    ASSERT_TRUE(Check());
    ASSERT_TRUE(Download());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ("inside", Local("img/in.png"));
    EXPECT_EQ("top", Local("top.txt"));
    EXPECT_FALSE(std::filesystem::exists(run.framework.writable + "scene1/pack.zip"));
    EXPECT_EQ(digest, Record()["pack.zip"].asString());
    EXPECT_EQ((std::vector<std::string>{"/data/scene1/pack.zip?md5=" + digest}), FilePaths());
    EXPECT_EQ(100.0f, patches->GetPercentage());
}

// Every way an archive goes wrong fails the folder once, through the final
// check, and records nothing.
TEST_F(DownloadMgrTest, ArchiveFaultsEndTheRunWithTheirError)
{
    isZip = true;
    const std::string good = Archive("good.zip", {{"a.txt", "a"}});
    const std::string evil = Archive("evil.zip", {{"ok.txt", "ok"}, {"../../outside.txt", "x"}});
    std::string noise(30000, '\0');
    // Fills the entry with varied bytes: i = 1 gives 7919 >> 3 = 989, kept as its low byte 221,
    // and i = 2 gives 1979, kept as 187.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919) >> 3);
    Archive("whole.zip", {{"n.bin", noise}});
    const std::string whole = ReadAll(archives.Path() + "whole.zip");
    // A zip without a comment ends in a 22-byte end record, so dropping 40 bytes removes that and
    // part of the directory before it. The digest is taken from the shortened bytes, which lets
    // the archive pass the MD5 check and fail at unpacking.
    archives.Write("cut.zip", whole.substr(0, whole.size() - 40));
    const std::string cut = CMD5Checksum::GetMD5OfString(whole.substr(0, whole.size() - 40));
    struct Case {
        std::string what;
        std::string digest;
        WebReply reply;
        DownloadMgr::ErrorType error;
    } cases[] = {
        {"html page", good, WebReply{200, "<html>Not here</html>"}, DownloadMgr::MD5_DIFFERENT_FAIL},
        {"wrong digest", std::string(32, 'a'), FileReply("good.zip"), DownloadMgr::MD5_DIFFERENT_FAIL},
        {"missing", good, WebReply{404}, DownloadMgr::DOWNLOAD_FAIL},
        {"cut archive", cut, FileReply("cut.zip"), DownloadMgr::UNZIP_FAIL},
        {"entry outside", evil, FileReply("evil.zip"), DownloadMgr::UNZIP_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One downloader serves all the cases, so the log, the routes and the failures start
        // afresh each time.
        run.server.Clear();
        failures.clear();
        Serve("{\"p.zip\": \"" + c.digest + "\"}", {{"p.zip", c.reply}});
        ASSERT_TRUE(Check());
        ASSERT_TRUE(Download());
        // Exact equality demands one report with an empty message, since any text would follow the
        // number.
        EXPECT_EQ((std::vector<std::string>{std::to_string(c.error)}), failures);
        EXPECT_FALSE(Record().isMember("p.zip"));
        EXPECT_FALSE(std::filesystem::exists(run.framework.writable + "scene1/p.zip"));
        EXPECT_FALSE(std::filesystem::exists(run.framework.writable + "outside.txt"));
    }
}

TEST_F(DownloadMgrTest, ManifestFaultsFailAtOnce)
{
    struct Case {
        std::vector<WebReply> replies;
        DownloadMgr::ErrorType error;
    } cases[] = {
        {{WebReply{500}}, DownloadMgr::VERSION_DOWNLOAD_FAIL},
        {{WebReply{200, "{\"a.txt\": 1,"}}, DownloadMgr::VERSION_PARSE_FAIL},
        {{WebReply{200, "{\"../escape.txt\": 1}"}}, DownloadMgr::VERSION_PARSE_FAIL},
        {{WebReply{200, "{\"/etc/passwd\": 1}"}}, DownloadMgr::VERSION_PARSE_FAIL},
        {{WebReply{200, "{\"p.zip\": \"../../x\"}"}}, DownloadMgr::VERSION_PARSE_FAIL},
    };
    for (const Case& c : cases) {
        run.server.Clear();
        failures.clear();
        run.server.Route("/data/scene1/Version.json", c.replies);
        ASSERT_TRUE(Check());
        ASSERT_EQ(1u, failures.size());
        // The match must be at position 0. The trailing space requires a message and stops error 1
        // from matching a report of error 12.
        EXPECT_EQ(0u, failures[0].find(std::to_string(c.error) + " ")) << failures[0];
        EXPECT_TRUE(FilePaths().empty());
    }
}

// A run killed half-way leaves a folder whose record lists exactly what is
// in place; the next run completes it.
TEST_F(DownloadMgrTest, KilledRunLeavesAConsistentFolderAndTheNextRunCompletesIt)
{
    Json::Value manifest;
    std::map<std::string, WebReply> files;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i);
        WebReply reply{200, std::string(20000, static_cast<char>('a' + i))};
        // f0 and f1 arrive whole, while the other four trickle in as 10 chunks of 2000 bytes. That
        // leaves transfers open when the record reaches two entries.
        if (i >= 2) {
            reply.chunkBytes = 2000;
            reply.chunkDelayMs = 50;
        }
        files[name] = reply;
        manifest[name] = 1;
    }
    Serve(JsonText(manifest), files);
    ASSERT_TRUE(Check());
    patches->UpdateGameData(base, "scene1/", false, false, Failure());
    // Reads the record from disk each frame, so it passes only if entries are written while the
    // run is still going.
    ASSERT_TRUE(run.FramesUntil([&] { return Record().size() >= 2; }));
    patches.reset(); // killed: its transfers are dropped
    // Frames keep running after the downloader is gone, giving late work a chance to disturb the
    // folder before it is inspected.
    run.FramesFor(100);

    const Json::Value record = Record();
    for (const std::string& name : record.getMemberNames()) {
        EXPECT_EQ(files[name].body, Local(name)) << name;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(run.framework.writable + "scene1")) {
        EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();
    }

    // A new object knows nothing of the first run, so only the folder and its record carry over.
    patches = std::make_shared<DownloadMgr>();
    ASSERT_TRUE(Check());
    ASSERT_TRUE(Download());
    EXPECT_TRUE(failures.empty());
    for (const auto& [name, reply] : files) EXPECT_EQ(reply.body, Local(name)) << name;
    EXPECT_EQ(6u, Record().size());
}

// The pool is the process's: a downloader starts it when nobody did and
// never takes it down under its other users.
TEST_F(DownloadMgrTest, ThePoolOutlivesItsDownloaders)
{
    ASSERT_TRUE(Nodrik::ThreadPool::IsRunning());
    const Nodrik::Uint32 threads = Nodrik::ThreadPool::GetNumThreads();
    auto second = std::make_shared<DownloadMgr>();
    second.reset();
    // With the fixture's own downloader gone too, none made by this test is left. An unchanged
    // thread count and a completed job show the pool still works, beyond merely reporting that it
    // runs.
    patches.reset();
    EXPECT_TRUE(Nodrik::ThreadPool::IsRunning());
    EXPECT_EQ(threads, Nodrik::ThreadPool::GetNumThreads());
    auto work = Nodrik::ThreadPool::SubmitWork("check", "DownloadMgrTest", [] {});
    EXPECT_TRUE(work->WaitForComplete(10000));
}

// Tells two cases apart: an empty string has the well-known MD5 of zero bytes, while a file that
// cannot be read gives an empty result instead of that digest.
TEST(MD5ChecksumOfNothingTest, EmptyInputsGiveTheDigestOfNoBytes)
{
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", CMD5Checksum::GetMD5OfString(""));
    EXPECT_EQ("", CMD5Checksum::GetMD5("/nonexistent/file.zip"));
}

} // namespace
