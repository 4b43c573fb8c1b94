#include "Tovera/utils/DownloadMgr.h"

#include <json/json.h>

#include <cstdio>
#include <sstream>

#include "Engine/Director.h"
#include "Engine/Downloader.h"
#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "Engine/ZipArchive.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/ThreadPool.h"
#include "Nodrik/Trace.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/IDeviceInfo.h"
#include "Tovera/utils/EventTracker.h"
#include "Tovera/utils/MD5Checksum.h"

namespace Tovera {
namespace {

const char* const kManifest = "Version.json";
const char* const kRecord = "LocalVersion.json";

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool IsAudio(const std::string& name)
{
    return Contains(name, ".m4a") || Contains(name, ".wav");
}

bool IsDigest(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string WithSlash(const std::string& path)
{
    return path.empty() || path.back() == '/' ? path : path + "/";
}

std::string WithoutSlash(const std::string& path)
{
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    return trimmed;
}

bool ParseJson(const std::string& text, Json::Value& value, std::string& error)
{
    Json::CharReaderBuilder builder;
    std::istringstream in(text);
    return Json::parseFromStream(builder, in, &value, &error);
}

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

// Writes the text beside the file and renames it over the file, so a reader
// sees the old text or the new one, never a part.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// A manifest: an object whose names stay inside the folder and whose values
// have the kinds their names call for.
bool IsValidManifest(const Json::Value& manifest, std::string& problem)
{
    if (!manifest.isObject()) {
        problem = "not an object";
        return false;
    }
    for (const std::string& name : manifest.getMemberNames()) {
        const Json::Value& value = manifest[name];
        if (Contains(name, "totalSize")) {
            if (!value.isNumeric()) problem = "totalSize is not a number";
        } else if (IsAudio(name)) {
            continue;
        } else if (!Engine::ZipArchive::IsSafeRelativePath(name) || name.back() == '/') {
            problem = "a name outside the folder";
        } else if (Contains(name, ".zip")) {
            if (!value.isString() || !IsDigest(value.asString())) problem = "a digest that is not one";
        } else if (!value.isIntegral()) {
            problem = "a version that is not a number";
        }
        if (!problem.empty()) return false;
    }
    return true;
}

} // namespace

bool DownloadMgr::ReadManifest(const std::string& text, Json::Value& manifest, std::string& problem)
{
    return ParseJson(text, manifest, problem) && IsValidManifest(manifest, problem);
}

bool DownloadMgr::ReadRecord(const std::string& text, Json::Value& record)
{
    std::string error;
    if (ParseJson(text, record, error) && record.isObject()) return true;
    // A record that cannot be read is as good as none: everything is
    // fetched again rather than the folder failing for ever.
    record = Json::Value(Json::objectValue);
    return false;
}

DownloadMgr::DownloadMgr()
{
    // The pool is the process's: started once here if nobody did, and left
    // running for its other users.
    if (!Nodrik::ThreadPool::IsRunning()) Nodrik::ThreadPool::Startup(POOL_THREADS);
}

DownloadMgr::~DownloadMgr()
{
    // The last owner may be an unpacking on a pool thread; the engine
    // downloader belongs to the main thread and goes there.
    if (m_downloader) {
        Engine::Director::GetInstance().GetScheduler().PerformFunctionInMainThread(
            [downloader = std::move(m_downloader)] {});
    }
}

void DownloadMgr::Prepare(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                          ResultCallback resultCB)
{
    m_remoteBase = remoteBase;
    m_folder = folder;
    m_localPath = WithSlash(Engine::FileUtils::GetInstance().GetWritablePath() + folder);
    m_isZip = isZip;
    m_isStrict = isStrict;
    m_resultCB = std::move(resultCB);
    m_fileCount = 0;
    m_doneFiles = 0;
    m_percentage = 0.0f;
    m_totalSize = 0.0f;
    ++m_run;
    // A fresh downloader per run: tasks of a stopped run are dropped with
    // the old one and never finish into this run.
    Engine::DownloaderHints hints;
    hints.caFile = Engine::HttpClient::GetInstance()->GetSslCaFile();
    hints.countOfMaxProcessingTasks = MAX_FILES_AT_ONCE;
    m_downloader = std::make_shared<Engine::Downloader>(hints);
    std::weak_ptr<DownloadMgr> weak = weak_from_this();
    m_downloader->onFileTaskSuccess = [weak](const Engine::DownloadTask& task) {
        if (std::shared_ptr<DownloadMgr> self = weak.lock()) self->OnFileSuccess(task);
    };
    m_downloader->onTaskError = [weak](const Engine::DownloadTask& task, int, int, const std::string& text) {
        if (std::shared_ptr<DownloadMgr> self = weak.lock()) self->OnFileError(task, text);
    };
    m_downloader->onTaskProgress = [weak](const Engine::DownloadTask& task, std::int64_t, std::int64_t received,
                                          std::int64_t expected) {
        if (std::shared_ptr<DownloadMgr> self = weak.lock()) {
            self->OnProgress(task, static_cast<double>(received), static_cast<double>(expected));
        }
    };
}

void DownloadMgr::UpdateVersion(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                                ResultCallback resultCB, int query)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        m_comparison = -1;
        Prepare(remoteBase, folder, isZip, isStrict, std::move(resultCB));
        Engine::FileUtils& files = Engine::FileUtils::GetInstance();
        files.CreateDirectory(m_localPath);
        // A first run starts from the record packaged with the app, if any.
        const std::string packaged = WithSlash(folder) + kRecord;
        if (!files.IsFileExist(m_localPath + kRecord)) {
            const std::string found = files.FullPathForFilename(packaged);
            if (!found.empty() && found != m_localPath + kRecord) {
                if (std::optional<std::string> text = files.ReadText(found)) ReplaceFile(m_localPath + kRecord, *text);
            }
        }
        m_isRunning = true;
        auto queue = FindComp<ResourceManager>(COMP_ID_RESOURCE_MANAGER);
        if (!queue) {
            ShowFailedMsg(VERSION_DOWNLOAD_FAIL, "no HTTP queue");
        } else {
            std::weak_ptr<DownloadMgr> weak = weak_from_this();
            const unsigned run = m_run;
            queue->LoadHttpRequest(
                WithoutSlash(m_remoteBase) + "/" + kManifest + "?" + std::to_string(query), {}, {}, 0,
                [weak, run](std::shared_ptr<Engine::HttpResponse> response) {
                    std::shared_ptr<DownloadMgr> self = weak.lock();
                    if (self && self->m_run == run) self->OnManifest(response);
                },
                nullptr, 3, 1, 5000, false);
        }
    }
    RunPendingCalls();
}

