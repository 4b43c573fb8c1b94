#include "Engine/WebView.h"

#include <sstream>

#include "Engine/Director.h"
#include "Engine/FileUtils.h"

namespace Engine {

namespace {

std::string Number(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

WebView* WebView::Create()
{
    WebView* view = new WebView();
    view->Autorelease();
    return view;
}

void WebView::SetJavascriptInterfaceScheme(const std::string& scheme)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("SetJavascriptInterfaceScheme " + scheme);
    m_scheme = scheme;
}

void WebView::LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("LoadData " + std::to_string(data.size()) + " " + mimeType + " " + encoding + " " + baseURL);
    Navigate(baseURL.empty() ? "about:blank" : baseURL, Step::New, true);
}

void WebView::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("LoadHTMLString " + std::to_string(html.size()) + " " + baseURL);
    Navigate(baseURL.empty() ? "about:blank" : baseURL, Step::New, true);
}

void WebView::LoadURL(const std::string& url, bool cleanCachedData)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("LoadURL " + url + (cleanCachedData ? " clean" : ""));
    Navigate(url, Step::New, true);
}

void WebView::LoadFile(const std::string& fileName)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("LoadFile " + fileName);
    const std::string fullPath = FileUtils::GetInstance().FullPathForFilename(fileName);
    const bool exists = !fullPath.empty() && FileUtils::GetInstance().IsFileExist(fullPath);
    Navigate(exists ? "file://" + fullPath : "file://" + fileName, Step::New, exists);
}

void WebView::StopLoading()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("StopLoading");
    ++m_loadNumber;
}

void WebView::Reload()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("Reload");
    if (!m_currentURL.empty()) {
        Navigate(m_currentURL, Step::Reload, true);
    }
}

void WebView::GoBack()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("GoBack");
    if (CanGoBack()) {
        Navigate(m_history[m_historyIndex - 1], Step::Back, true);
    }
}

void WebView::GoForward()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("GoForward");
    if (CanGoForward()) {
        Navigate(m_history[m_historyIndex + 1], Step::Forward, true);
    }
}

void WebView::EvaluateJS(const std::string& script)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("EvaluateJS " + script);
}

void WebView::SetScalesPageToFit(bool scales)
{
    Record(std::string("SetScalesPageToFit ") + (scales ? "true" : "false"));
    m_scalesPageToFit = scales;
}

void WebView::SetVisible(bool visible)
{
    Record(std::string("SetVisible ") + (visible ? "true" : "false"));
    m_visible = visible;
}

void WebView::SetPosition(float x, float y)
{
    Record("SetPosition " + Number(x) + " " + Number(y));
    m_x = x;
    m_y = y;
}

void WebView::SetContentSize(float width, float height)
{
    Record("SetContentSize " + Number(width) + " " + Number(height));
    m_width = width;
    m_height = height;
}

void WebView::SimulatePageNavigation(const std::string& url)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("page asks " + url);
    Navigate(url, Step::New, true);
}

void WebView::Navigate(const std::string& url, Step step, bool exists)
{
    if (!m_scheme.empty() && url.compare(0, m_scheme.size() + 3, m_scheme + "://") == 0) {
        if (m_onJSCallback) {
            m_onJSCallback(this, url);
        }
        return;
    }
    if (m_onShouldStart && !m_onShouldStart(this, url)) {
        Record("refused " + url);
        return;
    }
    const unsigned loadNumber = ++m_loadNumber;
    std::weak_ptr<WebView*> alive = m_alive;
    Director::GetInstance().GetScheduler().PerformFunctionInMainThread([alive, url, step, exists, loadNumber] {
        if (std::shared_ptr<WebView*> view = alive.lock()) {
            (*view)->Finish(url, step, exists, loadNumber);
        }
    });
}

void WebView::Finish(const std::string& url, Step step, bool exists, unsigned loadNumber)
{
    if (loadNumber != m_loadNumber) {
        return; // stopped, or overtaken by a newer load
    }
    if (!exists) {
        if (m_onDidFail) {
            m_onDidFail(this, url);
        }
        return;
    }
    switch (step) {
    case Step::New:
        if (!m_history.empty()) {
            m_history.resize(m_historyIndex + 1);
        }
        m_history.push_back(url);
        m_historyIndex = m_history.size() - 1;
        break;
    case Step::Back:
        m_historyIndex -= m_historyIndex > 0 ? 1 : 0;
        break;
    case Step::Forward:
        m_historyIndex += CanGoForward() ? 1 : 0;
        break;
    case Step::Reload:
        break;
    }
    m_currentURL = url;
    if (m_onDidFinish) {
        m_onDidFinish(this, url);
    }
}

} // namespace Engine
