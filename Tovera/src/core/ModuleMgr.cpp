#include "Tovera/core/ModuleMgr.h"

#include "Nodrik/TraceReport.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/LuaState.h"

#include "Engine/FileUtils.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"

#include <vector>

namespace Tovera {

const char* const ModuleMgr::PRELOAD_SCRIPT = "ToveraLua/PreLoad.lua";
const char* const ModuleMgr::MAIN_SCRIPT = "ToveraLua/main.lua";

namespace {

// Names of the module callback table, spelled as the scripts spell them.
const char* const kIsReadyToStop = "IsReadyToStop";
const char* const kStopModule = "StopModule";
const char* const kStartModule = "StartModule";
const char* const kEnterModule = "EnterModule";
const char* const kNotifyOnBaseConnected = "NotifyOnBaseConnected";
const char* const kNotifyOnBaseDisConnected = "NotifyOnBaseDisConnected";
const char* const kNotifyOnBackClick = "NotifyOnBackClick";
const char* const kNotifyOnAppEnterBackground = "NotifyOnAppEnterBackground";
const char* const kNotifyOnAppEnterForeground = "NotifyOnAppEnterForeground";
const char* const kNotifyOnChangeSceneStart = "NotifyOnChangeSceneStart";
const char* const kNotifyOnChangeSceneComplete = "NotifyOnChangeSceneComplete";
const char* const kNotifyOnAppScreenSizeChanged = "NotifyOnAppScreenSizeChanged";

bool IsTruthy(const LuaBind::LuaRef& value)
{
    return !value.IsNil() && !(value.IsBool() && !value.Cast<bool>());
}

// Runs one Lua step; a Lua error is reported and answers false.
template <class Step>
bool RunStep(const char* operation, int id, Step step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, operation, e.what());
        report.Detail("  module: %d", id);
    }
    return false;
}

std::string ReplaceFirst(const std::string& path, const std::string& from, const std::string& to)
{
    std::string result = path;
    size_t at = result.find(from);
    if (at != std::string::npos) {
        result.replace(at, from.size(), to);
    }
    return result;
}

} // namespace

ModuleMgr::ModuleMgr() = default;

ModuleMgr::~ModuleMgr() = default;

ModuleMgr::MODULE_STATE ModuleMgr::GetState() const
{
    return m_state.GetState();
}

bool ModuleMgr::IsRegistered() const
{
    return m_state.GetState() == MODULE_STATE_REGISTERED;
}

void ModuleMgr::StartLua()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_state.ChangeState(MODULE_STATE_SCRIPTS_RUN);
    LoadScript(PRELOAD_SCRIPT);
    LoadScript(MAIN_SCRIPT);
}

void ModuleMgr::RegisterCallbackFromLua(const LuaBind::LuaRef& table)
{
    m_callbacks = table;
    m_state.ChangeState(MODULE_STATE_REGISTERED);
}

void ModuleMgr::LoadScript(const std::string& path)
{
    const std::string dat = ReplaceFirst(path, ".lua", ".dat");
    const std::string luac = ReplaceFirst(path, ".lua", ".luac");
    std::shared_ptr<CompMgr> comps = m_compMgr.lock();
    std::shared_ptr<FileManager> files =
        comps ? std::dynamic_pointer_cast<FileManager>(comps->GetComp(COMP_ID_FILE_MANAGER)) : nullptr;
    FileManager local;
    FileManager& fileMgr = files ? *files : local;

    if (fileMgr.IsFileExist(luac, APP_FOLDER_WRITABLE) || fileMgr.IsFileExist(dat, APP_FOLDER_WRITABLE) ||
        fileMgr.IsFileExist(path, APP_FOLDER_WRITABLE)) {
        RunScriptFile(Engine::FileUtils::GetInstance().GetWritablePath() + FileManager::CheckPrefix(path));
        return;
    }
    if (fileMgr.IsFileExist(dat, APP_FOLDER_SEARCH_PATHS) || fileMgr.IsFileExist(luac, APP_FOLDER_SEARCH_PATHS) ||
        fileMgr.IsFileExist(path, APP_FOLDER_SEARCH_PATHS)) {
        RunScriptFile(path);
        return;
    }
    // The app cannot come up without its start-up scripts: say so.
    Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, "ModuleMgr::LoadScript", "Script not found");
    report.Detail("  path: %s", path);
}

void ModuleMgr::AddModule(int id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsRegistered() || m_enterPending.count(id) != 0 || m_entered.count(id) != 0) {
        return;
    }
    m_startPending.insert(id);
}

