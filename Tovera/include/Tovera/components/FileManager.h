#pragma once

#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

#include "LuaBind/LuaRef.h"
#include "Nodrik/ThreadChecker.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovera {

// Where a file operation looks for its path.
enum APP_FOLDER {
    APP_FOLDER_SEARCH_PATHS = 0, // as given; relative names through the search paths
    APP_FOLDER_WRITABLE = 1,     // inside the writable folder
};

// Component 6: files across the resources and the writable folder, the
// remembered search paths and the key/value store.
//
//   auto files = FindComp<FileManager>(COMP_ID_FILE_MANAGER);
//   files->SaveGameData("LANGUAGE_SETTING", "en");
//   if (files->IsFileExist("ToveraLua/main.lua", APP_FOLDER_WRITABLE)) ...
//
// Main thread only, except that GetFileDataToString reads on a thread of
// its own and hands the text back through the task queue. An unknown folder
// value raises "Not implemented". Names for the writable folder may be
// relative to it or full paths inside it; a name that is empty or climbs
// out with ".." is refused by the operations that write or remove.
class FileManager : public IComp, public ILuaBridge {
public:
    typedef std::function<void(const std::string&)> TextCallback;

    FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    void OnStart() override;
    void OnEntry() override {}
    // A stopped manager may be started again on another thread.
    void OnStop() override;
    void RegisterLua() override;

    std::string LoadGameData(const std::string& key);
    void SaveGameData(const std::string& key, const std::string& value);

    bool IsFileExist(const std::string& path, int folder);
    bool IsDirectory(const std::string& path, int folder);
    std::string ReadTextFile(const std::string& path, int folder);
    std::vector<std::uint8_t> ReadFile(const std::string& path, int folder);

    // False when the name is refused or the file could not be written
    // (callers that only write may ignore it).
    bool SaveFile(const std::string& path, const void* bytes, std::int64_t length);
    void RemoveFile(const std::string& path);
    bool createDirectory(const std::string& path);
    void removeDirectory(const std::string& path);

    void AddSearchPath(const std::string& path, bool front, bool remember);
    void RecoverSearchPath();
    const std::deque<std::string>& GetRememberedSearchPaths() const { return m_searchPaths; }

    // Reads the file on a detached thread; the callback gets its bytes as
    // upper-case hexadecimal text on the main thread (never when the read
    // failed).
    void GetFileDataToString(const std::string& path, TextCallback callback);
    // Decodes the hexadecimal text as a picture and saves it in the writable
    // folder; false when the text is no picture or it could not be saved.
    bool SaveStringToImage(const std::string& path, const std::string& hexText);

    // The writable path with the name appended, the name first losing a
    // leading writable path.
    static std::string CheckPrefix(const std::string& name);
    static std::string WritablePathOf(const std::string& name);
    // Whether a name may be written or removed inside the writable folder.
    static bool IsSafeWritableName(const std::string& name);

    static std::string BytesToHex(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> HexToBytes(const std::string& hexText);
    static int CharHexToInt(char c);

    // Decodes an encoded picture and writes it in the format of the path's
    // extension, without alpha unless keepAlpha; false when either step failed.
    static bool SavePicture(const std::string& fullPath, const std::vector<std::uint8_t>& encoded,
                            bool keepAlpha = false);

    // Tovera.GetFileMgr(): component 6, or nil.
    static std::shared_ptr<FileManager> GetFileMgr();

private:
    void GetFileDataToStringForLua(const std::string& path, LuaBind::LuaRef function);
    static std::string ResolveFor(const std::string& path, int folder, const char* operation);

    Nodrik::ThreadChecker m_threadChecker;
    std::deque<std::string> m_searchPaths;
};

} // namespace Tovera
