#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Nodrik/Mutex.h"

namespace Engine {
class Downloader;
class HttpResponse;
struct DownloadTask;
} // namespace Engine

namespace Tovera {

// Keeps one patch folder of the writable folder in step with the content
// server: the folder's "Version.json" lists files with a version number
// (plain files) or an MD5 digest (".zip" archives); "LocalVersion.json"
// beside the local copy lists what is installed.
//
//   auto patches = std::make_shared<DownloadMgr>();
//   patches->UpdateVersion(url, "scene1/", true, false, onFailure, 0);   // check
//   ... frames ... patches->IsFinish(), patches->IsComparisonVersion()
//   patches->UpdateGameData(url, "scene1/", true, false, onFailure);     // download
//
// At most 3 files are fetched at once, archives first; each archive is
// checked against its digest, unpacked on the base library's pool and
// removed; every installed file is recorded at once, so a run that is
// killed leaves a record of exactly what is in place. A record that cannot
// be read counts as empty, and a file the record lists but that is gone
// from disk is fetched again. Manifest names that would leave the folder
// fail the manifest.
//
// Create and drive it on the main thread; failures are reported through the
// result callback, on the main thread or, after an unpacking, on a pool
// thread. Held by a shared pointer (pool works keep it alive).
class DownloadMgr : public std::enable_shared_from_this<DownloadMgr> {
public:
    enum ErrorType {
        ERROR_NONE = 0,
        VERSION_DOWNLOAD_FAIL = 4,
        VERSION_PARSE_FAIL = 5,
        FILE_NOT_EXIST = 6,
        LOCAL_VERSION_OPEN_FAIL = 7,
        MD5_DIFFERENT_FAIL = 8,
        DOWNLOAD_FAIL = 9,
        UNZIP_FAIL = 10,
    };
    using ResultCallback = std::function<void(ErrorType error, const std::string& message)>;

    static constexpr int MAX_FILES_AT_ONCE = 3;
    static constexpr int POOL_THREADS = 3;

    DownloadMgr();
    ~DownloadMgr();
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    void UpdateVersion(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                       ResultCallback resultCB, int query);
    void UpdateGameData(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                        ResultCallback resultCB);

    bool IsFinish() const;
    bool IsComparisonVersion() const;
    void SetComparison(int comparison);
    float GetPercentage() const;
    void StopDownload() { Finish(); }
    // The final check of a run (also run by the downloader itself).
    void CheckAllFile();

    // The readers of the two files: a manifest parses and names only files
    // inside its folder, with values of the kinds their names call for; a
    // record that cannot be read becomes the empty object (answer false).
    static bool ReadManifest(const std::string& text, Json::Value& manifest, std::string& problem);
    static bool ReadRecord(const std::string& text, Json::Value& record);

    // Files handed to the engine downloader and not finished (tests).
    size_t GetInProgressCount() const;

private:
    using PendingCalls = std::vector<std::function<void()>>;

    void Prepare(const std::string& remoteBase, const std::string& folder, bool isZip, bool isStrict,
                 ResultCallback resultCB);
    void OnManifest(const std::shared_ptr<Engine::HttpResponse>& response);
    bool VersionCheck();
    void RequestFile();
    void OnFileSuccess(const Engine::DownloadTask& task);
    void OnFileError(const Engine::DownloadTask& task, const std::string& text);
    void OnProgress(const Engine::DownloadTask& task, double received, double expected);
    void DoUnzip(unsigned run, const std::string& archive, const std::string& name, const std::string& digest);
    // Runs the result callbacks gathered under the lock, after it is released:
    // a caller that takes its own lock and then asks this object must not meet
    // this object calling into it the other way round.
    void RunPendingCalls();
    void SaveFileNameToLocalversion(const std::string& name, const Json::Value& value);
    bool WriteLocalVersion();
    void FinalCheck();
    void CountDone(bool checkAtEnd);
    bool IsRunDone() const;
    void Report(ErrorType error, const std::string& category, const std::string& action, const std::string& message);
    void ShowFailedMsg(ErrorType error, const std::string& message);
    void CloseWithFailure(ErrorType error, const std::string& message);
    void SetErrorType(ErrorType error);
    void Finish();
    std::string LocalFile(const std::string& name) const;
    std::string RemoteFile(const std::string& name) const;
    bool IsPlainFilePresent(const std::string& name) const;

    mutable Nodrik::Mutex m_mutex;
    std::string m_remoteBase;
    std::string m_folder;
    std::string m_localPath; // writable path + folder, ending in "/"
    bool m_isZip = false;
    bool m_isStrict = false;
    ResultCallback m_resultCB;
    bool m_isRunning = false;
    int m_comparison = -1;
    int m_fileCount = 0;
    int m_doneFiles = 0;
    float m_percentage = 0.0f;
    float m_totalSize = 0.0f;
    ErrorType m_errorType = ERROR_NONE;
    std::map<std::string, int> m_versionRequests;
    std::map<std::string, std::string> m_zipRequests;
    std::map<std::string, int> m_keptVersions;
    std::map<std::string, std::string> m_keptDigests;
    std::map<std::string, std::string> m_inProgress;
    std::map<std::string, double> m_progress;
    Json::Value m_localVersion;
    std::shared_ptr<Engine::Downloader> m_downloader;
    bool m_closing = false; // a failure is being reported; the run ends after it
    unsigned m_run = 0;     // bumped per run, so that works of an earlier run are known
    PendingCalls m_pendingCalls;
};

} // namespace Tovera
