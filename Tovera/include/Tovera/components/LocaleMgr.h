#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Value.h"
#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"

struct lua_State;

namespace Tovera {

// Component 7: the display language and the localized string tables.
//
//   auto locale = FindComp<LocaleMgr>(COMP_ID_LOCALE);
//   locale->GetLocaleString("WELCOME");                         // "Welcome!"
//   std::vector<std::string> args{"Ann"};
//   locale->GetLocaleString("HELLO", &args);                    // "Hello Ann"
//
// The language is chosen once at start: the saved "LANGUAGE_SETTING", else
// the device's language, which is then saved. The game's strings form the
// group "Wistmoor": the current language's table, with the "tw" table
// filling in the keys it lacks. A copy of a string file in the writable
// folder wins over the packaged one. Strings take "%s" arguments in order;
// a backslash and the character after it become a line break. A key that
// no table holds answers itself. Main thread only.
class LocaleMgr : public IComp, public ILuaBridge {
public:
    static const char* const GAME_GROUP;        // "Wistmoor"
    static const char* const DEFAULT_LOCALE;    // "tw"
    static const char* const LANGUAGE_SETTING;  // key of the saved choice
    static const char* const GAME_STRINGS_FILE; // "ToveraResource/assets/%s/strings.xml"

    typedef std::vector<std::string> Arguments;

    LocaleMgr() = default;
    LocaleMgr(const LocaleMgr&) = delete;
    LocaleMgr& operator=(const LocaleMgr&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    // A stopped manager may be started again on another thread.
    void OnStop() override;
    void RegisterLua() override;

    const std::string& GetLocale() const { return m_locale; }
    void SetLocale(const std::string& locale) { m_locale = locale; }
    bool IsEnglish() const { return m_locale == "en"; }
    int GetLocaleID() const;

    void RegisterLocalizationFiles(const std::string& path, const std::string& group);
    void UnregisterLocalizationFiles(const std::string& group);
    void ResetSettingStrings();

    std::string GetLocalStringByKey(const std::string& key, const std::string& group, const Arguments* args = nullptr);
    std::string GetLocaleString(const std::string& key, const Arguments* args = nullptr);
    std::string GetUpperLocaleString(const std::string& key, const Arguments* args = nullptr);
    std::string GetLowerLocaleString(const std::string& key, const Arguments* args = nullptr);

    // The locale code of the engine's language number.
    static std::string LocaleForLanguage(int language);

    // Tovera.GetLocaleMgr(): component 7, or nil.
    static std::shared_ptr<LocaleMgr> GetLocaleMgr();

private:
    std::string GetLocaleStringForLua(const std::string& key);
    int GetLocaleStringFromLua(lua_State* L);
    int GetLocaleStringFromLuaByKey(lua_State* L);

    Nodrik::ThreadChecker m_threadChecker;
    std::string m_locale;
    std::map<std::string, Engine::ValueMap> m_groups;
};

} // namespace Tovera
