/*
 * Finds, reads, writes and deletes files for the engine. Names to be read are tried against an
 * ordered list of search folders, while relative names to be written go under one separate
 * writable folder. Search hits are kept in a cache that shares one mutex with the folder settings.
 * A change of the search folders, or of the disk through this class, empties that cache and raises
 * a generation number, so that a search already under way does not store an outdated answer.
 */
#include "Engine/FileUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace Engine {

namespace {

// An empty path stays empty instead of turning into "/", the root of the disk. "data" becomes
// "data/", so callers can join folder and name by plain concatenation.
std::string WithTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string CurrentFolder()
{
    // The error_code overloads used in these helpers report failure without throwing; a look-up
    // that fails then counts as a no.
    std::error_code error;
    fs::path current = fs::current_path(error);
    return error ? std::string("./") : WithTrailingSlash(current.string());
}

bool ExistsAsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool ExistsAsDirectory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool ExistsAtAll(const std::string& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

// Whole-file read of a resolved path; false for anything that is not a
// readable regular file.
template <class Container>
bool ReadWhole(const std::string& path, Container& out)
{
    // The type test comes before the open because some platforms let a directory be opened as a
    // stream.
    if (path.empty() || !ExistsAsFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg answers -1 when the position cannot be told, which must not reach the cast to an
    // unsigned size.
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    // An empty file is a success, and the size test keeps &out[0] from being formed on an empty
    // container. A file that shrank since it was measured gives a short read and so false.
    if (size > 0 && !in.read(reinterpret_cast<char*>(&out[0]), size)) return false;
    return true;
}

} // namespace

FileUtils& FileUtils::GetInstance()
{
    // Never destroyed: threads may still look files up during exit.
    static FileUtils* instance = new FileUtils();
    return *instance;
}

FileUtils::FileUtils()
{
    Reset();
}

void FileUtils::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = CurrentFolder();
    m_resourceRoot = m_writablePath;
    // One entry equal to the root is the state that SetResourceRoot recognises as an untouched
    // list.
    m_searchPaths.assign(1, m_resourceRoot);
    m_fullPathCache.clear();
    // Raised, not set to zero: a search begun before the reset still holds an old number, which a
    // restarted count could reach again.
    ++m_generation;
    m_purgeCount = 0;
}

// The search cache is left alone because look-ups do not consult the writable folder.
void FileUtils::SetWritablePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = WithTrailingSlash(path);
}

std::string FileUtils::GetWritablePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writablePath;
}

void FileUtils::SetResourceRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string root = WithTrailingSlash(path);
    // The list still naming the old root means nobody has changed it yet:
    // it follows the root.
    if (m_searchPaths.size() == 1 && m_searchPaths.front() == m_resourceRoot) m_searchPaths.front() = root;
    // Stored after the comparison above, which needs the old root. Entries expanded earlier by
    // AddSearchPath or SetSearchPaths keep naming the old root.
    m_resourceRoot = root;
    m_fullPathCache.clear();
    ++m_generation;
}

std::string FileUtils::GetResourceRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resourceRoot;
}

std::vector<std::string> FileUtils::GetSearchPaths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchPaths;
}

// Replaces the whole list in the order given, which is the order of search. With the root "/app/",
// "img" is stored as "/app/img/" and "/sd" as "/sd/". The root itself is not added, so an empty
// list leaves relative names without any folder to be found in.
void FileUtils::SetSearchPaths(const std::vector<std::string>& paths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> list;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        list.push_back(WithTrailingSlash(IsAbsolutePath(path) ? path : m_resourceRoot + path));
    }
    m_searchPaths.swap(list);
    m_fullPathCache.clear();
    ++m_generation;
}

// The search stops at the first hit, so front decides whether this folder wins over the present
// ones or only fills their gaps. Duplicates are kept.
void FileUtils::AddSearchPath(const std::string& path, bool front)
{
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string full = WithTrailingSlash(IsAbsolutePath(path) ? path : m_resourceRoot + path);
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), full);
    else
        m_searchPaths.push_back(full);
    m_fullPathCache.clear();
    ++m_generation;
}

bool FileUtils::IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Copies the list and the generation under the lock, then returns the first folder plus name that
// exists, be it file or directory, or an empty string. Misses are not cached, so a file that
// appears later is found by the next call.
std::string FileUtils::SearchFor(const std::string& name) const
{
    std::vector<std::string> searchPaths;
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto cached = m_fullPathCache.find(name);
        if (cached != m_fullPathCache.end()) {
            // A remembered path counts only while something is still there; otherwise the entry
            // goes and the folders are searched afresh.
            if (ExistsAtAll(cached->second)) return cached->second;
            m_fullPathCache.erase(cached);
        }
        searchPaths = m_searchPaths;
        generation = m_generation;
    }
    // The disk is searched without the lock, so a slow look-up on another
    // thread never holds up the main thread's changes.
    for (const std::string& folder : searchPaths) {
        std::string candidate = folder + name;
        if (ExistsAtAll(candidate)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // If the search began at generation 7 and SetSearchPaths has since made it 8, the
            // caller still gets the path, but it is not remembered, since it came from the old
            // list.
            if (generation == m_generation) m_fullPathCache[name] = candidate;
            return candidate;
        }
    }
    return std::string();
}