void DownloadMgr::OnManifest(const std::shared_ptr<Engine::HttpResponse>& response)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (!m_isRunning) return;
        if (!response->IsSucceed()) {
            ShowFailedMsg(VERSION_DOWNLOAD_FAIL,
                          Nodrik::Sprintf("%s Version Download Fail.\nFile: %s/Version.json ,\nReason: %s ,\nFrom: "
                                          "%s/Version.json",
                                          DeviceFacts::CurrentVersionFolder(), WithoutSlash(m_localPath),
                                          response->GetErrorBuffer(), WithoutSlash(m_remoteBase)));
        } else {
            const std::vector<char>& body = response->GetResponseData();
            ReplaceFile(m_localPath + kManifest, std::string(body.begin(), body.end()));
            if (!VersionCheck() && m_isRunning && !m_closing) Finish();
        }
    }
    RunPendingCalls();
}

bool DownloadMgr::VersionCheck()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    const std::string folder = DeviceFacts::CurrentVersionFolder();
    const std::string manifestPath = m_localPath + kManifest;
    Json::Value manifest;
    std::string error;
    std::optional<std::string> text = Engine::FileUtils::GetInstance().ReadText(manifestPath);
    if (!text || !ReadManifest(*text, manifest, error)) {
        ShowFailedMsg(VERSION_PARSE_FAIL,
                      Nodrik::Sprintf("%s Version Parse Fail.\nFile: %s ,\nReason: %s-%d ,\nFrom:%s/Version.json",
                                      folder, manifestPath, error, 0, WithoutSlash(m_remoteBase)));
        return false;
    }
    Json::Value local(Json::objectValue);
    std::optional<std::string> record = Engine::FileUtils::GetInstance().ReadText(m_localPath + kRecord);
    if (!record) {
        ReplaceFile(m_localPath + kRecord, "{}");
    } else if (!ReadRecord(*record, local)) {
        Nodrik::Trace::WriteWarning("WARNING: %s - %s", "DownloadMgr::VersionCheck",
                                    "unreadable record, starting afresh");
    }

    m_versionRequests.clear();
    m_zipRequests.clear();
    m_keptVersions.clear();
    m_keptDigests.clear();
    m_progress.clear();
    for (const std::string& name : manifest.getMemberNames()) {
        const Json::Value& value = manifest[name];
        if (Contains(name, "totalSize")) {
            m_totalSize = value.asFloat();
        } else if (IsAudio(name)) {
            continue;
        } else if (Contains(name, ".zip")) {
            const std::string digest = value.asString();
            const Json::Value& mine = local[name];
            if (mine.isString() && mine.asString() == digest) {
                m_keptDigests[name] = digest;
            } else {
                m_zipRequests[name] = digest;
            }
        } else {
            const int version = value.asInt();
            const Json::Value& mine = local[name];
            const bool known = mine.isIntegral();
            const int localVersion = known ? mine.asInt() : 0;
            const bool changed = m_isStrict ? localVersion != version : localVersion < version;
            // A file the record lists but that is gone is fetched again.
            if (!known || changed || !IsPlainFilePresent(name)) {
                m_versionRequests[name] = version;
            } else {
                m_keptVersions[name] = localVersion;
            }
        }
    }

    if (m_versionRequests.empty() && m_zipRequests.empty()) {
        m_comparison = 1;
        if (m_isZip) {
            Finish();
        } else {
            FinalCheck();
        }
        return m_comparison != 0;
    }
    m_fileCount = static_cast<int>(m_isZip ? m_zipRequests.size() : m_versionRequests.size());
    m_localVersion = Json::Value(Json::objectValue);
    for (const auto& [name, version] : m_keptVersions) m_localVersion[name] = version;
    for (const auto& [name, digest] : m_keptDigests) m_localVersion[name] = digest;
    WriteLocalVersion();
    m_comparison = 0;
    return false;
}

