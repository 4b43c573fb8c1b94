#include "Tovera/components/PatchMgr.h"

#include <sqlite3.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>

#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Trace.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/IDeviceInfo.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/utils/XmlDocument.h"

namespace Tovera {

const char* const PatchMgr::DATABASE_NAME = "PatchManager";
const char* const PatchMgr::TABLE_NAME = "LastUpdateVersion";

namespace {

std::shared_ptr<CompMgr> Manager()
{
    return Baal::GetInstance()->GetCompMgr();
}

std::shared_ptr<Environment> Settings()
{
    return FindComp<Environment>(COMP_ID_ENVIRONMENT);
}

std::string Setting(const char* tag)
{
    std::shared_ptr<Environment> settings = Settings();
    return settings ? settings->GetSetting()->GetTagData(tag) : std::string();
}

// A method of a Lua table, looked up when called and skipped when it is no
// longer a function; what it raises is reported, not passed on.
template <class... Args>
void CallMethod(const LuaBind::LuaRef& table, const char* name, const Args&... args)
{
    if (!table.IsTable() || !table.Get(name).IsFunction()) return;
    Nodrik::ExceptionCatcher<void> call([&] { table.CallMethod(name, args...); });
}

bool HasFunctions(const LuaBind::LuaRef& table, std::initializer_list<const char*> names)
{
    if (!table.IsTable()) return false;
    return std::all_of(names.begin(), names.end(), [&](const char* name) { return table.Get(name).IsFunction(); });
}

} // namespace

bool PatchMgr::ReadCheckReply(const Engine::HttpResponse& response, bool& parsed, std::string& text)
{
    parsed = false;
    if (!response.IsSucceed()) return false;
    const std::vector<char>& body = response.GetResponseData();
    tinyxml2::XMLDocument document;
    if (body.empty() || !ParseXmlDocument(document, body.data(), body.size())) {
        return false;
    }
    parsed = true;
    const tinyxml2::XMLElement* child = document.RootElement()->FirstChildElement();
    if (child == nullptr || child->GetText() == nullptr) return false;
    text = child->GetText();
    return true;
}

std::string PatchMgr::BuiltInPatchTemplate()
{
    return Environment::GetServers().productionCdnScheme + Environment::PRODUCTION_CDN_DOMAIN() +
           "/kv2/pvx_mobile/data/%s/%s/";
}

PatchMgr::PatchMgr() : m_downloadMgr(std::make_shared<DownloadMgr>()) {}

PatchMgr::~PatchMgr()
{
    if (m_database != nullptr) sqlite3_close(m_database);
}

bool PatchMgr::IsReadyToStart()
{
    std::shared_ptr<CompMgr> compMgr = Manager();
    if (!compMgr) return false;
    // Waits for each of them that this build holds: one that is not part of
    // it would otherwise hold up the whole start-up.
    for (int id : {COMP_ID_ENVIRONMENT, COMP_ID_DEVICE_UTILITY, COMP_ID_RESOURCE_MANAGER, COMP_ID_FILE_MANAGER,
                   COMP_ID_SQLITE}) {
        if (compMgr->IsContain(id) && !compMgr->IsStartUp(id)) return false;
    }
    return true;
}

void PatchMgr::OnStart()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_stopped = false;
    LoadRecords();
}

void PatchMgr::OnStop()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    // Nothing that is still on its way reaches a stopped component.
    m_stopped = true;
    m_downloadMgr->StopDownload();
    ClearCallback();
    if (m_database != nullptr) {
        sqlite3_close(m_database);
        m_database = nullptr;
    }
}

