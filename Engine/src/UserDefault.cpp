#include "Engine/UserDefault.h"

#include "Engine/FileUtils.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Engine {

const char* const UserDefault::FILE_NAME = "UserDefault.txt";

namespace {

// One "key<TAB>value" line per entry; backslash, tab, line feed and carriage
// return are escaped so that any text survives the round trip.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        switch (text[++i]) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

} // namespace

UserDefault& UserDefault::GetInstance()
{
    static UserDefault* instance = new UserDefault();
    return *instance;
}

std::string UserDefault::GetFilePath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    return m_filePath;
}

void UserDefault::LoadIfNeeded()
{
    if (m_loaded) return;
    m_loaded = true;
    m_values.clear();
    m_filePath = FileUtils::GetInstance().GetWritablePath() + FILE_NAME;
    std::ifstream in(m_filePath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue; // not a line this class wrote
        m_values[Unescape(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
    }
}

std::string UserDefault::GetStringForKey(const std::string& key, const std::string& defaultValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

void UserDefault::SetStringForKey(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    m_values[key] = value;
}

bool UserDefault::GetBoolForKey(const std::string& key, bool defaultValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (it->second == "true") return true;
    if (it->second == "false") return false;
    return defaultValue;
}

void UserDefault::SetBoolForKey(const std::string& key, bool value)
{
    SetStringForKey(key, value ? "true" : "false");
}

bool UserDefault::HasKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    return m_values.count(key) != 0;
}

void UserDefault::DeleteValueForKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    m_values.erase(key);
}

bool UserDefault::Flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LoadIfNeeded();
    std::ostringstream text;
    for (const auto& entry : m_values) text << Escape(entry.first) << '\t' << Escape(entry.second) << '\n';
    // Written beside the file and renamed over it: a crash or a full disk
    // leaves the previous file whole instead of a cut one.
    std::string temporary = m_filePath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text.str();
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), m_filePath.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

void UserDefault::Purge()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loaded = false;
    m_values.clear();
    m_filePath.clear();
}

} // namespace Engine
