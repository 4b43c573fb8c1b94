#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"
#include "Tovera/utils/DownloadMgr.h"

struct sqlite3;

namespace Engine {
class HttpResponse;
}

namespace Tovera {

// One patch folder of a scene.
struct RequireData {
    std::string m_remoteFolder; // under the version folder on the server
    std::string m_localFolder;  // in the writable folder, and the last part of its address
    bool m_isZip = false;
};

enum PATCH_STATE {
    PATCH_IDLE = 0,
    PATCH_CHECK_VERSION = 1,
    PATCH_CHECK_PLATFORM = 2,
    PATCH_CHECK_SCENE_DATA = 3,
    PATCH_DOWNLOAD_SCENE_DATA = 4,
    PATCH_FINISHED = 5,
};

// Component 10: the app-version check, the platform status check, and each
// scene's patch data, checked and downloaded folder by folder through its
// DownloadMgr, with the results reported to Lua callback tables.
//
//   patches:AddSceneRequireData(3, "scene3", "scene3/", true)      -- Lua
//   patches:CheckSceneVersionData(3, { OnGameVersionResoult = ..., OnProgress = ... }, 0)
//
// The app version code with which a scene's data was last found complete
// is kept in the table LastUpdateVersion of the "PatchManager" database, so
// that after an app update every version difference is fetched.
//
// Main thread, except the folder failures that an unpacking reports on a
// pool thread; they and the per-frame step share the state's lock.
class PatchMgr : public IComp, public IProcess, public ILuaBridge, public std::enable_shared_from_this<PatchMgr> {
public:
    enum FailReason {
        FAIL_NONE = 0,
        FAIL_REQUEST = 1,
        FAIL_VERSION = 2,
        FAIL_PLATFORM = 3,
    };
    static const char* const DATABASE_NAME; // "PatchManager"
    static const char* const TABLE_NAME;    // "LastUpdateVersion"
    static constexpr int MAX_FAIL_COUNT = 3;

    // The patch address when the setting "patchWithCDN" is empty: version
    // folder, then the remote folder.
    static std::string BuiltInPatchTemplate();

    PatchMgr();
    ~PatchMgr() override;
    PatchMgr(const PatchMgr&) = delete;
    PatchMgr& operator=(const PatchMgr&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    void OnStop() override;
    void Process(float dt) override;
    void RegisterLua() override;

    bool CheckVersion(LuaBind::LuaRef table);
    bool CheckPlatformStatus(LuaBind::LuaRef table);
    bool CheckSceneVersionData(int sceneId, LuaBind::LuaRef table, int query);
    bool DownloadSceneData(int sceneId, LuaBind::LuaRef table);
    void SetDownloadCB(LuaBind::LuaRef table);
    void StopCheckSceneData();
    void AddSceneRequireData(int sceneId, const std::string& remoteFolder, const std::string& localFolder, bool isZip);
    void ClearAllRequireData();
    void ClearCallback();
    bool IsFinish() const { return m_state.GetState() == PATCH_FINISHED; }
    bool IsSuccess() const;
    int GetFailReason() const;
    float GetPercentage() const;
    int GetCurrentDonwloadSceneId() const;
    bool IsDownloadBefore(int sceneId) const;
    bool IsExistGameData(int sceneId) const { return IsDownloadBefore(sceneId); }

    PATCH_STATE GetState() const { return m_state.GetState(); }
    const std::shared_ptr<DownloadMgr>& GetDownloadMgr() const { return m_downloadMgr; }

    // The reader of the version and platform replies: the text of the first
    // child element of the root. parsed tells a reply that is not XML with a
    // root from one without that text.
    static bool ReadCheckReply(const Engine::HttpResponse& response, bool& parsed, std::string& text);

    // Tovera.GetPatchMgr(): component 10, or nil.
    static std::shared_ptr<PatchMgr> GetCompForLua();

private:
    bool IsIdle() const;
    void RunVersionCheck();
    void RunPlatformCheck();
    void QueueCheck(const std::string& url, std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> answer);
    void Finished(bool success, bool upToDate, int reason);
    void StartFolder(const RequireData& data, bool download);
    void OnDownloadFailed(DownloadMgr::ErrorType error, const std::string& message);
    void StepSceneData(bool download);
    void ReportFinished();
    void ReportProgress();
    bool WriteRecord(int sceneId, int versionCode);
    void LoadRecords();

    Nodrik::FiniteState<PATCH_STATE, PATCH_IDLE> m_state;
    int m_failCount = 0;
    bool m_isUpToDate = false;
    bool m_isSuccess = false;
    int m_failReason = FAIL_NONE;
    int m_query = 0;
    std::shared_ptr<DownloadMgr> m_downloadMgr;
    std::map<int, std::vector<RequireData>> m_requireData;
    int m_sceneId = -1;
    int m_dataIndex = 0;
    std::function<void(bool)> m_checkResultCB;
    std::function<void(int, bool, bool)> m_sceneCheckCB;
    std::function<void(int, bool, bool)> m_sceneResultCB;
    std::function<void(int, int)> m_sceneProgressCB;
    std::map<int, int> m_lastUpdate;
    sqlite3* m_database = nullptr;
    bool m_stopped = false;
};

} // namespace Tovera
