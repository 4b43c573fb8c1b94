#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// The engine's file access: the writable folder, the search paths through
// which relative names are found, whole-file reads, and folder and file
// creation and removal.
//
//   FileUtils& files = FileUtils::GetInstance();
//   files.AddSearchPath(files.GetWritablePath(), true);
//   if (std::optional<std::string> text = files.ReadText("ToveraLua/main.lua")) ...
//
// Folder paths are kept with a trailing "/". A relative search path is taken
// inside the resource folder. Every operation may be called from any thread,
// also while the main thread changes the search paths; a look-up sees the
// search paths either before or after a change, never half of one.
//
// Look-ups that found a file are cached until PurgeCachedEntries(), a change
// of the search paths or a change through this class (write, removal,
// creation). A cached file that has gone since is looked up again.
class FileUtils {
public:
    static FileUtils& GetInstance();

    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // The process's writable folder (host setting); "/" is appended when
    // missing. Until set: the current folder.
    void SetWritablePath(const std::string& path);
    std::string GetWritablePath() const;
    // The folder of the packaged resources (host setting). Until set: the
    // current folder. The search paths start as this folder alone.
    void SetResourceRoot(const std::string& path);
    std::string GetResourceRoot() const;

    std::vector<std::string> GetSearchPaths() const;
    // Replaces the whole list, in the given order; empty entries are dropped.
    void SetSearchPaths(const std::vector<std::string>& paths);
    // Adds at the front or the back. A path already listed is listed again:
    // the list is what callers made it.
    void AddSearchPath(const std::string& path, bool front);

    // The full path of a name: an absolute name as it is; a relative one
    // joined to the first search path under which a file or folder of that
    // name exists; the empty text when there is none (or for an empty name).
    std::string FullPathForFilename(const std::string& name) const;

    // Both resolve relative names through the search paths.
    bool IsFileExist(const std::string& name) const;
    bool IsDirectoryExist(const std::string& name) const;
    static bool IsAbsolutePath(const std::string& path);

    // Whole-file reads through the search paths. No value means the file
    // could not be read (missing, a folder, unreadable); an empty file gives
    // an empty value.
    std::optional<std::string> ReadText(const std::string& name) const;
    std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& name) const;
    // Streams a file found the same way in pieces of at most pieceSize bytes,
    // in order, for files too large to hold whole. False when the file could
    // not be opened or a read failed (consume may have seen some pieces).
    bool ReadPieces(const std::string& name, std::size_t pieceSize,
                    const std::function<void(const void* data, std::size_t size)>& consume) const;

    // Writing, creating and removing: a relative path is taken inside the
    // writable folder, never through the search paths. Each answers whether
    // it did what it says.
    bool WriteBytes(const std::string& path, const void* data, std::size_t size);
    bool WriteText(const std::string& path, const std::string& text);
    // Creates missing parent folders too; true also when the folder exists.
    bool CreateDirectory(const std::string& path);
    // Removes the folder and everything in it; true when it is gone.
    bool RemoveDirectory(const std::string& path);
    bool RemoveFile(const std::string& path);

    void PurgeCachedEntries();
    // How many times PurgeCachedEntries() was called, for tests.
    unsigned GetPurgeCount() const;

    // Back to a fresh process's settings (tests).
    void Reset();

private:
    FileUtils();
    ~FileUtils() = default;

    std::string ResolveForWrite(const std::string& path) const;
    std::string SearchFor(const std::string& name) const;
    void InvalidateCache();

    mutable std::mutex m_mutex;
    std::string m_writablePath;
    std::string m_resourceRoot;
    std::vector<std::string> m_searchPaths;
    mutable std::map<std::string, std::string> m_fullPathCache;
    // Bumped by every change that makes cached answers stale, so that a
    // look-up started before a change does not cache its answer after it.
    std::uint64_t m_generation = 0;
    unsigned m_purgeCount = 0;
};

} // namespace Engine
