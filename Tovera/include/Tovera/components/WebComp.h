#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "LuaBind/LuaRef.h"
#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

namespace Engine {
class WebView;
}

namespace Tovera {

// Component 18: named embedded web views over the running scene, and
// opening an address in the device's own browser.
//
//   auto web = FindComp<WebComp>(COMP_ID_WEB);
//   web->CreateWebView("H5_WebGame");                 // attached to the running scene
//   web->LoadURL("https://example.org/game", false, "H5_WebGame");
//   web->SetVisible(true, "H5_WebGame");
//
// Every keyed operation takes the view's key last and does nothing (or
// answers false) for a key that is not held. Views start hidden, are hidden
// again whenever a scene change completes and go when the component stops.
// The default view "H5_WebGame" exists from start to stop; the unkeyed
// operations (LoadHTMLString, LoadData, the history) act on it. A Lua
// error in a page-event function is reported and, for should-start, stops
// the load: it never escapes into the engine's frame. Main thread only.
class WebComp : public IComp, public ILuaBridge {
public:
    static const char* const DEFAULT_KEY; // "H5_WebGame"

    typedef std::function<bool(const std::string& url)> ShouldStartHandler;
    typedef std::function<void(const std::string& url)> PageHandler;

    WebComp();
    ~WebComp() override;
    WebComp(const WebComp&) = delete;
    WebComp& operator=(const WebComp&) = delete;

    void OnStart() override;
    void OnEntry() override {}
    // A stopped component may be started again on another thread.
    void OnStop() override;
    void OnChangeSceneComplete(int sceneId) override;
    void RegisterLua() override;

    const std::string& GetH5WebKey() const { return m_defaultKey; }
    bool CreateWebView(const std::string& key);
    bool RemoveWebView(const std::string& key);
    void Reset(const std::string& key);

    void SetJavascriptInterfaceScheme(const std::string& scheme, const std::string& key);
    void LoadURL(const std::string& url, bool cleanCache, const std::string& key);
    void LoadFile(const std::string& fileName, const std::string& key);
    void StopLoading(const std::string& key);
    void Reload(const std::string& key);
    void ReloadWeb(const std::string& key) { Reload(key); }
    void EvaluateJS(const std::string& script, const std::string& key);
    void SetScalesPageToFit(bool scales, const std::string& key);
    void SetVisible(bool visible, const std::string& key);
    bool IsVisible(const std::string& key) const;
    void SetPosition(int x, int y, const std::string& key);
    void SetSize(int width, int height, const std::string& key);

    // An empty function is never called; an empty should-start handler
    // lets every load start, as a view without a handler does.
    void SetOnShouldStartLoading(ShouldStartHandler handler, const std::string& key);
    void SetOnDidFinishLoading(PageHandler handler, const std::string& key);
    void SetOnDidFailLoading(PageHandler handler, const std::string& key);
    void SetOnJSCallback(PageHandler handler, const std::string& key);

    void OpenUrlByNativeWebBrowser(const std::string& url);

    // On the default view; nothing, or false, without one.
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    void LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    bool CanGoBack();
    bool CanGoForward();
    void GoBack();
    void GoForward();

    // The engine's view under the key, or null (tests and diagnostics).
    Engine::WebView* GetWebView(const std::string& key) const;

    // Tovera.GetWebComp(): component 18, or nil.
    static std::shared_ptr<WebComp> GetWebComp();

private:
    typedef std::shared_ptr<Engine::WebView> ViewHold; // one engine reference

    // A new hidden view under the key; attached to the running scene when asked.
    Engine::WebView* AddView(const std::string& key, bool visible, bool attach);
    void DropView(const std::string& key);

    void SetOnShouldStartLoadingForLua(const LuaBind::LuaRef& function, const std::string& key);
    void SetOnDidFinishLoadingForLua(const LuaBind::LuaRef& function, const std::string& key);
    void SetOnDidFailLoadingForLua(const LuaBind::LuaRef& function, const std::string& key);
    void SetOnJSCallbackForLua(const LuaBind::LuaRef& function, const std::string& key);

    mutable Nodrik::ThreadChecker m_threadChecker; // the lookups check too
    std::string m_defaultKey;
    std::map<std::string, ViewHold> m_views;
};

} // namespace Tovera