// An absolute name comes back without a look at the disk, so a non-empty result does not prove
// that the file exists. Callers test for that themselves.
std::string FileUtils::FullPathForFilename(const std::string& name) const
{
    if (name.empty()) return std::string();
    if (IsAbsolutePath(name)) return name;
    return SearchFor(name);
}

bool FileUtils::IsFileExist(const std::string& name) const
{
    std::string path = FullPathForFilename(name);
    return !path.empty() && ExistsAsFile(path);
}

bool FileUtils::IsDirectoryExist(const std::string& name) const
{
    std::string path = FullPathForFilename(name);
    return !path.empty() && ExistsAsDirectory(path);
}

// nullopt means the read failed; an empty file gives an empty string.
std::optional<std::string> FileUtils::ReadText(const std::string& name) const
{
    std::string text;
    if (!ReadWhole(FullPathForFilename(name), text)) return std::nullopt;
    return text;
}

std::optional<std::vector<std::uint8_t>> FileUtils::ReadBytes(const std::string& name) const
{
    std::vector<std::uint8_t> bytes;
    if (!ReadWhole(FullPathForFilename(name), bytes)) return std::nullopt;
    return bytes;
}

// The same buffer is refilled for each piece, so the pointer given to consume holds good only
// during that call. Ten bytes with a pieceSize of 4 arrive as 4, 4 and 2; an empty file gives true
// without a call.
bool FileUtils::ReadPieces(const std::string& name, std::size_t pieceSize,
                           const std::function<void(const void* data, std::size_t size)>& consume) const
{
    std::string path = FullPathForFilename(name);
    if (path.empty() || pieceSize == 0 || !ExistsAsFile(path)) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return false;
    // Pieces this large go to the kernel directly, past the stream's own buffer.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::vector<unsigned char> piece(pieceSize);
    for (;;) {
        std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        if (got > 0) consume(piece.data(), got);
        // A short count means the end or an error, and ferror tells which. Pieces already handed
        // over are not taken back, so false can follow successful calls of consume.
        if (got < piece.size()) return std::ferror(file.get()) == 0;
    }
}

// An empty path comes back empty, which the writing methods take as a refusal. The lock ends with
// this call, so they can go on to InvalidateCache, which takes the same non-recursive mutex.
std::string FileUtils::ResolveForWrite(const std::string& path) const
{
    if (path.empty() || IsAbsolutePath(path)) return path;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writablePath + path;
}

void FileUtils::InvalidateCache()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_generation;
}

// Replaces the whole file but does not create missing parent folders. Null data is accepted with
// size 0 and leaves an empty file.
bool FileUtils::WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    std::string full = ResolveForWrite(path);
    if (full.empty() || (size > 0 && !data)) return false;
    bool written;
    {
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (size > 0) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Flushed before the state is read, so that an error in writing the buffered rest shows in
        // the result.
        out.flush();
        written = static_cast<bool>(out);
    }
    // The new file may lie in an earlier search folder than the hit remembered for its name, so
    // the old hits are dropped.
    InvalidateCache();
    return written;
}

bool FileUtils::WriteText(const std::string& path, const std::string& text)
{
    return WriteBytes(path, text.data(), text.size());
}

bool FileUtils::CreateDirectory(const std::string& path)
{
    std::string full = ResolveForWrite(path);
    if (full.empty()) return false;
    std::error_code error;
    fs::create_directories(full, error);
    InvalidateCache();
    // The disk has the last word: create_directories returns false for a directory that was
    // already there, yet that is a success here.
    return ExistsAsDirectory(full);
}

// Deletes the whole tree below the path. A directory that does not exist gives false.
bool FileUtils::RemoveDirectory(const std::string& path)
{
    std::string full = ResolveForWrite(path);
    if (full.empty() || !ExistsAsDirectory(full)) return false;
    std::error_code error;
    fs::remove_all(full, error);
    InvalidateCache();
    return !ExistsAtAll(full);
}

bool FileUtils::RemoveFile(const std::string& path)
{
    std::string full = ResolveForWrite(path);
    // fs::remove would also delete an empty directory, so directories are turned away first.
    if (full.empty() || ExistsAsDirectory(full)) return false;
    std::error_code error;
    bool removed = fs::remove(full, error);
    InvalidateCache();
    return removed && !error;
}

// Does what InvalidateCache does and also counts the purge; the clearing after writes leaves that
// count alone.
void FileUtils::PurgeCachedEntries()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullPathCache.clear();
    ++m_generation;
    ++m_purgeCount;
}

unsigned FileUtils::GetPurgeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_purgeCount;
}

} // namespace Engine
