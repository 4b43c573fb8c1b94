#pragma once

#include "Nodrik/Singleton.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovera {

class CompFactory;
class CompMgr;
class CoreStrategy;
class ModuleMgr;
class Processor;

// The application root: sets up Lua with the framework's interface, owns the
// dispatcher, the component manager, the module manager and the scene
// strategy, and takes them down again.
//
//   Baal* root = Baal::GetInstance();
//   root->Initailize(std::make_shared<Wistmoor::PlatformCompFactory>());
//   auto files = std::dynamic_pointer_cast<FileManager>(root->GetCompMgr()->GetComp(COMP_ID_FILE_MANAGER));
//   root->Finalize();
//
// A process-wide singleton of longevity 0, destroyed at exit before the base
// library's own singletons. GetInstance() may be called from any thread; the
// getters hand out shared pointers (empty before Initailize and after
// Finalize). Everything else runs on the main thread.
class Baal : public Nodrik::Singleton<Baal, 0> {
public:
    static constexpr unsigned int ORVANTIX_VERSION = 0x31700;
    static constexpr int HTTP_CONNECT_TIMEOUT_SECONDS = 5;

    void Initailize(const std::shared_ptr<CompFactory>& factory);
    void Finalize();
    bool IsInitialized() const { return m_initialized; }

    // Safe from any thread: session and file threads look components up
    // while the main thread may be taking the root down.
    std::shared_ptr<Processor> GetProcessor() const { return std::atomic_load(&m_processor); }
    std::shared_ptr<CompMgr> GetCompMgr() const { return std::atomic_load(&m_compMgr); }
    std::shared_ptr<ModuleMgr> GetModuleMgr() const { return std::atomic_load(&m_moduleMgr); }
    std::shared_ptr<CoreStrategy> GetCoreStrategy() const { return std::atomic_load(&m_coreStrategy); }

    void Vibrate(int duration);
    bool IsPackLocaleAssets() const { return false; }
    bool IsDebugMode() const { return false; }
    unsigned int GetOrvantixVersion() const { return ORVANTIX_VERSION; }
    // MD5 of the file's text (line feeds removed when asked), found through
    // the search paths; the empty text when the file cannot be read.
    std::string GetMD5(const std::string& path, bool removeLineFeeds);
    // Opens the app store's page of this app, the address the remote
    // settings give for this platform; nothing when there is none.
    void UpdateApplication();
    void SetSchemesData(const std::string& data) { m_schemesData = data; }
    std::string GetSchemesData() const { return m_schemesData; }

    // Code that keeps Lua references in static storage (Java bridge
    // callback slots) registers how to drop them; Finalize runs these
    // before the Lua state closes.
    void AddLuaReleaseHook(std::function<void()> hook);

    // The Lua class Baal and the getters Tovera.GetCompMgr, GetModuleMgr and
    // GetCore: the one place where scripts reach the framework's managers.
    void RegisterLua();

private:
    friend class Nodrik::Singleton<Baal, 0>;
    Baal();
    ~Baal();

    std::shared_ptr<Processor> m_processor;
    std::shared_ptr<CompMgr> m_compMgr;
    std::shared_ptr<ModuleMgr> m_moduleMgr;
    std::shared_ptr<CoreStrategy> m_coreStrategy;
    std::vector<std::function<void()>> m_luaReleaseHooks;
    bool m_initialized = false;
    std::string m_schemesData;
};

} // namespace Tovera
