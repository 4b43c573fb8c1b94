#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Application.h"
#include "Engine/UserDefault.h"
#include "Tovera/components/LocaleMgr.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Engine::LanguageType;
using Tovera::LocaleMgr;

namespace {

class LocaleMgrTest : public ::testing::Test {
protected:
    LocaleMgrTest() : run("local") {}
    ~LocaleMgrTest() override { Engine::Application::SetSystemLanguage(LanguageType::English); }

    // Starts the framework with the saved choice and the device language.
    void Start(const std::string& saved, LanguageType device)
    {
        if (!saved.empty()) {
            Engine::UserDefault::GetInstance().SetStringForKey(LocaleMgr::LANGUAGE_SETTING, saved);
        }
        Engine::Application::SetSystemLanguage(device);
        run.Start();
        run.Frames(3);
        locale = LocaleMgr::GetLocaleMgr();
        ASSERT_TRUE(locale);
    }

    std::string Saved() { return Engine::UserDefault::GetInstance().GetStringForKey(LocaleMgr::LANGUAGE_SETTING); }

    FrameworkRun run;
    std::shared_ptr<LocaleMgr> locale;
};

TEST_F(LocaleMgrTest, TheSavedChoiceWinsOverTheDeviceLanguage)
{
    Start("en", LanguageType::Chinese);
    EXPECT_EQ(locale->GetLocale(), "en");
    EXPECT_TRUE(locale->IsEnglish());
    EXPECT_EQ(locale->GetLocaleString("SHOUT"), "Go fast");
}

TEST_F(LocaleMgrTest, WithoutAChoiceTheDeviceLanguageIsMappedAndSaved)
{
    struct Case {
        int language;
        const char* code;
    } cases[] = {{0, "en"}, {1, "cn"}, {2, "tw"}, {3, "tw"}, {99, "tw"}, {-1, "tw"}};
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleMgr::LocaleForLanguage(c.language), c.code) << c.language;
    }
    Start("", LanguageType::Japanese);
    EXPECT_EQ(locale->GetLocale(), "tw");
    EXPECT_EQ(Saved(), "tw");
}

TEST_F(LocaleMgrTest, TraditionalChineseFillsInWhatTheLanguageLacks)
{
    Start("en", LanguageType::English);
    std::vector<std::string> one{"A"};
    EXPECT_EQ(locale->GetLocaleString("ONLY_TW"), "只有繁體");
    EXPECT_EQ(locale->GetLocaleString("HELLO", &one), "Hello A, %s!"); // English wins
    EXPECT_EQ(locale->GetLocaleString("COUNT"), "7");
    EXPECT_EQ(locale->GetLocaleString("NOT_THERE"), "NOT_THERE");

    // A changed language takes effect with ResetSettingStrings only.
    locale->SetLocale("cn");
    EXPECT_EQ(locale->GetLocaleString("HELLO", &one), "Hello A, %s!");
    locale->ResetSettingStrings();
    EXPECT_EQ(locale->GetLocaleString("HELLO", &one), "你好简体 A");
    EXPECT_EQ(locale->GetLocaleString("ONLY_TW"), "只有繁體");
    EXPECT_EQ(locale->GetLocaleString("SHOUT"), "SHOUT");
    EXPECT_EQ(Saved(), "en"); // nothing is saved by SetLocale
}

TEST_F(LocaleMgrTest, ArgumentsAndLineBreaks)
{
    Start("en", LanguageType::English);
    struct Case {
        const char* key;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"HELLO", {"A", "B"}, "Hello A, B!"},
        {"HELLO", {"A", "B", "C"}, "Hello A, B!"},
        {"HELLO", {}, "Hello %s, %s!"},
        {"TWO_LINES", {}, "first\nsecond"},
        {"TRAILING", {}, "end\n"},
        {"EMPTY", {"A"}, ""},
        {"no\\such key", {"A"}, "no\\such key"}, // a missing key is not processed
    };
    for (const Case& c : cases) {
        EXPECT_EQ(locale->GetLocaleString(c.key, &c.args), c.text) << c.key;
    }
    EXPECT_EQ(locale->GetUpperLocaleString("SHOUT"), "GO FAST");
    EXPECT_EQ(locale->GetLowerLocaleString("SHOUT"), "go fast");
    EXPECT_EQ(locale->GetUpperLocaleString("EMPTY"), "EMPTY");
}

