#pragma once

#include <map>
#include <mutex>
#include <string>

namespace Engine {

// The user-default store: small text and boolean values under text keys,
// kept between runs in the file "UserDefault.txt" of the writable folder.
//
//   UserDefault& store = UserDefault::GetInstance();
//   store.SetStringForKey("LANGUAGE_SETTING", "en");
//   store.Flush();
//
// The file is read at the first use (from the writable folder of that
// moment); changes live in memory until Flush(), which replaces the file as
// a whole, so a failed write never leaves half a file. Any thread may call.
// Values are never traced: some of them are credentials.
class UserDefault {
public:
    static UserDefault& GetInstance();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    std::string GetStringForKey(const std::string& key, const std::string& defaultValue = std::string());
    void SetStringForKey(const std::string& key, const std::string& value);
    // Stored as "true" or "false"; any other stored text reads as the default.
    bool GetBoolForKey(const std::string& key, bool defaultValue = false);
    void SetBoolForKey(const std::string& key, bool value);
    bool HasKey(const std::string& key);
    void DeleteValueForKey(const std::string& key);

    // Writes every value to the file; false when it could not be written.
    bool Flush();
    // Forgets the values in memory without writing them; the next use reads
    // the file again (for instance after the writable folder changed).
    void Purge();

    static const char* const FILE_NAME; // "UserDefault.txt"
    std::string GetFilePath();

private:
    UserDefault() = default;
    ~UserDefault() = default;

    void LoadIfNeeded();

    std::mutex m_mutex;
    bool m_loaded = false;
    std::string m_filePath;
    std::map<std::string, std::string> m_values;
};

} // namespace Engine
