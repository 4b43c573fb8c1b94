#include "Engine/ZipArchive.h"

#include <minizip/unzip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace Engine {
namespace {

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

bool Fail(std::string* error, const std::string& text)
{
    if (error != nullptr) *error = text;
    return false;
}

bool CurrentName(unzFile zip, std::string& name)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    // A NUL inside the stored name stays visible here and fails the check.
    name.assign(buffer.data(), info.size_filename);
    return true;
}

bool ExtractCurrent(unzFile zip, const std::filesystem::path& target, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (unzOpenCurrentFile(zip) != UNZ_OK) return Fail(error, "cannot open entry " + target.string());
    FILE* out = std::fopen(target.c_str(), "wb");
    if (out == nullptr) {
        unzCloseCurrentFile(zip);
        return Fail(error, "cannot write " + target.string());
    }
    unz_file_info64 info;
    const bool known = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    char buffer[64 * 1024];
    int read = 0;
    bool written = true;
    ZPOS64_T total = 0;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        written = written && std::fwrite(buffer, 1, static_cast<size_t>(read), out) == static_cast<size_t>(read);
        total += static_cast<ZPOS64_T>(read);
    }
    written = std::fclose(out) == 0 && written;
    // The close checks the CRC, but only of an entry read to its end: a
    // damaged stream that ends early is caught by its length.
    const int closed = unzCloseCurrentFile(zip);
    if (read < 0 || closed != UNZ_OK || !written || !known || total != info.uncompressed_size) {
        std::filesystem::remove(target, ec);
        return Fail(error, "damaged entry " + target.string());
    }
    return true;
}

} // namespace

bool ZipArchive::IsSafeRelativePath(const std::string& name)
{
    if (name.empty() || name.front() == '/') return false;
    if (name.find_first_of(std::string("\\:\0", 3)) != std::string::npos) return false;
    std::string body = name;
    if (body.back() == '/') body.pop_back();
    if (body.empty()) return false;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t end = std::min(body.find('/', start), body.size());
        const std::string part = body.substr(start, end - start);
        if (part.empty() || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ZipArchive::Unpack(const std::string& zipPath, const std::string& folder, std::string* error)
{
    ZipHandle zip(unzOpen64(zipPath.c_str()));
    if (!zip) return Fail(error, "not a zip archive: " + zipPath);

    // First every name, so that a hostile entry fails the archive before a
    // single byte is written.
    std::vector<std::string> names;
    for (int step = unzGoToFirstFile(zip.get()); step == UNZ_OK; step = unzGoToNextFile(zip.get())) {
        std::string name;
        if (!CurrentName(zip.get(), name)) return Fail(error, "damaged directory in " + zipPath);
        if (!IsSafeRelativePath(name)) return Fail(error, "entry outside its folder in " + zipPath);
        names.push_back(name);
    }
    if (names.empty()) return Fail(error, "no entries in " + zipPath);

    const std::filesystem::path root(folder);
    size_t index = 0;
    for (int step = unzGoToFirstFile(zip.get()); step == UNZ_OK; step = unzGoToNextFile(zip.get()), ++index) {
        const std::string& name = names.at(index);
        const std::filesystem::path target = root / name;
        if (name.back() == '/') {
            std::error_code ec;
            std::filesystem::create_directories(target, ec);
            if (ec) return Fail(error, "cannot make folder " + target.string());
            continue;
        }
        if (!ExtractCurrent(zip.get(), target, error)) return false;
    }
    return true;
}

} // namespace Engine
