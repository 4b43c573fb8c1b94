#include "Tovera/components/FileManager.h"

#include <mutex>
#include <vector>

#include "Tovera/components/TaskQueue.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

#include "Engine/FileUtils.h"
#include "Engine/Image.h"
#include "Engine/UserDefault.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Exception.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace Tovera {

namespace {

const char* const kSourceFile = "Tovera/src/FileManager";

Engine::FileUtils& Files()
{
    return Engine::FileUtils::GetInstance();
}

// Hands the callback back to the main thread, to be called with the text or,
// when there is no text, only released there: a callback from Lua holds a
// Lua reference, which must not be released on this thread.
void HandBack(std::shared_ptr<FileManager::TextCallback> callback, bool haveText, std::string text)
{
    auto queue = FindComp<TaskQueue>(COMP_ID_TASK_QUEUE);
    if (!queue) {
        // Shutting down: better to keep the callback for good than to release
        // a Lua reference away from the main thread. Kept where it stays
        // reachable, so a leak checker sees what it is.
        static std::mutex keptLock;
        static auto* kept = new std::vector<std::shared_ptr<FileManager::TextCallback>>();
        std::lock_guard<std::mutex> lock(keptLock);
        kept->push_back(std::move(callback));
        return;
    }
    queue->PushTask([callback = std::move(callback), haveText, text = std::move(text)] {
        if (haveText && *callback) {
            (*callback)(text);
        }
    });
}

void ReadFileAsHexTask(std::string path, std::shared_ptr<FileManager::TextCallback> callback)
{
    std::optional<std::vector<std::uint8_t>> bytes = Files().ReadBytes(path);
    if (!bytes) {
        HandBack(std::move(callback), false, std::string());
        return;
    }
    HandBack(std::move(callback), true, FileManager::BytesToHex(*bytes));
}

} // namespace

void FileManager::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Files().AddSearchPath(Files().GetWritablePath(), true);
    std::vector<std::string> paths = Files().GetSearchPaths();
    m_searchPaths.assign(paths.begin(), paths.end());
}

std::string FileManager::LoadGameData(const std::string& key)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (key.empty()) {
        return std::string();
    }
    return Engine::UserDefault::GetInstance().GetStringForKey(key);
}

void FileManager::SaveGameData(const std::string& key, const std::string& value)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (key.empty()) {
        return;
    }
    Engine::UserDefault& store = Engine::UserDefault::GetInstance();
    store.SetStringForKey(key, value);
    store.Flush();
}

std::string FileManager::ResolveFor(const std::string& path, int folder, const char* operation)
{
    switch (folder) {
    case APP_FOLDER_SEARCH_PATHS:
        return path;
    case APP_FOLDER_WRITABLE:
        return WritablePathOf(path);
    default:
        NODRIK_THROW_NOT_IMPLEMENTED(__LINE__, kSourceFile, operation);
    }
}

bool FileManager::IsFileExist(const std::string& path, int folder)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Files().IsFileExist(ResolveFor(path, folder, "IsFileExist"));
}

bool FileManager::IsDirectory(const std::string& path, int folder)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Files().IsDirectoryExist(ResolveFor(path, folder, "IsDirectory"));
}

std::string FileManager::ReadTextFile(const std::string& path, int folder)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::optional<std::string> text = Files().ReadText(ResolveFor(path, folder, "ReadTextFile"));
    return text ? *text : std::string();
}

std::vector<std::uint8_t> FileManager::ReadFile(const std::string& path, int folder)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::optional<std::vector<std::uint8_t>> bytes = Files().ReadBytes(ResolveFor(path, folder, "ReadFile"));
    return bytes ? *bytes : std::vector<std::uint8_t>();
}

bool FileManager::SaveFile(const std::string& path, const void* bytes, std::int64_t length)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSafeWritableName(path) || length < 0 || (length > 0 && !bytes)) {
        return false;
    }
    return Files().WriteBytes(WritablePathOf(path), bytes, size_t(length));
}

void FileManager::RemoveFile(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSafeWritableName(path)) {
        return;
    }
    Files().RemoveFile(WritablePathOf(path));
}

bool FileManager::createDirectory(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSafeWritableName(path)) {
        return false;
    }
    return Files().CreateDirectory(WritablePathOf(path));
}