void ModuleMgr::RemoveModule(int id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsRegistered() || m_entered.count(id) == 0) {
        return;
    }
    m_stopPending.insert(id);
}

void ModuleMgr::SetSceneBundle(const LuaBind::LuaRef& bundle)
{
    m_sceneBundle = bundle;
}

void ModuleMgr::SetIsOnEnter(bool onEnter)
{
    m_onEnter = onEnter;
}

bool ModuleMgr::IsAllStopped() const
{
    return m_stopPending.empty();
}

LuaBind::LuaRef ModuleMgr::GetLuaFunc(const std::string& name)
{
    lua_State* L = LuaEngineState();
    return L ? LuaBind::LuaRef::Global(L, name.c_str()) : LuaBind::LuaRef();
}

LuaBind::LuaRef ModuleMgr::GetLuaVariable(const std::string& name)
{
    return GetLuaFunc(name);
}

void ModuleMgr::Process(float dt)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    (void)dt;
    if (m_state.Tick() != MODULE_STATE_REGISTERED) {
        return;
    }
    if (!m_stopPending.empty()) {
        StopStep();
    } else if (!m_startPending.empty()) {
        StartStep();
    } else if (!m_enterPending.empty() && m_onEnter) {
        EnterStep();
    }
}

void ModuleMgr::StopStep()
{
    std::vector<int> ids(m_stopPending.begin(), m_stopPending.end());
    for (int id : ids) {
        LuaBind::LuaRef answer;
        if (!RunStep("ModuleMgr::IsReadyToStop", id, [&] { answer = m_callbacks.CallMethod(kIsReadyToStop, id); })) {
            return;
        }
        // Anything but a table counts as "not yet, stop looking".
        if (!answer.IsTable()) {
            return;
        }
        if (IsTruthy(answer.RawGet(1))) {
            if (!RunStep("ModuleMgr::StopModule", id, [&] { m_callbacks.CallMethod(kStopModule, id); })) {
                return;
            }
            m_entered.erase(id);
            m_stopPending.erase(id);
        } else if (!IsTruthy(answer.RawGet(2))) {
            return;
        }
    }
}

void ModuleMgr::StartStep()
{
    int id = *m_startPending.begin();
    if (RunStep("ModuleMgr::StartModule", id, [&] { m_callbacks.CallMethod(kStartModule, id, m_sceneBundle); })) {
        m_startPending.erase(id);
        m_enterPending.insert(id);
    }
}

void ModuleMgr::EnterStep()
{
    int id = *m_enterPending.begin();
    if (RunStep("ModuleMgr::EnterModule", id, [&] { m_callbacks.CallMethod(kEnterModule, id, m_sceneBundle); })) {
        m_enterPending.erase(id);
        m_entered.insert(id);
    }
}

void ModuleMgr::NotifyOnBaseConnected()
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnBaseConnected);
    }
}

void ModuleMgr::NotifyOnBaseDisconnected(int reason)
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnBaseDisConnected, reason);
    }
}

void ModuleMgr::NotifyOnBackClick()
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnBackClick);
    }
}

void ModuleMgr::NotifyOnAppEnterBackground()
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnAppEnterBackground);
    }
}

void ModuleMgr::NotifyOnAppEnterForeground()
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnAppEnterForeground);
    }
}

void ModuleMgr::NotifyOnChangeSceneStart(int id, int fromSceneId, int toSceneId)
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnChangeSceneStart, id, fromSceneId, toSceneId);
    }
}

void ModuleMgr::NotifyOnChangeSceneComplete(int id, int sceneId)
{
    if (IsRegistered()) {
        m_callbacks.CallMethod(kNotifyOnChangeSceneComplete, id, sceneId);
    }
}

void ModuleMgr::NotifyOnAppScreenSizeChanged(int width, int height)
{
    if (!IsRegistered() || !m_callbacks.IsTable()) {
        return;
    }
    if (m_callbacks.Get(kNotifyOnAppScreenSizeChanged).IsFunction()) {
        m_callbacks.CallMethod(kNotifyOnAppScreenSizeChanged, width, height);
    }
}

void ModuleMgr::ReleaseLua()
{
    m_callbacks = LuaBind::LuaRef();
    m_sceneBundle = LuaBind::LuaRef();
}

void ModuleMgr::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<ModuleMgr>("ModuleMgr")
        .AddFunction("RegisterCallback", &ModuleMgr::RegisterCallbackFromLua)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