void DownloadMgr::UpdateGameData(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                                 ResultCallback resultCB)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        Prepare(remoteBase, folder, isZip, isStrict, std::move(resultCB));
        m_comparison = -1;
        m_isRunning = true;
        if (!VersionCheck() && m_isRunning && !m_closing) RequestFile();
    }
    RunPendingCalls();
}

void DownloadMgr::RequestFile()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    while (m_isRunning && !m_closing && m_inProgress.size() < static_cast<size_t>(MAX_FILES_AT_ONCE)) {
        std::string name;
        std::string url;
        if (!m_zipRequests.empty()) {
            name = m_zipRequests.begin()->first;
            const std::string digest = m_zipRequests.begin()->second;
            url = Nodrik::Sprintf("%s%s?md5=%s", WithSlash(m_remoteBase), name, digest);
            m_inProgress[name] = digest;
            m_zipRequests.erase(m_zipRequests.begin());
        } else if (!m_versionRequests.empty()) {
            name = m_versionRequests.begin()->first;
            const int version = m_versionRequests.begin()->second;
            url = Nodrik::Sprintf("%s%s?version=%d", WithSlash(m_remoteBase), name, version);
            m_inProgress[name] = std::to_string(version);
            m_versionRequests.erase(m_versionRequests.begin());
            if (m_fileCount != 0) {
                m_percentage = static_cast<float>(m_fileCount - static_cast<int>(m_versionRequests.size())) /
                               static_cast<float>(m_fileCount) * 100.0f;
            }
        } else {
            break;
        }
        m_downloader->CreateDownloadFileTask(url, m_localPath + name, name);
    }
}

void DownloadMgr::OnFileSuccess(const Engine::DownloadTask& task)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        const std::string& name = task.identifier;
        const std::string folder = DeviceFacts::CurrentVersionFolder();
        auto found = m_inProgress.find(name);
        if (found == m_inProgress.end()) {
            Report(DOWNLOAD_FAIL, "FILE_DIFFERENT", name,
                   Nodrik::Sprintf("%s Version fileName different.\nFile: %s,\nFrom URL: %s", folder, name,
                                   task.requestURL));
            std::remove(task.storagePath.c_str());
            CountDone(true);
        } else if (!Contains(name, ".zip")) {
            SaveFileNameToLocalversion(name, Json::Value(std::stoi(found->second)));
            m_inProgress.erase(found);
            CountDone(false);
            if (IsRunDone()) {
                FinalCheck();
            } else {
                RequestFile();
            }
        } else {
            const std::string digest = found->second;
            m_inProgress.erase(found);
            if (CMD5Checksum::GetMD5(task.storagePath) == digest) {
                std::weak_ptr<DownloadMgr> weak = weak_from_this();
                const unsigned run = m_run;
                const std::string archive = task.storagePath;
                Nodrik::ThreadPool::SubmitWork("DownloadMgr::DoUnzip", "onFileSuccess",
                                               [weak, run, archive, name, digest] {
                                                   if (std::shared_ptr<DownloadMgr> self = weak.lock())
                                                       self->DoUnzip(run, archive, name, digest);
                                               });
                RequestFile();
            } else {
                Report(MD5_DIFFERENT_FAIL, "MD5_DIFFERENT_FAIL", name,
                       Nodrik::Sprintf("%s Version MD5 different.\nFile: %s,\nFrom URL: %s", folder, name,
                                       task.requestURL));
                SetErrorType(MD5_DIFFERENT_FAIL);
                std::remove(task.storagePath.c_str());
                CountDone(true);
                if (m_isRunning && !IsRunDone()) RequestFile();
            }
        }
    }
    RunPendingCalls();
}