TEST_F(LocaleMgrTest, LocaleIds)
{
    Start("en", LanguageType::English);
    struct Case {
        const char* code;
        int id;
    } cases[] = {{"tw", 1}, {"cn", 2}, {"en", 0}, {"jp", 1}, {"", 1}};
    for (const Case& c : cases) {
        locale->SetLocale(c.code);
        EXPECT_EQ(locale->GetLocaleID(), c.id) << c.code;
    }
}

TEST_F(LocaleMgrTest, GroupsFromFoldersAndWritableCopies)
{
    Start("cn", LanguageType::English);
    locale->RegisterLocalizationFiles("extra", "Extra");
    EXPECT_EQ(locale->GetLocalStringByKey("EXTRA", "Extra"), "额外");
    locale->UnregisterLocalizationFiles("Extra");
    EXPECT_EQ(locale->GetLocalStringByKey("EXTRA", "Extra"), "EXTRA");
    locale->RegisterLocalizationFiles("missing/", "Extra"); // nothing to read, nothing raised
    EXPECT_EQ(locale->GetLocalStringByKey("EXTRA", "Extra"), "EXTRA");

    // A patched copy in the writable folder is read instead of the package's.
    const std::string copy = run.writable + "ToveraResource/assets/cn/strings.xml";
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::ofstream(copy) << "<plist><dict><key>HELLO</key><string>patched %s</string></dict></plist>";
    locale->ResetSettingStrings();
    std::vector<std::string> one{"A"};
    EXPECT_EQ(locale->GetLocaleString("HELLO", &one), "patched A");
}

TEST_F(LocaleMgrTest, LuaArgumentTables)
{
    Start("en", LanguageType::English);
    ASSERT_TRUE(run.Lua(R"(
        local m = Tovera.GetLocaleMgr()
        TestLog(m:GetLocaleString("HELLO"))
        TestLog(m:GetLocaleStringFromLua("HELLO", { 2, "A", 3 }))
        TestLog(m:GetLocaleStringFromLua("HELLO", { 1, "A" }))
        TestLog(m:GetLocaleStringFromLua("HELLO", { 0, "A" }))
        TestLog(m:GetLocaleStringFromLua("HELLO", nil))
        TestLog(m:GetLocaleStringFromLuaByKey("HELLO", "Wistmoor", { 1.9, "A", "B" }))
        TestLog(tostring(m:GetLocaleID()))
        local ok, err = pcall(function() return m:GetLocaleStringFromLua("HELLO", { 2, "A", {} }) end)
        TestLog(tostring(ok) .. " " .. tostring(err):match("bad argument #%d to .GetLocaleStringFromLua. %(element 3: string expected"))
        ok = pcall(function() return m:GetLocaleStringFromLua("HELLO", { 5, "A" }) end)
        TestLog(tostring(ok))
        local own = Tovera.LocaleMgr()
        TestLog(own:GetLocaleString("HELLO"))
    )")) << ::testing::PrintToString(run.TakeTrace());
    EXPECT_EQ(
        run.log->With("lua "),
        (std::vector<std::string>{"lua main", "lua Hello %s, %s!", "lua Hello A, 3!", "lua Hello A, %s!",
                                  "lua Hello %s, %s!", "lua Hello %s, %s!", "lua Hello A, %s!", "lua 0",
                                  "lua false bad argument #2 to 'GetLocaleStringFromLua' (element 3: string expected",
                                  "lua false", "lua HELLO"}));
}

} // namespace

using LocaleMgrDeathTest = LocaleMgrTest;

// The string tables belong to the thread that drives the framework; checking
// builds trap a lookup or a registration from another thread.
TEST_F(LocaleMgrDeathTest, CallsFromAnotherThreadAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start("en", LanguageType::English);
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { locale->GetLocaleString("SHOUT"); }, "FAIL: GetLocalStringByKey - Called off its thread"},
        {[&] { locale->RegisterLocalizationFiles("strings/", "extra"); },
         "FAIL: RegisterLocalizationFiles - Called off its thread"},
        {[&] { locale->ResetSettingStrings(); }, "FAIL: ResetSettingStrings - Called off its thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_DEATH(std::thread(c.call).join(), c.message);
    }
    EXPECT_EQ(locale->GetLocaleString("SHOUT"), "Go fast");
}
