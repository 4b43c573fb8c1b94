#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/HttpRequest.h"
#include "LuaBind/LuaRef.h"
#include "Nodrik/FiniteState.h"
#include "Nodrik/ThreadChecker.h"
#include "Nodrik/Types.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IProcess.h"

namespace Tovera {

enum REQUEST_STATE {
    REQUEST_IDLE = 0,
    REQUEST_SENDING = 1,
    REQUEST_DONE = 2,
};

// One queued HTTP request; a value type.
struct HttpReqElement {
    using ResponseCallback = std::function<void(std::shared_ptr<Engine::HttpResponse> response)>;
    using ProgressCallback = std::function<void(const std::string& url, std::int32_t percent)>;

    bool m_isSent = false;
    bool m_isAnswered = false;
    bool m_isCancelled = false;
    bool m_isQueued = false;
    bool m_isLogToGA = false;
    std::string m_tag;
    std::string m_url;
    ResponseCallback m_callback;
    std::int32_t m_loadAmount = 3;                  // sends left
    std::uint32_t m_priority = 1;                   // smaller first
    std::uint32_t m_netBlockTimeout = 5000;         // connect time-out, ms
    std::int32_t m_type = 0;                        // 0 GET, 1 POST
    std::vector<std::string> m_headers;             // "Name: value", sent as given
    std::map<std::string, std::string> m_variables; // form fields of a POST
    bool m_isRawBody = false;
    std::string m_postBody;
    std::shared_ptr<Engine::HttpRequest> m_request;
    ProgressCallback m_progressCB;
};

// Component 3: the app's single queue of HTTP requests and its picture loader.
//
//   auto rsc = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
//   rsc->LoadHttpRequest(url, {}, {}, 0, [](auto response) { ... }, nullptr, 3, 1, 5000, false);
//
// One request is in flight at a time; the queue is sorted by priority
// before each send, a failed send is repeated while sends are left, and
// only the final answer reaches the callback, once, on the main thread. A
// queued request is sent from the per-frame step, never at once. Only
// addresses that begin with http:// or https:// are sent; others are
// dropped without an answer once their sends are used up.
//
// A POST's form body is each field "name=value" joined by "&" in ascending
// name order, values not escaped: the web services this app talks to read
// that raw form. Main thread only.
class ResourceManager : public IComp, public IProcess, public ILuaBridge {
public:
    typedef std::function<void(bool ok, const std::string& path)> ImageCallback;

    ResourceManager();
    ~ResourceManager() override;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    // A stopped manager may be started again on another thread.
    void OnStop() override;
    void Process(float dt) override;
    void RegisterLua() override;

    void LoadHttpRequest(const std::string& url, const std::map<std::string, std::string>& variables,
                         const std::vector<std::string>& headers, int type, HttpReqElement::ResponseCallback callback,
                         HttpReqElement::ProgressCallback progress, unsigned int sends, int priority,
                         unsigned int timeoutMs, bool logToGA);
    void LoadHttpRequest(const HttpReqElement& element);
    void StopLoadingByURL(const std::string& url);
    void LoadImageFromURL(const std::string& url, const std::string& folder, const std::string& file, bool force,
                          ImageCallback callback);

    REQUEST_STATE GetState() const { return m_state.GetState(); }
    // The queue as it stands, head first (tests and diagnostics).
    const std::vector<HttpReqElement>& GetQueue() const { return m_queue; }
    const std::string& GetImagePath() const { return m_imagePath; }

    // The form body of a POST: "a=1&b=2", names ascending, nothing escaped.
    static std::string FormBody(const std::map<std::string, std::string>& variables);

    // Tovera.GetRscMgr(): component 3, or nil.
    static std::shared_ptr<ResourceManager> GetCompForLua();

private:
    struct Alive;

    void ExecuteRequest();
    void OnHttpResponseHandler(const std::shared_ptr<Engine::HttpResponse>& response);
    void ReportProgress(HttpReqElement& head);
    void EndIfUnanswered();
    static void MakeFolder(const std::string& path);
    void LoadHttpRequestForLua(LuaBind::LuaRef table);
    void LoadImageFromURLForLua(const std::string& url, const std::string& folder, const std::string& file, bool force,
                                LuaBind::LuaRef function);

    Nodrik::ThreadChecker m_threadChecker;
    Nodrik::FiniteState<REQUEST_STATE, REQUEST_IDLE> m_state;
    bool m_isDone = false;
    std::vector<HttpReqElement> m_queue;
    std::string m_imagePath;
    Nodrik::Uint64 m_sendTick;
    std::shared_ptr<Alive> m_alive;
};

} // namespace Tovera
