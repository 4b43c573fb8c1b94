#include "Tovera/components/ResourceManager.h"

#include <algorithm>
#include <limits>

#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/TickClock.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/IDeviceInfo.h"
#include "Tovera/core/LuaState.h"
#include "Tovera/utils/EventTracker.h"

namespace Tovera {
namespace {

// Whole seconds, rounded up so that a short time-out never becomes none.
int TimeoutSeconds(const HttpReqElement& element)
{
    return static_cast<int>(std::max(1u, (element.m_netBlockTimeout + 999) / 1000));
}

const Nodrik::Uint64 kNeverSent = std::numeric_limits<Nodrik::Uint64>::max();

std::shared_ptr<FileManager> Files()
{
    return FindComp<FileManager>(COMP_ID_FILE_MANAGER);
}

// A callback of the caller's runs guarded: what it throws is reported and
// the queue goes on.
template <class Function, class... Args>
void RunGuarded(const Function& function, Args&&... args)
{
    if (function) Nodrik::ExceptionCatcher<void> call(function, std::forward<Args>(args)...);
}

} // namespace

struct ResourceManager::Alive {
    ResourceManager* owner;
};

ResourceManager::ResourceManager() : m_sendTick(kNeverSent), m_alive(std::make_shared<Alive>(Alive{this})) {}

ResourceManager::~ResourceManager() = default;

bool ResourceManager::IsReadyToStart()
{
    return IsCompStarted(COMP_ID_TASK_QUEUE);
}

void ResourceManager::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_imagePath = Engine::FileUtils::GetInstance().GetWritablePath() + "image/";
    MakeFolder(m_imagePath);
}

void ResourceManager::OnStop()
{
    m_threadChecker.Detach();
}

void ResourceManager::MakeFolder(const std::string& path)
{
    std::shared_ptr<FileManager> files = Files();
    if (files) {
        if (!files->IsDirectory(path, APP_FOLDER_WRITABLE)) {
            if (files->IsFileExist(path, APP_FOLDER_WRITABLE)) files->RemoveFile(path);
            files->createDirectory(path);
        }
        return;
    }
    Engine::FileUtils& utils = Engine::FileUtils::GetInstance();
    if (!utils.IsDirectoryExist(path)) {
        utils.RemoveFile(path);
        utils.CreateDirectory(path);
    }
}

void ResourceManager::Process(float dt)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    (void)dt;
    const REQUEST_STATE state = m_state.Tick();
    const bool first = m_state.IsStateEntered();
    switch (state) {
    case REQUEST_IDLE:
        if (!m_queue.empty()) m_state.ChangeState(REQUEST_SENDING);
        break;
    case REQUEST_SENDING:
        if (first) {
            m_isDone = false;
            ExecuteRequest();
        } else {
            if (!m_queue.empty() && m_queue.front().m_request && m_queue.front().m_progressCB) {
                ReportProgress(m_queue.front());
            }
            if (!m_isDone) EndIfUnanswered();
            if (m_isDone) m_state.ChangeState(REQUEST_DONE);
        }
        break;
    case REQUEST_DONE:
        if (first) {
            if (!m_queue.empty() && m_queue.front().m_loadAmount < 1) m_queue.erase(m_queue.begin());
        } else {
            m_state.ChangeState(REQUEST_IDLE);
        }
        break;
    }
}

std::string ResourceManager::FormBody(const std::map<std::string, std::string>& variables)
{
    std::string body;
    for (const auto& [name, value] : variables) {
        if (!body.empty()) body += "&";
        body += name + "=" + value;
    }
    return body;
}

void ResourceManager::ExecuteRequest()
{
    if (m_queue.empty()) {
        m_isDone = true;
        return;
    }
    std::sort(m_queue.begin(), m_queue.end(),
              [](const HttpReqElement& a, const HttpReqElement& b) { return a.m_priority < b.m_priority; });
    HttpReqElement& head = m_queue.front();
    head.m_isSent = false;
    head.m_isAnswered = false;
    --head.m_loadAmount;
    if (head.m_isCancelled) {
        head.m_loadAmount = 0;
        head.m_isAnswered = true;
        m_isDone = true;
        return;
    }
    head.m_isSent = true;
    // Only web addresses are sent: a request for any other scheme would
    // reach whatever libcurl speaks (files, mail, ...).
    if (!Engine::HttpClient::IsFetchableUrl(head.m_url)) {
        m_isDone = true;
        return;
    }
    m_sendTick = Nodrik::TickClock::Now();

    auto request = std::make_shared<Engine::HttpRequest>();
    request->SetUrl(head.m_url);
    request->SetTag(head.m_tag);
    request->SetRequestType(head.m_type == 1 ? Engine::HttpRequest::Type::POST : Engine::HttpRequest::Type::GET);
    if (!head.m_headers.empty()) request->SetHeaders(head.m_headers);
    if (head.m_type == 1) {
        const std::string body = head.m_isRawBody ? head.m_postBody : FormBody(head.m_variables);
        if (!body.empty()) request->SetRequestData(body.data(), body.size());
    }
    std::weak_ptr<Alive> alive = m_alive;
    request->SetResponseCallback([alive](Engine::HttpClient*, std::shared_ptr<Engine::HttpResponse> response) {
        if (std::shared_ptr<Alive> live = alive.lock()) live->owner->OnHttpResponseHandler(response);
    });
    Engine::HttpClient* client = Engine::HttpClient::GetInstance();
    // The same time-out ends a reply that stalls (no byte for that long),
    // or a server that accepts and never answers would hold the queue, and
    // every request behind it, for the client's much longer default.
    const int seconds = TimeoutSeconds(head);
    client->SetTimeoutForConnect(seconds);
    client->SetTimeoutForRead(seconds);
    head.m_request = request;
    client->Send(request);
}

