#include "Tovera/core/Baal.h"

#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/Environment.h"

#include "Tovera/core/CompFactory.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/CoreStrategy.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/core/ModuleMgr.h"
#include "Tovera/core/Processor.h"
#include "Tovera/cross/FacebookCross.h"
#include "Tovera/cross/PictureCross.h"
#include "Tovera/cross/VibrateCross.h"
#include "Tovera/utils/MD5Checksum.h"
#include "Tovera/utils/ParseXML.h"

#include "Engine/Application.h"
#include "Engine/EngineLua.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Engine/LuaEngine.h"
#include "Engine/ParticleRuntime.h"
#include "Engine/ScriptCipher.h"
#include "Engine/ScriptEngineManager.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"

#include <algorithm>

namespace Tovera {

namespace {

// The components every run starts with, in the order they are queued.
const int kStartUpComps[] = {
    COMP_ID_TASK_QUEUE,  COMP_ID_RESOURCE_MANAGER, COMP_ID_FILE_MANAGER,
    COMP_ID_ENVIRONMENT, COMP_ID_LOCALE,           COMP_ID_DEVICE_UTILITY,
    COMP_ID_SOUND,       COMP_ID_COUNTER,          COMP_ID_NET,
    COMP_ID_PATCH,       COMP_ID_SQLITE,           COMP_ID_WEB,
    COMP_ID_GLOBAL_FUNC,
};

} // namespace

Baal::Baal() = default;

Baal::~Baal() = default;

void Baal::Initailize(const std::shared_ptr<CompFactory>& factory)
{
    if (m_initialized) {
        return;
    }
    Engine::HttpClient::GetInstance()->SetTimeoutForConnect(HTTP_CONNECT_TIMEOUT_SECONDS);

    Engine::LuaEngine* lua = Engine::LuaEngine::GetInstance();
    Engine::ScriptEngineManager::SetScriptEngine(lua);
    lua->SetXXTEAKeyAndSign(Engine::GetBuildScriptKey(), Engine::GetBuildScriptSign());
    Engine::RegisterEngineLua(lua->GetLuaState());
    lua->AddLuaJsonPreload();
    RegisterParseXML(lua->GetLuaState());

    auto processor = Engine::MakeShared<Processor>();
    auto compMgr = std::make_shared<CompMgr>();
    auto moduleMgr = std::make_shared<ModuleMgr>();
    auto coreStrategy = std::make_shared<CoreStrategy>(compMgr, moduleMgr);
    std::atomic_store(&m_processor, processor);
    std::atomic_store(&m_compMgr, compMgr);
    std::atomic_store(&m_moduleMgr, moduleMgr);
    std::atomic_store(&m_coreStrategy, coreStrategy);

    compMgr->SetCompFactory(factory);
    compMgr->SetProcessor(processor);
    moduleMgr->SetCompMgr(compMgr);

    processor->RegisterLua();
    compMgr->RegisterLua();
    moduleMgr->RegisterLua();
    coreStrategy->RegisterLua();
    RegisterLua();

    for (int id : kStartUpComps) {
        compMgr->AddComp(id);
    }

    processor->AddProcessor(PROCESS_KEY_CORE_STRATEGY, coreStrategy);
    processor->AddProcessor(PROCESS_KEY_COMP_MGR, compMgr);
    processor->AddProcessor(PROCESS_KEY_MODULE_MGR, moduleMgr);
    processor->Start();

    Engine::ParticleRuntime::RegisterLua(lua->GetLuaState());

    m_initialized = true;
}

void Baal::Finalize()
{
    if (!m_initialized) {
        return;
    }
    std::shared_ptr<Processor> processor = GetProcessor();
    processor->Stop();
    processor->Clear();

    // Components are stopped before they go, so that they can hand back
    // what they hold (sessions, files, Lua references).
    GetCompMgr()->StopAll();
    GetCoreStrategy()->ReleaseLua();
    GetModuleMgr()->ReleaseLua();
    std::atomic_store(&m_coreStrategy, std::shared_ptr<CoreStrategy>());
    std::atomic_store(&m_moduleMgr, std::shared_ptr<ModuleMgr>());
    std::atomic_store(&m_compMgr, std::shared_ptr<CompMgr>());
    processor.reset();
    std::atomic_store(&m_processor, std::shared_ptr<Processor>());

    // The Java bridges' result slots may hold Lua references.
    FacebookCross::ClearCallbacks();
    PictureCross::ClearCallbacks();
    std::vector<std::function<void()>> hooks;
    hooks.swap(m_luaReleaseHooks);
    for (const auto& hook : hooks) {
        Nodrik::ExceptionCatcher<void> release(hook);
    }

    if (Engine::LuaEngine::HasInstance()) {
        Engine::LuaEngine::GetInstance()->CleanStack();
    }
    Engine::ScriptEngineManager::RemoveScriptEngine();
    // The stand-in's slot does not own the Lua engine, so the state is
    // closed here, as the engine would on losing its script engine.
    Engine::LuaEngine::DestroyInstance();

    Engine::HttpClient::DestroyInstance();
    m_initialized = false;
}

void Baal::UpdateApplication()
{
    std::shared_ptr<CompMgr> compMgr = GetCompMgr();
    auto environment =
        compMgr ? std::dynamic_pointer_cast<Environment>(compMgr->GetComp(COMP_ID_ENVIRONMENT)) : nullptr;
    Engine::Application* app = Engine::Application::GetInstance();
    if (!environment || !app) {
        return;
    }
    std::string url;
    if (DeviceUtility::IsAndroid()) {
        url = environment->GetSetting()->GetTagData(SettingXML::TAG_APP_ANDROID);
    } else if (DeviceUtility::IsiOS()) {
        url = environment->GetSetting()->GetTagData(SettingXML::TAG_APP_IOS);
    }
    if (!url.empty()) {
        app->OpenURL(url);
    }
}

void Baal::Vibrate(int duration)
{
    VibrateCross::vibrate(duration);
}

std::string Baal::GetMD5(const std::string& path, bool removeLineFeeds)
{
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    std::string fullPath = files.FullPathForFilename(path);
    std::optional<std::string> text = fullPath.empty() ? std::nullopt : files.ReadText(fullPath);
    if (!text) {
        return std::string();
    }
    if (removeLineFeeds) {
        text->erase(std::remove(text->begin(), text->end(), '\n'), text->end());
    }
    return CMD5Checksum::GetMD5OfString(*text);
}

void Baal::AddLuaReleaseHook(std::function<void()> hook)
{
    m_luaReleaseHooks.push_back(std::move(hook));
}

void Baal::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .BeginClass<Baal>("Baal")
        .AddStaticFunction("GetInstance", []() { return Baal::GetInstance(); })
        .AddFunction("GetCompMgr", [](Baal& self) { return std::weak_ptr<CompMgr>(self.GetCompMgr()); })
        .AddFunction("Vibrate", &Baal::Vibrate)
        .AddFunction("IsPackLocaleAssets", &Baal::IsPackLocaleAssets)
        .AddFunction("IsDebugMode", &Baal::IsDebugMode)
        .AddFunction("GetOrvantixVersion", &Baal::GetOrvantixVersion)
        .AddFunction("GetMD5", &Baal::GetMD5)
        .AddFunction("SetSchemesData", &Baal::SetSchemesData)
        .AddFunction("GetSchemesData", &Baal::GetSchemesData)
        .EndClass()
        // The scripts reach the framework through the root's getters only.
        .AddFunction("GetCompMgr",
                     []() -> std::weak_ptr<CompMgr> {
                         Baal* root = Baal::GetInstance();
                         return root ? root->GetCompMgr() : nullptr;
                     })
        .AddFunction("GetModuleMgr",
                     []() -> std::weak_ptr<ModuleMgr> {
                         Baal* root = Baal::GetInstance();
                         return root ? root->GetModuleMgr() : nullptr;
                     })
        .AddFunction("GetCore",
                     []() -> std::weak_ptr<CoreStrategy> {
                         Baal* root = Baal::GetInstance();
                         return root ? root->GetCoreStrategy() : nullptr;
                     })
        .EndNamespace();
}

} // namespace Tovera
