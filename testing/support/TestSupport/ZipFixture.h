#pragma once

#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Writes a real zip archive with the given entries (name, bytes), names
// stored exactly as given, hostile ones included; a name ending in "/" is
// a folder entry. Answers false when the archive could not be written.
//
//   MakeZip(folder.Path() + "a.zip", {{"img/a.png", "..."}, {"../evil", "x"}});
bool MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace TestSupport