void PatchMgr::LoadRecords()
{
    m_lastUpdate.clear();
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    const std::string folder = files.GetWritablePath() + "sql/";
    files.CreateDirectory(folder);
    const std::string path = folder + DATABASE_NAME + ".db";
    if (sqlite3_open(path.c_str(), &m_database) != SQLITE_OK) {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "PatchMgr::OnStart", sqlite3_errmsg(m_database));
        sqlite3_close(m_database);
        m_database = nullptr;
        return;
    }
    const std::string create =
        std::string("CREATE TABLE IF NOT EXISTS ") + TABLE_NAME + "( SceneId INT PRIMARY KEY, VersionCode INT )";
    sqlite3_exec(m_database, create.c_str(), nullptr, nullptr, nullptr);
    const std::string read = std::string("SELECT [SceneId], [VersionCode] FROM ") + TABLE_NAME;
    auto row = [](void* user, int columns, char** values, char**) -> int {
        if (columns < 2 || values[0] == nullptr || values[1] == nullptr) return 0;
        char* end = nullptr;
        const long scene = std::strtol(values[0], &end, 10);
        if (*values[0] == '\0' || *end != '\0') return 0;
        const long code = std::strtol(values[1], &end, 10);
        if (*values[1] == '\0' || *end != '\0') return 0;
        (*static_cast<std::map<int, int>*>(user))[static_cast<int>(scene)] = static_cast<int>(code);
        return 0;
    };
    sqlite3_exec(m_database, read.c_str(), row, &m_lastUpdate, nullptr);
}

bool PatchMgr::WriteRecord(int sceneId, int versionCode)
{
    if (m_database == nullptr) return false;
    const std::string write = Nodrik::Sprintf(std::string("INSERT OR REPLACE INTO ") + TABLE_NAME +
                                                  "( SceneId, VersionCode ) VALUES ( %d, %d )",
                                              sceneId, versionCode);
    return sqlite3_exec(m_database, write.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PatchMgr::IsIdle() const
{
    const PATCH_STATE state = m_state.GetState();
    return (state == PATCH_IDLE || state == PATCH_FINISHED) && !m_state.IsChangePending();
}

bool PatchMgr::CheckVersion(LuaBind::LuaRef table)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (!IsIdle()) return false;
    m_isSuccess = false;
    m_state.ChangeState(PATCH_CHECK_VERSION);
    ClearCallback();
    if (HasFunctions(table, {"OnVersionResoult"})) {
        m_checkResultCB = [table](bool ok) { CallMethod(table, "OnVersionResoult", ok); };
    }
    return true;
}

bool PatchMgr::CheckPlatformStatus(LuaBind::LuaRef table)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (!IsIdle()) return false;
    m_isSuccess = false;
    m_state.ChangeState(PATCH_CHECK_PLATFORM);
    ClearCallback();
    if (HasFunctions(table, {"OnPlatformResoult"})) {
        m_checkResultCB = [table](bool ok) { CallMethod(table, "OnPlatformResoult", ok); };
    }
    return true;
}

bool PatchMgr::CheckSceneVersionData(int sceneId, LuaBind::LuaRef table, int query)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (!IsIdle()) return false;
    m_sceneId = sceneId;
    m_dataIndex = 0;
    m_state.ChangeState(PATCH_CHECK_SCENE_DATA);
    m_isUpToDate = true;
    m_isSuccess = false;
    m_query = query;
    ClearCallback();
    if (HasFunctions(table, {"OnGameVersionResoult", "OnProgress"})) {
        m_sceneCheckCB = [table](int scene, bool ok, bool upToDate) {
            CallMethod(table, "OnGameVersionResoult", scene, ok, upToDate);
        };
        m_sceneProgressCB = [table](int scene, int percent) { CallMethod(table, "OnProgress", scene, percent); };
    }
    return true;
}

bool PatchMgr::DownloadSceneData(int sceneId, LuaBind::LuaRef table)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (!IsIdle()) return false;
    m_sceneId = sceneId;
    m_dataIndex = 0;
    m_state.ChangeState(PATCH_DOWNLOAD_SCENE_DATA);
    m_isSuccess = false;
    ClearCallback();
    SetDownloadCB(table);
    return true;
}