// A send whose reply has not begun within the request's time-out counts as
// a failed send at once. The client's own silence limit would end it too,
// but only once the speed of the request's upload has faded from its
// measure, which for a POST is about twice as long. A reply that is
// arriving is left to the client.
void ResourceManager::EndIfUnanswered()
{
    if (m_queue.empty() || m_sendTick == kNeverSent) return;
    HttpReqElement& head = m_queue.front();
    if (!head.m_request || !head.m_isSent || head.m_isAnswered || head.m_request->GetTotalBytesReceived() > 0) return;
    const Nodrik::Uint64 limitMs = static_cast<Nodrik::Uint64>(TimeoutSeconds(head)) * 1000;
    if (Nodrik::TickClock::Now() - m_sendTick < limitMs) return;
    auto response = std::make_shared<Engine::HttpResponse>(head.m_request);
    response->SetErrorBuffer("no reply within " + std::to_string(limitMs) + " ms");
    OnHttpResponseHandler(response);
}

void ResourceManager::OnHttpResponseHandler(const std::shared_ptr<Engine::HttpResponse>& response)
{
    // A late answer of an earlier send (a cancelled or dropped request)
    // must not count for the request now at the head.
    if (m_queue.empty() || !response || m_queue.front().m_request != response->GetHttpRequest()) return;
    HttpReqElement& head = m_queue.front();
    if (head.m_isAnswered || head.m_isCancelled) {
        m_isDone = true;
        return;
    }
    head.m_isAnswered = true;
    if (head.m_isLogToGA) {
        const Nodrik::Uint64 elapsed = m_sendTick == kNeverSent ? 0 : Nodrik::TickClock::Now() - m_sendTick;
        EventTracker::Send("HttpResponseHandler", DeviceFacts::Version(), head.m_url, static_cast<int>(elapsed));
    }
    // Copied out: the callback may queue requests, which moves the queue.
    HttpReqElement::ResponseCallback callback;
    if (!response->IsSucceed()) {
        --head.m_priority; // wraps from 0 to the largest value on purpose
        if (head.m_loadAmount <= 0) callback = head.m_callback;
    } else {
        head.m_loadAmount = 0;
        callback = head.m_callback;
    }
    m_isDone = true;
    RunGuarded(callback, response);
}

void ResourceManager::ReportProgress(HttpReqElement& head)
{
    const double total = head.m_request->GetTotalBytesExpected();
    const double received = head.m_request->GetTotalBytesReceived();
    const int percent = total <= 0.0001 ? 0 : static_cast<int>(received / total * 100.0);
    HttpReqElement::ProgressCallback progress = head.m_progressCB;
    RunGuarded(progress, head.m_request->GetUrl(), percent);
}

void ResourceManager::LoadHttpRequest(const std::string& url, const std::map<std::string, std::string>& variables,
                                      const std::vector<std::string>& headers, int type,
                                      HttpReqElement::ResponseCallback callback,
                                      HttpReqElement::ProgressCallback progress, unsigned int sends, int priority,
                                      unsigned int timeoutMs, bool logToGA)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    HttpReqElement element;
    element.m_url = url;
    element.m_tag = url;
    element.m_variables = variables;
    element.m_headers = headers;
    element.m_type = type;
    element.m_callback = std::move(callback);
    element.m_progressCB = std::move(progress);
    element.m_loadAmount = static_cast<std::int32_t>(sends);
    element.m_priority = static_cast<std::uint32_t>(priority);
    element.m_netBlockTimeout = timeoutMs;
    element.m_isLogToGA = logToGA;
    element.m_isQueued = true;
    m_queue.push_back(std::move(element));
}

void ResourceManager::LoadHttpRequest(const HttpReqElement& element)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    HttpReqElement copy = element;
    copy.m_isQueued = true;
    copy.m_tag = copy.m_url;
    m_queue.push_back(std::move(copy));
}

void ResourceManager::StopLoadingByURL(const std::string& url)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    for (HttpReqElement& element : m_queue) {
        if (element.m_tag == url) element.m_isCancelled = true;
    }
}

