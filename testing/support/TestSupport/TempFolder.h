#pragma once

#include <string>

namespace TestSupport {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes. The path ends with "/".
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The full path of a file below the folder.
    std::string Path(const std::string& relativePath) const { return m_path + relativePath; }
    // Writes a file below the folder, creating its parent folders.
    void Write(const std::string& relativePath, const std::string& content) const;
    // The bytes of a file below the folder; empty when it cannot be read.
    std::string Read(const std::string& relativePath) const;

private:
    std::string m_path;
};

} // namespace TestSupport