void PatchMgr::SetDownloadCB(LuaBind::LuaRef table)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (!HasFunctions(table, {"OnResult", "OnProgress"})) return;
    m_sceneResultCB = [table](int scene, bool ok, bool upToDate) {
        CallMethod(table, "OnResult", scene, ok, upToDate);
    };
    m_sceneProgressCB = [table](int scene, int percent) { CallMethod(table, "OnProgress", scene, percent); };
}

void PatchMgr::StopCheckSceneData()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (m_state.GetState() != PATCH_CHECK_SCENE_DATA) return;
    m_state.ChangeState(PATCH_IDLE);
    m_sceneId = -1;
    m_downloadMgr->StopDownload();
    ClearCallback();
}

void PatchMgr::AddSceneRequireData(int sceneId, const std::string& remoteFolder, const std::string& localFolder,
                                   bool isZip)
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    std::vector<RequireData>& list = m_requireData[sceneId];
    for (const RequireData& data : list) {
        if (data.m_remoteFolder == remoteFolder && data.m_localFolder == localFolder) return;
    }
    list.push_back(RequireData{remoteFolder, localFolder, isZip});
}

void PatchMgr::ClearAllRequireData()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_requireData.clear();
}

void PatchMgr::ClearCallback()
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    m_checkResultCB = nullptr;
    m_sceneCheckCB = nullptr;
    m_sceneResultCB = nullptr;
    m_sceneProgressCB = nullptr;
}

bool PatchMgr::IsSuccess() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_isSuccess;
}

int PatchMgr::GetFailReason() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_failReason;
}

int PatchMgr::GetCurrentDonwloadSceneId() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_sceneId;
}

bool PatchMgr::IsDownloadBefore(int sceneId) const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    return m_lastUpdate.count(sceneId) != 0;
}

float PatchMgr::GetPercentage() const
{
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (m_isSuccess) return 100.0f;
    const PATCH_STATE state = m_state.GetState();
    if (state != PATCH_CHECK_SCENE_DATA && state != PATCH_DOWNLOAD_SCENE_DATA) return 0.0f;
    auto list = m_requireData.find(m_sceneId);
    if (list == m_requireData.end()) return 0.0f;
    if (list->second.empty()) return 100.0f;
    const float count = static_cast<float>(list->second.size());
    return m_downloadMgr->GetPercentage() / count + static_cast<float>(std::max(m_dataIndex - 1, 0)) * (100.0f / count);
}

void PatchMgr::Process(float dt)
{
    (void)dt;
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    const PATCH_STATE state = m_state.Tick();
    const bool first = m_state.IsStateEntered();
    switch (state) {
    case PATCH_CHECK_VERSION:
        if (first) RunVersionCheck();
        break;
    case PATCH_CHECK_PLATFORM:
        if (first) RunPlatformCheck();
        break;
    case PATCH_CHECK_SCENE_DATA:
        StepSceneData(false);
        break;
    case PATCH_DOWNLOAD_SCENE_DATA:
        StepSceneData(true);
        break;
    case PATCH_FINISHED:
        if (first) ReportFinished();
        break;
    case PATCH_IDLE:
        break;
    }
}

void PatchMgr::StepSceneData(bool download)
{
    if (m_downloadMgr->IsFinish()) {
        auto list = m_requireData.find(m_sceneId);
        const bool hasList = list != m_requireData.end();
        if (!download) {
            if (!hasList) {
                Finished(true, m_downloadMgr->IsComparisonVersion(), FAIL_NONE);
            } else if (m_dataIndex < static_cast<int>(list->second.size())) {
                m_isUpToDate = m_isUpToDate && m_downloadMgr->IsComparisonVersion();
                const RequireData data = list->second[m_dataIndex];
                ++m_dataIndex;
                StartFolder(data, false);
            } else {
                Finished(true, m_isUpToDate && m_downloadMgr->IsComparisonVersion(), FAIL_NONE);
            }
        } else if (!hasList || m_dataIndex >= static_cast<int>(list->second.size())) {
            Finished(true, true, FAIL_NONE);
        } else {
            const RequireData data = list->second[m_dataIndex];
            ++m_dataIndex;
            StartFolder(data, true);
        }
    }
    ReportProgress();
}