void DownloadMgr::OnFileError(const Engine::DownloadTask& task, const std::string& text)
{
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        Report(DOWNLOAD_FAIL, "DOWNLOAD_FAIL", task.identifier,
               Nodrik::Sprintf("%s Version Download Fail.\nFile: %s,\nFrom: %s\nReason: %s",
                               DeviceFacts::CurrentVersionFolder(), task.identifier,
                               Nodrik::Sprintf("%s %s?version=", task.requestURL, task.identifier), text));
        SetErrorType(DOWNLOAD_FAIL);
        m_inProgress.erase(task.identifier);
        CountDone(true);
        if (m_isRunning && !IsRunDone()) RequestFile();
    }
    RunPendingCalls();
}

void DownloadMgr::OnProgress(const Engine::DownloadTask& task, double received, double expected)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_isZip || !m_isRunning) return;
    m_progress[task.requestURL] = received;
    if (m_totalSize == 0.0f) m_totalSize = static_cast<float>(expected);
    double sum = 0;
    for (const auto& [url, bytes] : m_progress) sum += bytes;
    if (m_totalSize > 0.0f) m_percentage = static_cast<float>(sum * 100.0 / m_totalSize);
}

void DownloadMgr::DoUnzip(unsigned run, const std::string& archive, const std::string& name, const std::string& digest)
{
    std::string error;
    const std::string folder = archive.substr(0, archive.size() - name.size());
    const bool unpacked = Engine::ZipArchive::Unpack(archive, folder, &error);
    std::remove(archive.c_str());
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        // An archive of a stopped run is not recorded: its folder fetches it again.
        if (run != m_run || !m_isRunning) return;
        if (unpacked) {
            SaveFileNameToLocalversion(name, Json::Value(digest));
        } else {
            Report(UNZIP_FAIL, "UNZIP_FAIL", name,
                   Nodrik::Sprintf("%s Version Unzip File Fail.\nFile:[%s]-(orfs)", DeviceFacts::CurrentVersionFolder(),
                                   archive));
            SetErrorType(UNZIP_FAIL);
        }
        CountDone(false);
        if (IsRunDone() || (Contains(m_folder, "Lua") && m_fileCount == 0)) FinalCheck();
    }
    RunPendingCalls();
}

void DownloadMgr::SaveFileNameToLocalversion(const std::string& name, const Json::Value& value)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_localVersion[name] = value;
    if (!WriteLocalVersion()) {
        Report(LOCAL_VERSION_OPEN_FAIL, "LOCAL_VERSION_OPEN_FAIL", m_localPath + kRecord,
               Nodrik::Sprintf("%s Version Open File Fail.\nFile:[%s]-(orfs)", DeviceFacts::CurrentVersionFolder(),
                               m_localPath + kRecord));
        SetErrorType(LOCAL_VERSION_OPEN_FAIL);
    }
}

bool DownloadMgr::WriteLocalVersion()
{
    return ReplaceFile(m_localPath + kRecord, Compact(m_localVersion));
}

void DownloadMgr::CountDone(bool checkAtEnd)
{
    ++m_doneFiles;
    if (checkAtEnd && IsRunDone()) FinalCheck();
}

bool DownloadMgr::IsRunDone() const
{
    return m_doneFiles >= m_fileCount;
}

void DownloadMgr::CheckAllFile()
{
    FinalCheck();
    RunPendingCalls();
}