void ResourceManager::LoadImageFromURL(const std::string& url, const std::string& folder, const std::string& file,
                                       bool force, ImageCallback callback)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const std::string folderPath = m_imagePath + folder;
    MakeFolder(folderPath);
    const std::string filePath = folderPath + "/" + file;
    std::shared_ptr<FileManager> files = Files();
    const bool exists = files ? files->IsFileExist(filePath, APP_FOLDER_WRITABLE)
                              : Engine::FileUtils::GetInstance().IsFileExist(filePath);
    if (!force && exists) {
        RunGuarded(callback, true, filePath);
        return;
    }
    LoadHttpRequest(
        url, {}, {}, 0,
        [callback, filePath](std::shared_ptr<Engine::HttpResponse> response) {
            const std::vector<char>& body = response->GetResponseData();
            if (!response->IsSucceed() || response->GetResponseCode() != 200 || body.size() < 100) {
                RunGuarded(callback, false, std::string());
                return;
            }
            const bool saved =
                FileManager::SavePicture(filePath, std::vector<std::uint8_t>(body.begin(), body.end()), true);
            // Only a picture that is really on disk is reported as loaded.
            RunGuarded(callback, saved, saved ? filePath : std::string());
        },
        nullptr, 3, 1, 5000, false);
}

std::shared_ptr<ResourceManager> ResourceManager::GetCompForLua()
{
    return FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
}

void ResourceManager::LoadHttpRequestForLua(LuaBind::LuaRef table)
{
    if (!table.IsTable()) throw LuaBind::LuaException("LoadHttpRequest: a table is needed");
    auto number = [&table](const char* key) {
        LuaBind::LuaRef value = table.Get(key);
        if (!value.IsNumber()) throw LuaBind::LuaException(std::string("LoadHttpRequest: \"") + key + "\" is missing");
        return value.Cast<double>();
    };
    auto text = [&table](const char* key) {
        LuaBind::LuaRef value = table.Get(key);
        if (!value.IsString() && !value.IsNumber()) {
            throw LuaBind::LuaException(std::string("LoadHttpRequest: \"") + key + "\" is missing");
        }
        return value.Cast<std::string>();
    };
    auto flag = [&table](const char* key) {
        LuaBind::LuaRef value = table.Get(key);
        return value.Type() == LUA_TBOOLEAN && value.Cast<bool>();
    };
    HttpReqElement element;
    element.m_type = number("m_type") == 1 ? 1 : 0;
    element.m_url = text("m_url");
    element.m_loadAmount = static_cast<std::int32_t>(number("m_loadAmount"));
    element.m_priority = static_cast<std::uint32_t>(static_cast<std::int64_t>(number("m_priority")));
    element.m_isRawBody = flag("m_isRawBody");
    element.m_postBody = text("m_postBody");
    element.m_netBlockTimeout = static_cast<std::uint32_t>(number("m_netBlockTimeout"));
    LuaBind::LuaRef headers = table.Get("m_headers");
    if (headers.IsTable()) {
        for (size_t i = 1; i <= headers.Length(); ++i) {
            LuaBind::LuaRef line = headers.Get(static_cast<int>(i));
            if (line.IsString()) element.m_headers.push_back(line.Cast<std::string>());
        }
    }
    LuaBind::LuaRef variables = table.Get("m_variables");
    if (variables.IsTable()) {
        for (size_t i = 1; i <= variables.Length(); ++i) {
            LuaBind::LuaRef pair = variables.Get(static_cast<int>(i));
            if (!pair.IsTable()) continue;
            LuaBind::LuaRef key = pair.Get("key");
            LuaBind::LuaRef value = pair.Get("value");
            if ((key.IsString() || key.IsNumber()) && (value.IsString() || value.IsNumber())) {
                element.m_variables.emplace(key.Cast<std::string>(),
                                            value.Cast<std::string>()); // first wins
            }
        }
    }
    element.m_isLogToGA = flag("m_isLogToGA");
    // The keys are looked up at each call, so the script may set them later.
    element.m_callback = [table](std::shared_ptr<Engine::HttpResponse> response) {
        LuaBind::LuaRef function = table.Get("m_callback");
        if (!function.IsFunction()) return;
        const std::vector<char>& body = response->GetResponseData();
        function(response->IsSucceed(), response->GetHttpRequest()->GetUrl(), std::string(body.begin(), body.end()));
    };
    element.m_progressCB = [table](const std::string& url, std::int32_t percent) {
        LuaBind::LuaRef function = table.Get("m_progressCB");
        if (function.IsFunction()) function(url, percent);
    };
    LoadHttpRequest(element);
}

void ResourceManager::LoadImageFromURLForLua(const std::string& url, const std::string& folder, const std::string& file,
                                             bool force, LuaBind::LuaRef function)
{
    LoadImageFromURL(url, folder, file, force, [function](bool ok, const std::string& path) {
        if (function.IsFunction()) function(ok, path);
    });
}

void ResourceManager::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) return;
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetRscMgr", &ResourceManager::GetCompForLua)
        .BeginClass<ResourceManager>("ResourceManager")
        .AddFunction("LoadHttpRequest", &ResourceManager::LoadHttpRequestForLua)
        .AddFunction("LoadImageFromURL", &ResourceManager::LoadImageFromURLForLua)
        .AddFunction("StopLoadingByURL", &ResourceManager::StopLoadingByURL)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
