#include "Tovera/components/WebComp.h"

#include "Engine/Application.h"
#include "Engine/Director.h"
#include "Engine/Scene.h"
#include "Engine/WebView.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/TraceReport.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

const char* const WebComp::DEFAULT_KEY = "H5_WebGame";

namespace {

// Page events come from the engine's frame: a script error is reported
// here rather than thrown through the engine. Answers f's truth.
bool CallPageFunction(const LuaBind::LuaRef& function, const char* event, const std::string& url)
{
    if (!function.IsFunction()) {
        return false;
    }
    try {
        LuaBind::LuaRef answer = function(url);
        return !answer.IsNil() && !(answer.IsBool() && !answer.Cast<bool>());
    } catch (const LuaBind::LuaException& e) {
        Nodrik::TraceReport report(Nodrik::TraceReport::FAIL, event, e.what());
        report.Detail("  url: %s", url);
        return false;
    }
}

} // namespace

WebComp::WebComp() : m_defaultKey(DEFAULT_KEY) {}

WebComp::~WebComp()
{
    OnStop();
}

Engine::WebView* WebComp::GetWebView(const std::string& key) const
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto found = m_views.find(key);
    return found == m_views.end() ? nullptr : found->second.get();
}

Engine::WebView* WebComp::AddView(const std::string& key, bool visible, bool attach)
{
    Engine::WebView* view = Engine::WebView::Create();
    view->Retain();
    view->SetVisible(visible);
    m_views[key] = Engine::AdoptShared(view);
    Engine::Scene* scene = Engine::Director::GetInstance().GetRunningScene();
    if (attach && scene) {
        scene->AddChild(view);
    }
    return view;
}

void WebComp::DropView(const std::string& key)
{
    auto found = m_views.find(key);
    if (found == m_views.end()) {
        return;
    }
    found->second->RemoveFromParent();
    m_views.erase(found);
}

void WebComp::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (m_views.count(m_defaultKey) == 0) {
        AddView(m_defaultKey, false, false);
    }
}

void WebComp::OnStop()
{
    for (auto& entry : m_views) {
        entry.second->RemoveFromParent();
    }
    m_views.clear();
    m_threadChecker.Detach();
}

void WebComp::OnChangeSceneComplete(int sceneId)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    (void)sceneId;
    for (auto& entry : m_views) {
        entry.second->SetVisible(false);
    }
}

bool WebComp::CreateWebView(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        Engine::Scene* scene = Engine::Director::GetInstance().GetRunningScene();
        if (!view->GetParent() && scene) {
            scene->AddChild(view);
        }
        return false;
    }
    AddView(key, false, true);
    return true;
}

bool WebComp::RemoveWebView(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!GetWebView(key)) {
        return false;
    }
    DropView(key);
    return true;
}

void WebComp::Reset(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    bool visible = false;
    if (Engine::WebView* view = GetWebView(key)) {
        visible = view->IsVisible();
        DropView(key);
    }
    AddView(key, visible, true);
}

void WebComp::SetJavascriptInterfaceScheme(const std::string& scheme, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetJavascriptInterfaceScheme(scheme);
    }
}

void WebComp::LoadURL(const std::string& url, bool cleanCache, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->LoadURL(url, cleanCache);
    }
}

void WebComp::LoadFile(const std::string& fileName, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->LoadFile(fileName);
    }
}

void WebComp::StopLoading(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->StopLoading();
    }
}

void WebComp::Reload(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->Reload();
    }
}

void WebComp::EvaluateJS(const std::string& script, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->EvaluateJS(script);
    }
}

void WebComp::SetScalesPageToFit(bool scales, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetScalesPageToFit(scales);
    }
}

void WebComp::SetVisible(bool visible, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetVisible(visible);
    }
}

bool WebComp::IsVisible(const std::string& key) const
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Engine::WebView* view = GetWebView(key);
    return view && view->IsVisible();
}

void WebComp::SetPosition(int x, int y, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetPosition(static_cast<float>(x), static_cast<float>(y));
    }
}

void WebComp::SetSize(int width, int height, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetContentSize(static_cast<float>(width), static_cast<float>(height));
    }
}

void WebComp::SetOnShouldStartLoading(ShouldStartHandler handler, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        if (!handler) {
            view->SetOnShouldStartLoading(nullptr);
            return;
        }
        view->SetOnShouldStartLoading([handler](Engine::WebView*, const std::string& url) { return handler(url); });
    }
}

namespace {

Engine::WebView::LoadingEvent PageEvent(WebComp::PageHandler handler)
{
    if (!handler) {
        return nullptr;
    }
    return [handler](Engine::WebView*, const std::string& url) { handler(url); };
}

} // namespace

void WebComp::SetOnDidFinishLoading(PageHandler handler, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetOnDidFinishLoading(PageEvent(std::move(handler)));
    }
}

