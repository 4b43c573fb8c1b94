#pragma once

#include <string>

namespace Engine {

// Unpacks zip archives into folders:
//
//   std::string error;
//   if (!ZipArchive::Unpack("/w/patch/a.zip", "/w/patch/", &error)) ...
//
// Every entry name is checked before anything is written: an archive with
// one name that would leave the folder (see IsSafeRelativePath) fails whole
// and writes nothing. A damaged or cut archive fails; entries written
// before the damage was found stay. Any thread; no shared state.
class ZipArchive {
public:
    static bool Unpack(const std::string& zipPath, const std::string& folder, std::string* error = nullptr);

    // A relative path that stays inside its folder: not empty, no leading
    // "/", no "\", no NUL, no drive colon and no ".." part. Zip folder
    // entries end in "/", which is allowed once at the end.
    static bool IsSafeRelativePath(const std::string& name);
};

} // namespace Engine
