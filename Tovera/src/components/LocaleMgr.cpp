#include "Tovera/components/LocaleMgr.h"

#include <cctype>
#include <cstdint>

#include "Engine/Application.h"
#include "Engine/DictionaryFile.h"
#include "Engine/FileUtils.h"
#include "LuaBind/LuaBind.h"
#include "Nodrik/Sprintf.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

const char* const LocaleMgr::GAME_GROUP = "Wistmoor";
const char* const LocaleMgr::DEFAULT_LOCALE = "tw";
const char* const LocaleMgr::LANGUAGE_SETTING = "LANGUAGE_SETTING";
const char* const LocaleMgr::GAME_STRINGS_FILE = "ToveraResource/assets/%s/strings.xml";

namespace {

int CurrentLanguage()
{
    Engine::Application* app = Engine::Application::GetInstance();
    Engine::LanguageType language = app ? app->GetCurrentLanguage() : Engine::Application::GetSystemLanguage();
    return static_cast<int>(language);
}

std::string SubstituteArguments(std::string text, const LocaleMgr::Arguments& args)
{
    for (const std::string& arg : args) {
        const std::size_t at = text.find("%s");
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, arg);
    }
    return text;
}

// Each backslash takes the character after it with it into one line break.
std::string BreakLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

template <class Map>
std::string MapBytes(std::string text, Map map)
{
    for (char& c : text) {
        c = static_cast<char>(map(static_cast<unsigned char>(c)));
    }
    return text;
}

// An argument table from Lua: {n, text1, ..., textn}; nil or n <= 0 means
// no arguments.
bool ReadArguments(lua_State* L, int index, LocaleMgr::Arguments& args)
{
    if (lua_isnoneornil(L, index)) {
        return false;
    }
    LuaBind::LuaRef table = LuaBind::LuaRef::FromStack(L, index);
    if (!table.IsTable()) {
        throw LuaBind::ArgError(index, "argument table expected, got " + table.ToString());
    }
    LuaBind::LuaRef count = table.RawGet(1);
    if (!count.IsNumber()) {
        throw LuaBind::ArgError(index, "element 1: argument count expected, got " + count.ToString());
    }
    // A fractional count is cut towards zero, like any integer from Lua.
    const std::int64_t n = count.Cast<std::int64_t>();
    for (std::int64_t i = 0; i < n; ++i) {
        LuaBind::LuaRef arg = table.RawGet(i + 2);
        if (!arg.IsString() && !arg.IsNumber()) {
            throw LuaBind::ArgError(index,
                                    "element " + std::to_string(i + 2) + ": string expected, got " + arg.ToString());
        }
        args.push_back(arg.Cast<std::string>());
    }
    return !args.empty();
}

} // namespace

bool LocaleMgr::IsReadyToStart()
{
    return IsCompStarted(COMP_ID_FILE_MANAGER);
}

void LocaleMgr::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::shared_ptr<FileManager> files = FileManager::GetFileMgr();
    m_locale = files ? files->LoadGameData(LANGUAGE_SETTING) : std::string();
    if (m_locale.empty()) {
        m_locale = LocaleForLanguage(CurrentLanguage());
        if (files) {
            files->SaveGameData(LANGUAGE_SETTING, m_locale);
        }
    }
    ResetSettingStrings();
}

void LocaleMgr::OnStop()
{
    m_threadChecker.Detach();
}

std::string LocaleMgr::LocaleForLanguage(int language)
{
    switch (language) {
    case 0:
        return "en";
    case 1:
        return "cn";
    default:
        return DEFAULT_LOCALE;
    }
}

int LocaleMgr::GetLocaleID() const
{
    if (m_locale == "cn") {
        return 2;
    }
    if (m_locale == "en") {
        return 0;
    }
    return 1;
}

void LocaleMgr::RegisterLocalizationFiles(const std::string& path, const std::string& group)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    std::string file = path;
    if (file.find(".xml") == std::string::npos) {
        if (file.empty() || file.back() != '/') {
            file += '/';
        }
        file += m_locale + "/strings.xml";
    }
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    Engine::ValueMap strings;
    const std::string writableCopy = FileManager::WritablePathOf(file);
    if (files.IsFileExist(writableCopy)) {
        strings = Engine::ReadDictionaryFile(writableCopy);
    } else if (files.IsFileExist(file)) {
        strings = Engine::ReadDictionaryFile(file);
    }
    Engine::ValueMap& table = m_groups[group];
    // Keys already held keep their values: the first table registered wins.
    for (auto& entry : strings) {
        table.emplace(entry.first, std::move(entry.second));
    }
}