void PatchMgr::ReportProgress()
{
    std::function<void(int, int)> progress = m_sceneProgressCB;
    if (progress) progress(m_sceneId, static_cast<int>(GetPercentage()));
}

void PatchMgr::Finished(bool success, bool upToDate, int reason)
{
    m_state.ChangeState(PATCH_FINISHED);
    m_isSuccess = success;
    m_isUpToDate = upToDate;
    m_failReason = reason;
}

void PatchMgr::ReportFinished()
{
    // The run is closed before the scripts hear of it: a callback that asks
    // for the next run (a download after a check) must find it undisturbed.
    const auto checkResult = m_checkResultCB;
    const auto sceneCallbacks = {m_sceneCheckCB, m_sceneResultCB};
    const int sceneId = m_sceneId;
    const bool success = m_isSuccess;
    const bool upToDate = m_isUpToDate;
    m_downloadMgr->SetComparison(-1);
    m_sceneId = -1;
    m_query = 0;
    if (checkResult) checkResult(success);
    for (const auto& callback : sceneCallbacks) {
        if (!callback) continue;
        const int code = DeviceFacts::VersionCode();
        if (success && upToDate && code > 0 && WriteRecord(sceneId, code)) m_lastUpdate[sceneId] = code;
        callback(sceneId, success, upToDate);
    }
}

void PatchMgr::StartFolder(const RequireData& data, bool download)
{
    const int code = DeviceFacts::VersionCode();
    auto recorded = m_lastUpdate.find(m_sceneId);
    const bool strict = recorded == m_lastUpdate.end() || (code != 0 && code != recorded->second);
    std::string base = Setting(SettingXML::TAG_PATCH_WITH_CDN);
    if (base.empty()) {
        std::shared_ptr<Environment> settings = Settings();
        base = settings ? settings->ReplaceCDNDomain(BuiltInPatchTemplate()) : BuiltInPatchTemplate();
    }
    std::string url;
    try {
        // The template comes from the downloaded settings: only the
        // formatter reads it, and a template that does not fit fails the folder.
        url = Nodrik::Sprintf(base, DeviceFacts::CurrentVersionFolder(), data.m_remoteFolder);
    } catch (const std::exception& error) {
        OnDownloadFailed(DownloadMgr::VERSION_DOWNLOAD_FAIL, error.what());
        return;
    }
    if (url.empty() || url.back() != '/') url += "/";
    url += data.m_localFolder;
    std::weak_ptr<PatchMgr> weak = weak_from_this();
    auto failed = [weak](DownloadMgr::ErrorType error, const std::string& message) {
        if (std::shared_ptr<PatchMgr> self = weak.lock()) self->OnDownloadFailed(error, message);
    };
    if (download) {
        m_downloadMgr->UpdateGameData(url, data.m_localFolder, data.m_isZip, strict, failed);
    } else {
        m_downloadMgr->UpdateVersion(url, data.m_localFolder, data.m_isZip, strict, failed, m_query);
    }
}

void PatchMgr::OnDownloadFailed(DownloadMgr::ErrorType error, const std::string& message)
{
    (void)message;
    Nodrik::Mutex::scoped_lock lock(m_state.GetMutex());
    if (m_stopped) return;
    if (m_failCount == MAX_FAIL_COUNT) {
        Finished(false, m_downloadMgr->IsComparisonVersion(), error);
        m_failCount = 0;
        return;
    }
    m_state.ChangeState(PATCH_DOWNLOAD_SCENE_DATA);
    --m_dataIndex;
    ++m_failCount;
}