void FileManager::removeDirectory(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSafeWritableName(path)) {
        return;
    }
    Files().RemoveDirectory(WritablePathOf(path));
}

void FileManager::AddSearchPath(const std::string& path, bool front, bool remember)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Files().AddSearchPath(path, front);
    if (!remember || std::find(m_searchPaths.begin(), m_searchPaths.end(), path) != m_searchPaths.end()) {
        return;
    }
    if (front) {
        m_searchPaths.push_front(path);
    } else {
        m_searchPaths.push_back(path);
    }
}

void FileManager::RecoverSearchPath()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Files().SetSearchPaths(std::vector<std::string>(m_searchPaths.begin(), m_searchPaths.end()));
}

void FileManager::OnStop()
{
    m_threadChecker.Detach();
}

void FileManager::GetFileDataToString(const std::string& path, TextCallback callback)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    auto shared = std::make_shared<TextCallback>(std::move(callback));
    std::thread(ReadFileAsHexTask, path, std::move(shared)).detach();
}

void FileManager::GetFileDataToStringForLua(const std::string& path, LuaBind::LuaRef function)
{
    GetFileDataToString(path, [function](const std::string& text) {
        if (function.IsFunction()) {
            function(text);
        }
    });
}

bool FileManager::SaveStringToImage(const std::string& path, const std::string& hexText)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!IsSafeWritableName(path)) {
        return false;
    }
    return SavePicture(WritablePathOf(path), HexToBytes(hexText));
}

bool FileManager::SavePicture(const std::string& fullPath, const std::vector<std::uint8_t>& encoded, bool keepAlpha)
{
    Engine::Image image;
    return image.InitWithImageData(encoded.data(), encoded.size()) && image.SaveToFile(fullPath, !keepAlpha);
}

std::string FileManager::CheckPrefix(const std::string& name)
{
    const std::string writable = Files().GetWritablePath();
    // Only a leading writable path is the caller's full path; one found
    // further in is part of a relative name and stays.
    if (!writable.empty() && name.compare(0, writable.size(), writable) == 0) {
        return name.substr(writable.size());
    }
    return name;
}

std::string FileManager::WritablePathOf(const std::string& name)
{
    return Files().GetWritablePath() + CheckPrefix(name);
}

bool FileManager::IsSafeWritableName(const std::string& name)
{
    std::string relative = CheckPrefix(name);
    // The system ends a name at a zero byte: what stands behind it is not checked by anyone.
    if (relative.empty() || relative == "/" || relative[0] == '/' || relative.find('\0') != std::string::npos) {
        return false;
    }
    // A name of nothing but "." steps is the folder itself.
    bool namesSomething = false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string step = relative.substr(start, end - start);
        if (step == "..") {
            return false;
        }
        namesSomething = namesSomething || (!step.empty() && step != ".");
        start = end + 1;
    }
    return namesSomething;
}

std::string FileManager::BytesToHex(const std::vector<std::uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

int FileManager::CharHexToInt(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

std::vector<std::uint8_t> FileManager::HexToBytes(const std::string& hexText)
{
    std::vector<std::uint8_t> bytes(hexText.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = std::uint8_t(CharHexToInt(hexText[2 * i]) * 16 + CharHexToInt(hexText[2 * i + 1]));
    }
    return bytes;
}

std::shared_ptr<FileManager> FileManager::GetFileMgr()
{
    return FindComp<FileManager>(COMP_ID_FILE_MANAGER);
}

void FileManager::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetFileMgr", &FileManager::GetFileMgr)
        .BeginClass<FileManager>("FileManager")
        .AddConstructor<>()
        .AddFunction("LoadGameData", &FileManager::LoadGameData)
        .AddFunction("SaveGameData", &FileManager::SaveGameData)
        .AddFunction("AddSearchPath", &FileManager::AddSearchPath)
        .AddFunction("IsFileExist", &FileManager::IsFileExist)
        .AddFunction("IsDirectory", &FileManager::IsDirectory)
        .AddFunction("SaveStringToImage", &FileManager::SaveStringToImage)
        .AddFunction("GetFileDataToString", &FileManager::GetFileDataToStringForLua)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
