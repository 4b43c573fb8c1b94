#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Engine/FileUtils.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/PatchMgr.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::PatchMgr;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scripts' callback tables log every call through TestLog.
const char* const kTables = R"(
Checks = { OnVersionResoult = function(self, ok) TestLog('version ' .. tostring(ok)) end,
           OnPlatformResoult = function(self, ok) TestLog('platform ' .. tostring(ok)) end }
Scene = { OnGameVersionResoult = function(self, s, ok, up) TestLog(string.format('checked %d %s %s', s, tostring(ok), tostring(up))) end,
          OnResult = function(self, s, ok, up) TestLog(string.format('result %d %s %s', s, tostring(ok), tostring(up))) end,
          OnProgress = function(self, s, p) TestLog(string.format('progress %d %d', s, p)) end }
Patches = Tovera.GetPatchMgr()
)";

class PatchMgrTest : public ::testing::Test {
protected:
    PatchMgrTest()
    {
        auto log = run.framework.log;
        run.framework.factory->kinds[Tovera::COMP_ID_SQLITE] =
            RecordingFactory::Kind{1, [log](int id) { return std::make_shared<RecordingComp>(id, log); }};
        run.ChooseEnvironment("testing");
        const std::string patch = run.server.Url("/patch/%s/%s/", true);
        run.server.Route("/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml",
                         {WebReply{200, "<S><testing><gameId>7</gameId><patchWithCDN>" + patch +
                                            "</patchWithCDN><currentVersionCheck>" +
                                            run.server.Url("/version?game=%s&amp;type=%d&amp;x=%s") +
                                            "</currentVersionCheck><platformStatus>" + run.server.Url("/status") +
                                            "</platformStatus></testing></S>"}});
    }

    void Start()
    {
        run.Start();
        ASSERT_TRUE(run.FramesUntil([] { return PatchMgr::GetCompForLua() != nullptr; }));
        ASSERT_TRUE(run.FramesUntil([this] { return run.framework.log->With("start 17").size() == 1; }));
        run.framework.Frames(3);
        ASSERT_TRUE(run.framework.Lua(kTables));
        patches = PatchMgr::GetCompForLua();
        run.server.Clear();
    }

    bool Lua(const std::string& code) { return run.framework.Lua(code); }
    bool Logged(const std::string& line)
    {
        return run.FramesUntil([&] { return !run.framework.log->With("lua " + line).empty(); });
    }
    std::vector<std::string> Progress(int scene)
    {
        return run.framework.log->With("lua progress " + std::to_string(scene));
    }

    // One folder: a manifest and its files under /patch/android/<remote>/<local>.
    void Folder(const std::string& remote, const std::string& local, const std::string& manifest,
                const std::map<std::string, std::string>& files = {})
    {
        const std::string base = "/patch/android/" + remote + "/" + local;
        run.server.Route(base + "Version.json", {WebReply{200, manifest}});
        for (const auto& [name, body] : files) run.server.Route(base + name, {WebReply{200, body}});
    }