void PatchMgr::QueueCheck(const std::string& url,
                          std::function<void(const std::shared_ptr<Engine::HttpResponse>&)> answer)
{
    auto queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
    // The queue never answers an address that is not a web address: such a
    // check would wait for ever, so it fails at once.
    if (!queue || !Engine::HttpClient::IsFetchableUrl(url)) {
        Finished(false, m_isUpToDate, FAIL_REQUEST);
        return;
    }
    std::weak_ptr<PatchMgr> weak = weak_from_this();
    queue->LoadHttpRequest(
        url, {}, {}, 0,
        [weak, answer](std::shared_ptr<Engine::HttpResponse> response) {
            std::shared_ptr<PatchMgr> self = weak.lock();
            if (!self) return;
            Nodrik::Mutex::scoped_lock lock(self->m_state.GetMutex());
            if (!self->m_stopped) answer(response);
        },
        nullptr, 3, 1, 5000, false);
}

void PatchMgr::RunVersionCheck()
{
    std::string url;
    try {
        url = Nodrik::Sprintf(Setting(SettingXML::TAG_CURRENT_VERSION), Setting(SettingXML::TAG_GAME_ID),
                              DeviceFacts::UserClientType(), "0");
    } catch (const std::exception&) {
        url.clear();
    }
    QueueCheck(url, [this](const std::shared_ptr<Engine::HttpResponse>& response) {
        bool parsed = false;
        std::string text;
        if (!ReadCheckReply(*response, parsed, text)) {
            Finished(false, m_isUpToDate, FAIL_REQUEST);
        } else if (text == DeviceFacts::Version()) {
            Finished(true, m_isUpToDate, FAIL_NONE);
        } else {
            Finished(false, m_isUpToDate, FAIL_VERSION);
        }
    });
}

void PatchMgr::RunPlatformCheck()
{
    QueueCheck(Setting(SettingXML::TAG_PLATFORM_STATUS), [this](const std::shared_ptr<Engine::HttpResponse>& response) {
        bool parsed = false;
        std::string text;
        const bool hasText = ReadCheckReply(*response, parsed, text);
        if (!parsed) {
            Finished(false, m_isUpToDate, FAIL_REQUEST);
        } else if (hasText && text == "0") {
            Finished(true, m_isUpToDate, FAIL_NONE);
        } else {
            Finished(false, m_isUpToDate, FAIL_PLATFORM);
        }
    });
}

std::shared_ptr<PatchMgr> PatchMgr::GetCompForLua()
{
    return FindComp<PatchMgr>(COMP_ID_PATCH);
}

void PatchMgr::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetPatchMgr", &PatchMgr::GetCompForLua)
        .BeginClass<PatchMgr>("PatchMgr")
        .AddFunction("CheckVersion", &PatchMgr::CheckVersion)
        .AddFunction("CheckPlatformStatus", &PatchMgr::CheckPlatformStatus)
        .AddFunction("CheckSceneVersionData", &PatchMgr::CheckSceneVersionData)
        .AddFunction("DownloadSceneData", &PatchMgr::DownloadSceneData)
        .AddFunction("SetDownloadCB", &PatchMgr::SetDownloadCB)
        .AddFunction("StopCheckSceneData", &PatchMgr::StopCheckSceneData)
        .AddFunction("AddSceneRequireData", &PatchMgr::AddSceneRequireData)
        .AddFunction("ClearAllRequireData", &PatchMgr::ClearAllRequireData)
        .AddFunction("ClearCallback", &PatchMgr::ClearCallback)
        .AddFunction("IsFinish", &PatchMgr::IsFinish)
        .AddFunction("IsSuccess", &PatchMgr::IsSuccess)
        .AddFunction("GetFailReason", &PatchMgr::GetFailReason)
        .AddFunction("GetPercentage", &PatchMgr::GetPercentage)
        .AddFunction("GetCurrentDonwloadSceneId", &PatchMgr::GetCurrentDonwloadSceneId)
        .AddFunction("IsDownloadBefore", &PatchMgr::IsDownloadBefore)
        .AddFunction("IsExistGameData", &PatchMgr::IsExistGameData)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
