#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Node.h"
#include "Nodrik/ThreadChecker.h"

namespace Engine {

// An embedded web view: a node that shows a web page over the scene.
//
//   WebView* view = WebView::Create();
//   view->SetOnDidFinishLoading([](WebView*, const std::string& url) { ... });
//   scene->AddChild(view);
//   view->LoadURL("https://example.org/game", false);
//
// Headless, it answers as a device's view does: a load first asks the
// should-start handler (a load it refuses does not start); an address with
// the JavaScript interface scheme goes to the JavaScript callback instead of
// loading; a load that starts finishes at the start of the next frame with
// the did-finish event (did-fail for a local file that does not exist). It
// keeps the back and forward history and records every call as one line in
// GetCalls(). SimulatePageNavigation plays the page itself asking for an
// address (a link, or a call of the interface scheme). Main thread only.
class WebView : public Node {
public:
    typedef std::function<bool(WebView* view, const std::string& url)> ShouldStartLoading;
    typedef std::function<void(WebView* view, const std::string& url)> LoadingEvent;

    // Auto-released.
    static WebView* Create();

    void SetJavascriptInterfaceScheme(const std::string& scheme);
    void LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void LoadHTMLString(const std::string& html, const std::string& baseURL);
    void LoadURL(const std::string& url, bool cleanCachedData);
    void LoadFile(const std::string& fileName);
    void StopLoading();
    void Reload();
    bool CanGoBack() const { return m_historyIndex > 0; }
    bool CanGoForward() const { return m_historyIndex + 1 < m_history.size(); }
    void GoBack();
    void GoForward();
    void EvaluateJS(const std::string& script);
    void SetScalesPageToFit(bool scales);

    void SetOnShouldStartLoading(ShouldStartLoading handler) { m_onShouldStart = std::move(handler); }
    void SetOnDidFinishLoading(LoadingEvent handler) { m_onDidFinish = std::move(handler); }
    void SetOnDidFailLoading(LoadingEvent handler) { m_onDidFail = std::move(handler); }
    void SetOnJSCallback(LoadingEvent handler) { m_onJSCallback = std::move(handler); }

    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    void SetPosition(float x, float y);
    float GetPositionX() const { return m_x; }
    float GetPositionY() const { return m_y; }
    void SetContentSize(float width, float height);
    float GetContentWidth() const { return m_width; }
    float GetContentHeight() const { return m_height; }
    bool GetScalesPageToFit() const { return m_scalesPageToFit; }

    // What a device's view would report, for tests and diagnostics.
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    const std::string& GetCurrentURL() const { return m_currentURL; }
    const std::string& GetJavascriptInterfaceScheme() const { return m_scheme; }
    // The page asks for the address, as a link or a script would.
    void SimulatePageNavigation(const std::string& url);

protected:
    WebView() = default;
    ~WebView() override = default;

private:
    Nodrik::ThreadChecker m_threadChecker;
    enum class Step { New, Back, Forward, Reload };

    void Record(const std::string& line) { m_calls.push_back(line); }
    // Asks should-start, then diverts interface calls or starts the load.
    void Navigate(const std::string& url, Step step, bool exists);
    void Finish(const std::string& url, Step step, bool exists, unsigned loadNumber);

    std::string m_scheme;
    std::string m_currentURL;
    std::vector<std::string> m_history;
    std::size_t m_historyIndex = 0;
    unsigned m_loadNumber = 0; // a newer load or a stop cancels a pending finish
    // Pending finishes hold it weakly: a view gone before its next frame
    // hears nothing.
    std::shared_ptr<WebView*> m_alive = std::make_shared<WebView*>(this);
    bool m_visible = true;
    bool m_scalesPageToFit = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    ShouldStartLoading m_onShouldStart;
    LoadingEvent m_onDidFinish;
    LoadingEvent m_onDidFail;
    LoadingEvent m_onJSCallback;
    std::vector<std::string> m_calls;
};

} // namespace Engine
