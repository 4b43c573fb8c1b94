/*
 * Makes a uniquely named folder with mkdtemp, keeps its path with a trailing slash so names can be
 * appended as plain text, and deletes the tree on destruction; files are written and read in
 * binary, so bytes stay unchanged.
 */
#include "TestSupport/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace TestSupport {

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "engine-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    m_path = std::string(buffer.data()) + "/";
}

TempFolder::~TempFolder()
{
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code error;
    fs::remove_all(m_path, error);
}

void TempFolder::Write(const std::string& relativePath, const std::string& content) const
{
    fs::path path = fs::path(m_path) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempFolder::Read(const std::string& relativePath) const
{
    std::ifstream in(fs::path(m_path) / relativePath, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace TestSupport