    int RecordedVersion(int scene)
    {
        sqlite3* db = nullptr;
        int code = -1;
        if (sqlite3_open((run.framework.writable + "sql/PatchManager.db").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT VersionCode FROM LastUpdateVersion WHERE SceneId = ?", -1, &statement,
                               nullptr);
            sqlite3_bind_int(statement, 1, scene);
            if (sqlite3_step(statement) == SQLITE_ROW) code = sqlite3_column_int(statement, 0);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return code;
    }

    ContentRun run;
    std::shared_ptr<PatchMgr> patches;
};

TEST_F(PatchMgrTest, VersionAndPlatformChecks)
{
    Start();
    struct Case {
        std::string request; // "version" or "platform"
        WebReply reply;
        bool ok;
        int reason;
    } cases[] = {
        {"version", WebReply{200, "<r><v>1.2.3</v></r>"}, true, 0},
        {"version", WebReply{200, "<r><v>1.2.4</v></r>"}, false, 2},
        {"version", WebReply{500}, false, 1},
        {"version", WebReply{200, ""}, false, 1},
        {"platform", WebReply{200, "<r><s>0</s></r>"}, true, 0},
        {"platform", WebReply{200, "<r><s>1</s></r>"}, false, 3},
        {"platform", WebReply{200, "<html"}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request + " " + c.reply.body);
        run.server.Clear();
        run.framework.log->Clear();
        run.server.Route(c.request == "version" ? "/version" : "/status", {c.reply});
        ASSERT_TRUE(Lua(c.request == "version" ? "assert(Patches:CheckVersion(Checks))"
                                               : "assert(Patches:CheckPlatformStatus(Checks))"));
        ASSERT_TRUE(Logged(c.request + " " + (c.ok ? "true" : "false")));
        EXPECT_TRUE(patches->IsFinish());
        EXPECT_EQ(c.ok, patches->IsSuccess());
        EXPECT_EQ(c.reason, patches->GetFailReason());
    }
    std::vector<WebRequest> seen = run.server.RequestsFor("/status");
    ASSERT_FALSE(seen.empty());
    run.server.Clear();
    run.server.Route("/version", {WebReply{200, "<r><v>1.2.3</v></r>"}});
    ASSERT_TRUE(Lua("assert(Patches:CheckVersion(Checks))"));
    ASSERT_TRUE(Logged("version true"));
    ASSERT_EQ(1u, run.server.RequestsFor("/version").size());
    EXPECT_EQ("game=7&type=1057&x=0", run.server.RequestsFor("/version")[0].query);
}

TEST_F(PatchMgrTest, UpToDateSceneIsRecordedAndOneThatNeedsDataIsNot)
{
    Start();
    Folder("s1", "a/", "{\"x.txt\": 1}", {{"x.txt", "x"}});
    Folder("s1", "b/", "{\"y.txt\": 1}", {{"y.txt", "y"}});
    ASSERT_TRUE(Lua("Patches:AddSceneRequireData(1, 's1', 'a/', false)\n"
                    "Patches:AddSceneRequireData(1, 's1', 'a/', false)\n"
                    "Patches:AddSceneRequireData(1, 's1', 'b/', false)\n"
                    "assert(Patches:CheckSceneVersionData(1, Scene, 5))\n"
                    "assert(not Patches:CheckVersion(Checks))"));
    ASSERT_TRUE(Logged("checked 1 true false"));
    EXPECT_EQ(-1, RecordedVersion(1));
    EXPECT_FALSE(patches->IsDownloadBefore(1));
    // Each folder's manifest once, with the query number.
    ASSERT_EQ(1u, run.server.RequestsFor("/patch/android/s1/a/Version.json").size());
    EXPECT_EQ("5", run.server.RequestsFor("/patch/android/s1/a/Version.json")[0].query);
    EXPECT_EQ(1u, run.server.RequestsFor("/patch/android/s1/b/Version.json").size());

    ASSERT_TRUE(Lua("assert(Patches:DownloadSceneData(1, Scene))"));
    ASSERT_TRUE(Logged("result 1 true true"));
    EXPECT_EQ("x", ReadAll(run.framework.writable + "a/x.txt"));
    EXPECT_EQ("y", ReadAll(run.framework.writable + "b/y.txt"));

    run.framework.log->Clear();
    ASSERT_TRUE(Lua("assert(Patches:CheckSceneVersionData(1, Scene, 0))"));
    ASSERT_TRUE(Logged("checked 1 true true"));
    EXPECT_EQ(1002003, RecordedVersion(1));
    EXPECT_TRUE(patches->IsDownloadBefore(1));
    for (const std::string& line : Progress(1)) {
        const int percent = std::stoi(line.substr(line.rfind(' ') + 1));
        EXPECT_TRUE(percent >= 0 && percent <= 100) << line;
    }
    EXPECT_FALSE(Progress(1).empty());
}

// A failed folder is fetched again three times; then the scene ends with
// the folder's error.
TEST_F(PatchMgrTest, AFailingFolderIsTriedFourTimesThenTheSceneFailsWithItsError)
{
    Start();
    const std::string digest(32, 'b');
    Folder("s2", "c/", "{\"p.zip\": \"" + digest + "\"}");
    run.server.Route("/patch/android/s2/c/p.zip", {WebReply{404}});
    ASSERT_TRUE(Lua("Patches:AddSceneRequireData(2, 's2', 'c/', true)\n"
                    "assert(Patches:CheckSceneVersionData(2, Scene, 0))"));
    ASSERT_TRUE(Logged("checked 2 true false"));
    ASSERT_TRUE(Lua("assert(Patches:DownloadSceneData(2, Scene))"));
    ASSERT_TRUE(Logged("result 2 false false"));
    EXPECT_EQ(9, patches->GetFailReason());
    EXPECT_EQ(4u, run.server.RequestsFor("/patch/android/s2/c/p.zip").size());
    EXPECT_EQ(-1, RecordedVersion(2));

    // A check whose manifest cannot be had goes on as downloads of that
    // folder, which have no manifest to go by.
    run.server.Clear();
    run.framework.log->Clear();
    run.server.Route("/patch/android/s2/x/Version.json", {WebReply{500}});
    ASSERT_TRUE(Lua("Patches:ClearAllRequireData()\n"
                    "Patches:AddSceneRequireData(2, 's2', 'x/', false)\n"
                    "assert(Patches:CheckSceneVersionData(2, Scene, 0))"));
    ASSERT_TRUE(Logged("checked 2 false true"));
    EXPECT_EQ(5, patches->GetFailReason());
    EXPECT_EQ(3u, run.server.RequestsFor("/patch/android/s2/x/Version.json").size());
}

TEST_F(PatchMgrTest, AfterAnAppUpdateEveryDifferenceCounts)
{
    Start();
    Folder("s3", "d/", "{\"z.txt\": 3}", {{"z.txt", "three"}});
    Engine::FileUtils::GetInstance().CreateDirectory(run.framework.writable + "d");
    Engine::FileUtils::GetInstance().WriteText(run.framework.writable + "d/LocalVersion.json", "{\"z.txt\": 4}");
    Engine::FileUtils::GetInstance().WriteText(run.framework.writable + "d/z.txt", "four");
    ASSERT_TRUE(Lua("Patches:AddSceneRequireData(3, 's3', 'd/', false)\n"
                    "assert(Patches:CheckSceneVersionData(3, Scene, 0))"));
    // No record yet: strict, so the lower remote version counts.
    ASSERT_TRUE(Logged("checked 3 true false"));
    run.device->versionCode = 1002003;
    ASSERT_TRUE(Lua("assert(Patches:DownloadSceneData(3, Scene))"));
    ASSERT_TRUE(Logged("result 3 true true"));
    EXPECT_EQ("three", ReadAll(run.framework.writable + "d/z.txt"));
    EXPECT_EQ(1002003, RecordedVersion(3));
}

TEST_F(PatchMgrTest, ATableWithoutProgressGetsNoCallbacksButTheSceneIsHandled)
{
    Start();
    Folder("s4", "e/", "{}");
    ASSERT_TRUE(Lua("Patches:AddSceneRequireData(4, 's4', 'e/', false)\n"
                    "Quiet = { OnGameVersionResoult = function() TestLog('quiet called') end }\n"
                    "assert(Patches:CheckSceneVersionData(4, Quiet, 0))"));
    ASSERT_TRUE(run.FramesUntil([&] { return patches->IsFinish(); }));
    run.framework.Frames(3);
    EXPECT_TRUE(patches->IsSuccess());
    EXPECT_TRUE(run.framework.log->With("lua quiet").empty());
    EXPECT_EQ(1u, run.server.RequestsFor("/patch/android/s4/e/Version.json").size());
}

TEST_F(PatchMgrTest, NoAnswerReachesAStoppedComponent)
{
    Start();
    WebReply slow{200, "<r><v>1.2.3</v></r>"};
    slow.delayMs = 200;
    run.server.Route("/version", {slow});
    ASSERT_TRUE(Lua("assert(Patches:CheckVersion(Checks))\nPatches = nil"));
    ASSERT_TRUE(run.FramesUntil([&] { return run.server.RequestsFor("/version").size() == 1; }));
    // Held on here, so the answer finds the object: it must still reach nothing.
    std::shared_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    compMgr->RemoveComp(Tovera::COMP_ID_PATCH);
    ASSERT_TRUE(run.FramesUntil([&] { return !compMgr->IsContain(Tovera::COMP_ID_PATCH); }));
    run.FramesFor(400);
    EXPECT_TRUE(run.framework.log->With("lua version").empty());
    EXPECT_FALSE(patches->IsFinish());
}

} // namespace