void DownloadMgr::FinalCheck()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_isRunning || m_closing) return;
    if (m_errorType != ERROR_NONE) {
        CloseWithFailure(m_errorType, std::string());
        return;
    }
    const std::string folder = DeviceFacts::CurrentVersionFolder();
    const std::string manifestPath = m_localPath + kManifest;
    Json::Value manifest;
    std::string error;
    std::optional<std::string> text = Engine::FileUtils::GetInstance().ReadText(manifestPath);
    if (!text || !ReadManifest(*text, manifest, error)) {
        m_comparison = 0;
        ShowFailedMsg(VERSION_PARSE_FAIL, Nodrik::Sprintf("%s Version Parse Fail.\nFile:[%s],\nReason:[%s-%d]-(caf)",
                                                          folder, manifestPath, error, 0));
        return;
    }
    bool hasArchive = false;
    for (const std::string& name : manifest.getMemberNames()) {
        if (Contains(name, "totalSize") || IsAudio(name)) continue;
        if (Contains(name, ".zip")) {
            hasArchive = true;
            continue;
        }
        if (!IsPlainFilePresent(name)) {
            m_comparison = 0;
            ShowFailedMsg(FILE_NOT_EXIST,
                          Nodrik::Sprintf("%s Version Open File Fail.\nFile: %s", folder, m_localPath + name));
            return;
        }
    }
    if (!hasArchive || IsRunDone() || (Contains(m_folder, "Lua") && m_fileCount == 0)) Finish();
}

bool DownloadMgr::IsPlainFilePresent(const std::string& name) const
{
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    return files.IsFileExist(m_localPath + name) || files.IsFileExist(WithSlash(m_folder) + name);
}

void DownloadMgr::Report(ErrorType error, const std::string& category, const std::string& action,
                         const std::string& message)
{
    (void)error;
    EventTracker::Send(category, action, message, 0);
}

void DownloadMgr::ShowFailedMsg(ErrorType error, const std::string& message)
{
    static const std::map<ErrorType, const char*> kCategories = {
        {VERSION_DOWNLOAD_FAIL, "VERSION_DOWNLOAD_FAIL"},
        {VERSION_PARSE_FAIL, "VERSION_PARSE_FAIL"},
        {FILE_NOT_EXIST, "FILE_NOT_EXIST"},
    };
    auto category = kCategories.find(error);
    Report(error, category != kCategories.end() ? category->second : "DOWNLOAD_FAIL", m_localPath, message);
    CloseWithFailure(error, message);
}

void DownloadMgr::CloseWithFailure(ErrorType error, const std::string& message)
{
    if (m_closing) return;
    // The run stays unfinished until its owner has heard of the failure, so
    // that one who polls IsFinish() never sees the end before the reason.
    m_closing = true;
    ResultCallback callback = std::move(m_resultCB);
    m_resultCB = nullptr;
    const unsigned run = m_run;
    m_pendingCalls.push_back([this, callback, error, message, run] {
        if (callback) callback(error, message);
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        if (m_closing && m_run == run) Finish();
    });
}

void DownloadMgr::SetErrorType(ErrorType error)
{
    if (m_errorType == ERROR_NONE) m_errorType = error;
}

void DownloadMgr::Finish()
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_doneFiles = 0;
    m_fileCount = 0;
    m_totalSize = 0.0f;
    m_resultCB = nullptr;
    m_versionRequests.clear();
    m_keptVersions.clear();
    m_progress.clear();
    m_inProgress.clear();
    m_isRunning = false;
    m_isStrict = false;
    m_errorType = ERROR_NONE;
    m_closing = false;
}

void DownloadMgr::RunPendingCalls()
{
    PendingCalls calls;
    {
        Nodrik::Mutex::scoped_lock lock(m_mutex);
        calls.swap(m_pendingCalls);
    }
    for (const std::function<void()>& call : calls) call();
}

bool DownloadMgr::IsFinish() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return !m_isRunning;
}

bool DownloadMgr::IsComparisonVersion() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_comparison != 0;
}

void DownloadMgr::SetComparison(int comparison)
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    m_comparison = comparison;
}

float DownloadMgr::GetPercentage() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    if (!m_isRunning) return 100.0f;
    return m_fileCount == 0 ? 0.0f : m_percentage;
}

size_t DownloadMgr::GetInProgressCount() const
{
    Nodrik::Mutex::scoped_lock lock(m_mutex);
    return m_inProgress.size();
}

} // namespace Tovera