void WebComp::SetOnDidFailLoading(PageHandler handler, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetOnDidFailLoading(PageEvent(std::move(handler)));
    }
}

void WebComp::SetOnJSCallback(PageHandler handler, const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(key)) {
        view->SetOnJSCallback(PageEvent(std::move(handler)));
    }
}

void WebComp::SetOnShouldStartLoadingForLua(const LuaBind::LuaRef& function, const std::string& key)
{
    // Nil or false in place of a function stops every load of the view.
    SetOnShouldStartLoading(
        [function](const std::string& url) { return CallPageFunction(function, "WebComp::OnShouldStartLoading", url); },
        key);
}

void WebComp::SetOnDidFinishLoadingForLua(const LuaBind::LuaRef& function, const std::string& key)
{
    SetOnDidFinishLoading(
        [function](const std::string& url) { CallPageFunction(function, "WebComp::OnDidFinishLoading", url); }, key);
}

void WebComp::SetOnDidFailLoadingForLua(const LuaBind::LuaRef& function, const std::string& key)
{
    SetOnDidFailLoading(
        [function](const std::string& url) { CallPageFunction(function, "WebComp::OnDidFailLoading", url); }, key);
}

void WebComp::SetOnJSCallbackForLua(const LuaBind::LuaRef& function, const std::string& key)
{
    SetOnJSCallback([function](const std::string& url) { CallPageFunction(function, "WebComp::OnJSCallback", url); },
                    key);
}

void WebComp::OpenUrlByNativeWebBrowser(const std::string& url)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::Application* app = Engine::Application::GetInstance()) {
        app->OpenURL(url);
    }
}

void WebComp::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(m_defaultKey)) {
        view->LoadHTMLString(html, baseURL);
    }
}

void WebComp::LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(m_defaultKey)) {
        view->LoadData(data, mimeType, encoding, baseURL);
    }
}

bool WebComp::CanGoBack()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Engine::WebView* view = GetWebView(m_defaultKey);
    return view && view->CanGoBack();
}

bool WebComp::CanGoForward()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Engine::WebView* view = GetWebView(m_defaultKey);
    return view && view->CanGoForward();
}

void WebComp::GoBack()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(m_defaultKey)) {
        view->GoBack();
    }
}

void WebComp::GoForward()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Engine::WebView* view = GetWebView(m_defaultKey)) {
        view->GoForward();
    }
}

std::shared_ptr<WebComp> WebComp::GetWebComp()
{
    return FindComp<WebComp>(COMP_ID_WEB);
}

void WebComp::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetWebComp", &WebComp::GetWebComp)
        .BeginClass<WebComp>("WebComp")
        .AddFunction("GetH5WebKey", [](WebComp* self) { return self->GetH5WebKey(); })
        .AddFunction("CreateWebView", &WebComp::CreateWebView)
        .AddFunction("RemoveWebView", &WebComp::RemoveWebView)
        .AddFunction("Reset", &WebComp::Reset)
        .AddFunction("SetJavascriptInterfaceScheme", &WebComp::SetJavascriptInterfaceScheme)
        .AddFunction("LoadURL", &WebComp::LoadURL)
        .AddFunction("LoadFile", &WebComp::LoadFile)
        .AddFunction("StopLoading", &WebComp::StopLoading)
        .AddFunction("Reload", &WebComp::Reload)
        .AddFunction("ReloadWeb", &WebComp::ReloadWeb)
        .AddFunction("EvaluateJS", &WebComp::EvaluateJS)
        .AddFunction("SetScalesPageToFit", &WebComp::SetScalesPageToFit)
        .AddFunction("SetVisible", &WebComp::SetVisible)
        .AddFunction("IsVisible", &WebComp::IsVisible)
        .AddFunction("SetPosition", &WebComp::SetPosition)
        .AddFunction("SetSize", &WebComp::SetSize)
        .AddFunction("SetOnShouldStartLoading", &WebComp::SetOnShouldStartLoadingForLua)
        .AddFunction("SetOnDidFinishLoading", &WebComp::SetOnDidFinishLoadingForLua)
        .AddFunction("SetOnDidFailLoading", &WebComp::SetOnDidFailLoadingForLua)
        .AddFunction("SetOnJSCallback", &WebComp::SetOnJSCallbackForLua)
        .AddFunction("OpenUrlByNativeWebBrowser", &WebComp::OpenUrlByNativeWebBrowser)
        .AddFunction("LoadHTMLString", &WebComp::LoadHTMLString)
        .AddFunction("CanGoBack", &WebComp::CanGoBack)
        .AddFunction("CanGoForward", &WebComp::CanGoForward)
        .AddFunction("GoBack", &WebComp::GoBack)
        .AddFunction("GoForward", &WebComp::GoForward)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