void LocaleMgr::UnregisterLocalizationFiles(const std::string& group)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_groups.erase(group);
}

void LocaleMgr::ResetSettingStrings()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    UnregisterLocalizationFiles(GAME_GROUP);
    RegisterLocalizationFiles(Nodrik::Sprintf(GAME_STRINGS_FILE, m_locale.c_str()), GAME_GROUP);
    if (m_locale != DEFAULT_LOCALE) {
        RegisterLocalizationFiles(Nodrik::Sprintf(GAME_STRINGS_FILE, DEFAULT_LOCALE), GAME_GROUP);
    }
}

std::string LocaleMgr::GetLocalStringByKey(const std::string& key, const std::string& group, const Arguments* args)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const Engine::ValueMap& table = m_groups[group];
    auto found = table.find(key);
    if (found == table.end()) {
        return key;
    }
    std::string text = found->second.AsString();
    if (args && !text.empty()) {
        text = SubstituteArguments(std::move(text), *args);
    }
    return BreakLines(text);
}

std::string LocaleMgr::GetLocaleString(const std::string& key, const Arguments* args)
{
    return GetLocalStringByKey(key, GAME_GROUP, args);
}

std::string LocaleMgr::GetUpperLocaleString(const std::string& key, const Arguments* args)
{
    std::string text = GetLocaleString(key, args);
    return text.empty() ? key : MapBytes(text, [](unsigned char c) { return std::toupper(c); });
}

std::string LocaleMgr::GetLowerLocaleString(const std::string& key, const Arguments* args)
{
    std::string text = GetLocaleString(key, args);
    return text.empty() ? key : MapBytes(text, [](unsigned char c) { return std::tolower(c); });
}

std::string LocaleMgr::GetLocaleStringForLua(const std::string& key)
{
    return GetLocaleString(key);
}

int LocaleMgr::GetLocaleStringFromLua(lua_State* L)
{
    const std::string key = LuaBind::Stack<std::string>::Get(L, 2);
    Arguments args;
    const bool withArgs = ReadArguments(L, 3, args);
    LuaBind::Push(L, GetLocaleString(key, withArgs ? &args : nullptr));
    return 1;
}

int LocaleMgr::GetLocaleStringFromLuaByKey(lua_State* L)
{
    const std::string key = LuaBind::Stack<std::string>::Get(L, 2);
    const std::string group = LuaBind::Stack<std::string>::Get(L, 3);
    Arguments args;
    const bool withArgs = ReadArguments(L, 4, args);
    LuaBind::Push(L, GetLocalStringByKey(key, group, withArgs ? &args : nullptr));
    return 1;
}

std::shared_ptr<LocaleMgr> LocaleMgr::GetLocaleMgr()
{
    return FindComp<LocaleMgr>(COMP_ID_LOCALE);
}

void LocaleMgr::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetLocaleMgr", &LocaleMgr::GetLocaleMgr)
        .BeginClass<LocaleMgr>("LocaleMgr")
        .AddConstructor<>()
        .AddFunction("GetLocaleString", &LocaleMgr::GetLocaleStringForLua)
        .AddFunction("GetLocaleStringFromLua", &LocaleMgr::GetLocaleStringFromLua)
        .AddFunction("GetLocaleStringFromLuaByKey", &LocaleMgr::GetLocaleStringFromLuaByKey)
        .AddFunction("GetLocaleID", &LocaleMgr::GetLocaleID)
        .AddFunction("RegisterLocalizationFiles", &LocaleMgr::RegisterLocalizationFiles)
        .AddFunction("UnregisterLocalizationFiles", &LocaleMgr::UnregisterLocalizationFiles)
        .AddFunction("ResetSettingStrings", &LocaleMgr::ResetSettingStrings)
        .AddFunction("SetLocale", &LocaleMgr::SetLocale)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
