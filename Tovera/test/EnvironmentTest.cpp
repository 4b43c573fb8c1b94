/*
 * Runs the settings component against a scripted server and checks which document ends up in use:
 * the download, one from the back-up domain, the stored copy or the packaged one. A test picks the
 * environment, the files on disk and the replies first, and only then calls run.Start(), because
 * the start leads to the first request. run.Settings() then gives the component, whose state, tags
 * and CDN domain are compared with the requests the server saw. The last test loads SettingXML
 * directly, with no server behind it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Engine/Application.h"
#include "Engine/FileUtils.h"
#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::Environment;
using Tovera::SettingXML;

namespace {

// Puts a loginIP of "wrong" in a sibling element ahead of the chosen one, so a lookup that takes
// the first loginIP in the document, and not the one inside the environment's element, shows up at
// once. The tags go in unescaped and must be well-formed XML themselves.
std::string Settings(const std::string& environment, const std::string& tags)
{
    return "<?xml version=\"1.0\"?>\n<Setting><other><loginIP>wrong</loginIP></other><" + environment + ">" + tags +
           "</" + environment + "></Setting>";
}

// Opened in binary so that the bytes compare exactly, with no line-end conversion. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EnvironmentTest : public ::testing::Test {
protected:
    // Reads the file afresh at each call and goes round the component, so a test can check the
    // disk and the loaded tags separately.
    std::string Stored() { return ReadAll(run.framework.writable + Environment::SETTING_FILE); }

    // gtest builds a new fixture for each test, so each has its own ContentRun. The fixture does
    // not start it, since the routes have to be set first.
    ContentRun run;
};

TEST_F(EnvironmentTest, NoEnvironmentFileMeansProductionFromTheProductionCdn)
{
    Engine::FileUtils::GetInstance().RemoveFile(run.framework.writable + Environment::ENVIRONMENT_FILE);
    // The spaces round the address, the empty tag and the %s are there on purpose: tag text must
    // come back untrimmed, an empty tag must read like a missing one, and the stored file must
    // equal the reply character for character.
    const std::string xml = Settings("production", "<loginIP> 10.0.0.1 </loginIP><empty/><patch>https://" +
                                                       run.ProductionDomain() + "/p/%s</patch>");
    run.server.Route(run.SettingPath(), {WebReply{200, xml}});
    run.Start();
    std::shared_ptr<Environment> env = run.Settings();
    EXPECT_EQ(Tovera::SETTING_READY, env->GetState());
    EXPECT_TRUE(env->IsProduction());
    EXPECT_EQ("v", env->GetEnvironmentTag());
    EXPECT_EQ(" 10.0.0.1 ", env->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
    EXPECT_EQ("", env->GetSetting()->GetTagData("empty"));
    EXPECT_EQ("", env->GetSetting()->GetTagData("missing"));
    EXPECT_EQ(xml, Stored());
    std::vector<WebRequest> seen = run.server.RequestsFor(run.SettingPath());
    // An ASSERT, since seen[0] below must not be read from an empty list.
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(seen[0].tls);
    // The time stamp down to the minute: year, month, day, hour, minute.
    EXPECT_EQ(12u, seen[0].query.size()) << seen[0].query;
    // Together with the length this pins the query to twelve digits and nothing else, with no name
    // or "=" before them: 2 January 2024, 03:04 would be 202401020304.
    EXPECT_EQ(std::string::npos, seen[0].query.find_first_not_of("0123456789"));
}

// Production retries three times, then asks for the back-up domain and
// downloads once more from there; when that fails too, the stored copy wins.
TEST_F(EnvironmentTest, ProductionFailingEndsInTheStoredCopyAfterTheBackupDomain)
{
    const std::string stored = Settings("production", "<loginIP>stored</loginIP>");
    Engine::FileUtils::GetInstance().WriteText(run.framework.writable + Environment::SETTING_FILE, stored);
    // This reply fails through the server's fault setting and not through an error status, so both
    // kinds of failure have to count as an attempt.
    WebReply drop;
    drop.fault = "drop";
    // Four replies are for the production domain, the first try and three retries, and the fifth
    // is for the back-up domain. One server answers both under the same path, so only the Host
    // header tells them apart.
    run.server.Route(run.SettingPath(), {WebReply{500}, WebReply{404}, drop, WebReply{503}, WebReply{500}});
    run.server.Route(
        "/kv2/backup_domain.xml",
        {WebReply{200, "<d><domain>localhost:" + std::to_string(run.server.Port(true)) + "</domain></d>"}});
    run.Start();
    std::shared_ptr<Environment> env = run.Settings();
    EXPECT_EQ(Tovera::SETTING_READY, env->GetState());
    std::vector<WebRequest> seen = run.server.RequestsFor(run.SettingPath());
    ASSERT_EQ(5u, seen.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.ProductionDomain(), seen[i].headers["Host"]);
    // Index 4 is the one download after the switch. Its host comes from the domain element of
    // backup_domain.xml, port included.
    EXPECT_EQ("localhost:" + std::to_string(run.server.Port(true)), seen[4].headers["Host"]);
    EXPECT_EQ(1u, run.server.RequestsFor("/kv2/backup_domain.xml").size());
    EXPECT_EQ("stored", env->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
    EXPECT_EQ(stored, Stored());
}

// Four failures use up the production attempts, so the fifth reply is the first good one and comes
// from the back-up domain. From then on only the host part of matching addresses changes: the path
// /kv2/x stays, and an address on other.example is left alone.
TEST_F(EnvironmentTest, BackupDomainReplacesTheProductionCdnHostInTags)
{
    const std::string backup = "localhost:" + std::to_string(run.server.Port(true));
    const std::string xml = Settings("production", "<patch>https://" + run.ProductionDomain() +
                                                       "/kv2/x</patch><avatar>https://other.example/a</avatar>");
    run.server.Route(run.SettingPath(),
                     {WebReply{500}, WebReply{500}, WebReply{500}, WebReply{500}, WebReply{200, xml}});
    run.server.Route("/kv2/backup_domain.xml", {WebReply{200, "<d><domain>" + backup + "</domain></d>"}});
    run.Start();
    std::shared_ptr<Environment> env = run.Settings();
    EXPECT_EQ(backup, env->GetCDNDomain());
    EXPECT_EQ("https://" + backup + "/kv2/x", env->GetSetting()->GetTagData(SettingXML::TAG_PATCH));
    EXPECT_EQ("https://other.example/a", env->GetSetting()->GetTagData(SettingXML::TAG_AVATAR));
    // Scripts may look at another environment's tags; the replacement still
    // follows the chosen one.
    env->SetEnvironment("other");
    EXPECT_EQ("other", env->GetEnvironment());
    // This is the value that Settings() puts in the sibling element, so it proves that the tags
    // now come from "other".
    EXPECT_EQ("wrong", env->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
    EXPECT_EQ("https://" + backup + "/y", env->ReplaceCDNDomain("https://" + run.ProductionDomain() + "/y"));
}

TEST_F(EnvironmentTest, BackupDomainThatIsNotAHostIsRefused)
{
    run.server.Route(run.SettingPath(), {WebReply{500}});
    run.server.Route("/kv2/backup_domain.xml", {WebReply{200, "<d><domain>evil.example/x?</domain></d>"}});
    run.Start();
    EXPECT_EQ(run.ProductionDomain(), run.Settings()->GetCDNDomain());
    // The first try and three retries, as for any failing production download.
    EXPECT_EQ(4u, run.server.RequestsFor(run.SettingPath()).size());
    // The packaged copy, since nothing was stored.
    EXPECT_EQ("packaged.production", run.Settings()->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
}

// Unlike production, this environment makes a single request and asks for no back-up domain. The
// test writes no settings file, so the copy that takes over is the packaged one.
TEST_F(EnvironmentTest, TestingFailsOverToTheStoredCopyAtOnceWithoutReplacement)
{
    run.ChooseEnvironment("testing");
    const std::string path = "/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml";
    run.server.Route(path, {WebReply{500}});
    run.Start();
    std::shared_ptr<Environment> env = run.Settings();
    EXPECT_EQ(1u, run.server.RequestsFor(path).size());
    EXPECT_TRUE(env->IsTesting());
    EXPECT_EQ("t", env->GetEnvironmentTag());
    EXPECT_EQ("packaged.testing", env->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
    // Even an address on the production CDN must come back unchanged here, since replacement
    // belongs to the production environment.
    const std::string url = "https://" + Environment::PRODUCTION_CDN_DOMAIN() + "/z";
    EXPECT_EQ(url, env->ReplaceCDNDomain(url));
}

// A reply that is not a settings document (an error page with status 200, a
// cut file) never replaces the copy that works.
TEST_F(EnvironmentTest, ABadDownloadKeepsTheStoredCopy)
{
    run.ChooseEnvironment("development");
    const std::string stored = Settings("development", "<loginIP>good</loginIP>");
    Engine::FileUtils::GetInstance().WriteText(run.framework.writable + Environment::SETTING_FILE, stored);
    const std::string path = "/Game/PVX/android/Tovera/ToveraLua/Setting.xml";
    // Before the cut this is a complete, valid document. Reading "new" later would therefore mean
    // that a partial reply was accepted.
    WebReply cut{200, Settings("development", "<loginIP>new</loginIP>")};
    cut.fault = "truncate";
    for (const WebReply& reply : {WebReply{200, "<html><body>Maintenance</body"}, cut}) {
        run.server.Route(path, {reply});
        // The server's record grows over both passes, so the count is taken before the request is
        // caused and the wait below is for a higher one.
        const size_t before = run.server.RequestsFor(path).size();
        // The first pass finds no component yet and starts the framework; the second finds it
        // running and reloads, so both ways into a download are covered.
        run.Settings() ? run.Settings()->ReloadEnvironment() : run.Start();
        ASSERT_TRUE(run.FramesUntil([&] { return run.server.RequestsFor(path).size() > before; }));
        // A request that was seen is not yet a reply that was handled. The right outcome is that
        // nothing changes, which leaves nothing to wait for, so more frames are run before the
        // checks.
        run.FramesFor(100);
        EXPECT_EQ(stored, Stored());
        EXPECT_EQ("good", run.Settings()->GetSetting()->GetTagData(SettingXML::TAG_LOGIN_IP));
        EXPECT_FALSE(Engine::FileUtils::GetInstance().IsFileExist(run.framework.writable + Environment::SETTING_FILE +
                                                                  ".download"));
    }
}

// The address is taken from the production template, but the tags are still looked up under the
// environment's own name. The document therefore needs a "qa" element, and IsProduction stays
// false in spite of the shared address.
TEST_F(EnvironmentTest, AnUnknownEnvironmentUsesTheProductionTemplateWithoutReplacement)
{
    run.ChooseEnvironment("qa");
    const std::string xml = Settings("qa", "<patch>https://" + run.ProductionDomain() + "/q</patch>");
    run.server.Route(run.SettingPath(), {WebReply{200, xml}});
    run.Start();
    std::shared_ptr<Environment> env = run.Settings();
    EXPECT_EQ(1u, run.server.RequestsFor(run.SettingPath()).size());
    EXPECT_EQ("u", env->GetEnvironmentTag());
    EXPECT_FALSE(env->IsProduction());
    EXPECT_EQ("https://" + run.ProductionDomain() + "/q", env->GetSetting()->GetTagData(SettingXML::TAG_PATCH));
}

TEST_F(EnvironmentTest, ScriptsReadTagsAndTheEnvironment)
{
    run.ChooseEnvironment("testing");
    run.server.Route("/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml",
                     {WebReply{200, Settings("testing", "<gameId>42</gameId>")}});
    run.Start();
    // A failing assert raises a Lua error, which makes run.Lua return false. The last assert holds
    // scripts to an empty string, not nil, for a tag that does not exist.
    EXPECT_TRUE(
        run.framework.Lua("local env = Tovera.GetEnvironment()\n"
                          "assert(env:IsTesting() and not env:IsProduction() and env:GetEnvironmentTag() == 't')\n"
                          "assert(env:GetSetting():GetTagData('gameId') == '42')\n"
                          "assert(env:GetSetting():GetTagData('nothing') == '')"));
}

class HeadlessApp : public Engine::Application {
public:
    bool OnLaunchFinished() override { return true; }
    void OnEnterBackground() override {}
    void OnEnterForeground() override {}
};

TEST_F(EnvironmentTest, UpdateApplicationOpensTheStoreAddressOfThisPlatform)
{
    run.ChooseEnvironment("testing");
    const std::string path = "/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml";
    // Nothing here hands the object on, so constructing it is what makes it the application that
    // records the opened address. It has to exist before UpdateApplication is called.
    HeadlessApp app;
    // Both settings carry an iOS address, so a choice of the wrong tag would leave "ios" as the
    // last opened address.
    for (const std::string& tag : {std::string("<appiOS>ios</appiOS><appAndroid/>"),
                                   std::string("<appAndroid>market://details?id=x</appAndroid><appiOS>ios</appiOS>")}) {
        run.server.Route(path, {WebReply{200, Settings("testing", tag)}});
        const size_t before = run.server.RequestsFor(path).size();
        run.Settings() ? run.Settings()->ReloadEnvironment() : run.Start();
        ASSERT_TRUE(run.FramesUntil([&] { return run.server.RequestsFor(path).size() > before; }));
        // The new settings must be loaded before UpdateApplication reads them; otherwise the
        // second pass would still find the empty Android tag of the first.
        run.FramesFor(100);
        Tovera::Baal::GetInstance()->UpdateApplication();
    }
    // The first settings had no Android address: nothing was opened then.
    EXPECT_EQ("market://details?id=x", app.GetLastOpenedURL());
    // One request from the start and one from the reload.
    EXPECT_EQ(2u, run.server.RequestsFor(path).size());
}

// A load picks the element named in the call, not the one given to the constructor, and the first
// of two equal tags wins. A load that fails drops the element held before, so "a" reads as empty
// and not as the old "1", while the environment name keeps its last good value, "testing".
TEST(SettingXMLTest, LoadingSelectsTheNamedElementOrNothing)
{
    SettingXML setting("production");
    setting.LoadSetting("<r><testing><a>1</a><a>2</a></testing><production><a>&amp;x</a></production></r>", "testing");
    EXPECT_EQ("testing", setting.GetEnvironment());
    EXPECT_EQ("1", setting.GetTagData("a"));
    EXPECT_EQ("", setting.GetTagData("A")); // names are case-sensitive
    // In order: a root that is never closed, no text at all, text without markup, and a
    // well-formed document that lacks the requested element.
    for (const char* broken : {"<r><testing><a>1</a></testing>", "", "plain text", "<r/>"}) {
        setting.LoadSetting(broken, "production");
        EXPECT_FALSE(setting.HasElement()) << broken;
        EXPECT_EQ("testing", setting.GetEnvironment()) << broken;
        EXPECT_EQ("", setting.GetTagData("a")) << broken;
    }
}

} // namespace
