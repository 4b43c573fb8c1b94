// The configuration natives against the real environment component: its
// settings downloaded from the test server, read by Java threads while the
// main thread reloads and switches them.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "Engine/JavaBridge.h"
#include "JvmSupport/JvmRun.h"
#include "Tovera/components/Environment.h"
#include "Tovera/cross/FireBaseCross.h"
#include "jvm/support/JavaFakes.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::Environment;

namespace {

const char* const DRIVER = "org/orvantix/cpp/NativeDriver";
const char* const TESTING_PATH = "/Game/PVX_mobile_test/data/android/Tovera/ToveraLua/Setting.xml";

std::string Element(const std::string& name, const std::string& tags)
{
    return "<" + name + ">" + tags + "</" + name + ">";
}

std::string Document(const std::string& elements)
{
    return "<?xml version=\"1.0\"?>\n<Setting>" + elements + "</Setting>";
}

std::string Tag(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + text + "</" + name + ">";
}

class ConfigEnvironmentTest : public JvmTest {
protected:
    std::shared_ptr<Environment> Env() { return run.Settings(); }

    int LoopRounds() { return Engine::JavaBridge::CallStaticIntMethod(DRIVER, "loopRounds", "()I"); }

    // Waits until the Java loop has made two more rounds, so one whole round
    // ran after the caller's change.
    bool TwoMoreRounds()
    {
        const int from = LoopRounds();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (LoopRounds() < from + 2) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    ContentRun run;
};

TEST_F(ConfigEnvironmentTest, TagNativesAnswerTheLoadedElementOfTheDownloadedSettings)
{
    const auto& tags = TestSupport::CONFIG_TAG_NATIVES;
    std::string cloud;
    std::string production;
    for (const auto& tag : tags) {
        // The cloud element lacks the push address; each value is its own.
        if (std::string(tag.second) != "androidAPNS") cloud += Tag(tag.second, std::string("cloud-") + tag.second);
        production += Tag(tag.second, std::string("prod-") + tag.second + " \xE2\x82\xAC");
    }
    run.server.Route(TESTING_PATH,
                     {WebReply{200, Document(Element("production", production) + Element("cloudTesting", cloud))}});
    run.ChooseEnvironment("cloudTesting");
    run.Start();
    ASSERT_TRUE(Env());
    ASSERT_EQ(Tovera::SETTING_READY, Env()->GetState());

    EXPECT_EQ("3", Drive("GetSystemEnvironment"));
    for (const auto& tag : tags) {
        const std::string expected = std::string(tag.second) == "androidAPNS" ? "" : std::string("cloud-") + tag.second;
        EXPECT_EQ(expected, Drive(tag.first)) << tag.first;
    }

    // The scripts load another element of the stored copy: the natives
    // follow it; an element the copy lacks leaves no tags and the name.
    // The analytics that leave the device follow the same name.
    struct Case {
        const char* element;
        const char* number;
        const char* fbid;
        bool sends;
    };
    for (const Case& c : {Case{"production", "5", "prod-FBID \xE2\x82\xAC", true},
                          Case{"cloudTesting", "3", "cloud-FBID", false}, Case{"nosuch", "3", "", false}}) {
        Env()->SetEnvironment(c.element);
        EXPECT_EQ(c.number, Drive("GetSystemEnvironment")) << c.element;
        EXPECT_EQ(c.fbid, Drive("GetFacebookApplicationId")) << c.element;
        TakeJavaCalls();
        Tovera::FireBaseCross::SendEvent("login", "ok");
        EXPECT_EQ(c.sends ? Lines({"FB.SendEvent|login|ok"}) : Lines(), TakeJavaCalls()) << c.element;
    }
}

TEST_F(ConfigEnvironmentTest, ProductionTagsNamingTheCdnHostAnswerWithTheBackupHost)
{
    const std::string backup = "localhost:" + std::to_string(run.server.Port(true));
    const std::string xml =
        Document(Element("production", Tag("payDataUrl", "https://" + run.ProductionDomain() + "/pay?x=1") +
                                           Tag("FBID", "https://elsewhere.example/" + run.ProductionDomain())));
    // Four failures, then the back-up domain serves the settings.
    run.server.Route(run.SettingPath(),
                     {WebReply{500}, WebReply{500}, WebReply{500}, WebReply{500}, WebReply{200, xml}});
    run.server.Route("/kv2/backup_domain.xml", {WebReply{200, "<d><domain>" + backup + "</domain></d>"}});
    run.Start();
    ASSERT_TRUE(Env());
    ASSERT_EQ(backup, Env()->GetCDNDomain());

    EXPECT_EQ("5", Drive("GetSystemEnvironment"));
    EXPECT_EQ("https://" + backup + "/pay?x=1", Drive("GetPayDataUrl"));
    // Only the first occurrence is replaced.
    EXPECT_EQ("https://elsewhere.example/" + backup, Drive("GetFacebookApplicationId"));
}

TEST_F(ConfigEnvironmentTest, AJavaThreadReadsWholeSettingsWhileTheMainThreadSwitchesAndReloadsThem)
{
    const std::string xml =
        Document(Element("testing", Tag("payDataUrl", "https://pay.test/t") + Tag("FBID", "t-id")) +
                 Element("production", Tag("payDataUrl", "https://pay.prod/p") + Tag("FBID", "p-id")));
    run.server.Route(TESTING_PATH, {WebReply{200, xml}});
    run.server.Route(run.SettingPath(), {WebReply{200, xml}});
    run.ChooseEnvironment("testing");
    run.Start();
    std::shared_ptr<Environment> env = Env();
    ASSERT_TRUE(env);
    ASSERT_EQ("testing", env->GetEnvironment());

    ASSERT_TRUE(Engine::JavaBridge::CallStaticVoidMethod(
        DRIVER, "startLoop", "(Ljava/lang/String;)V", "GetPayDataUrl,GetSystemEnvironment,GetFacebookApplicationId"));
    ASSERT_TRUE(TwoMoreRounds());
    // The stored copy's elements, switched by the main thread.
    for (int i = 0; i < 40; ++i) {
        env->SetEnvironment(i % 2 == 0 ? "production" : "testing");
        run.framework.Frame();
        ASSERT_TRUE(TwoMoreRounds());
    }
    // Whole reloads: the chosen name changes, a download replaces the copy.
    for (const char* chosen : {"production", "testing", "production"}) {
        run.ChooseEnvironment(chosen);
        env->ReloadEnvironment();
        ASSERT_TRUE(run.FramesUntil([&] { return env->GetEnvironment() == chosen; })) << chosen;
        ASSERT_TRUE(TwoMoreRounds());
    }
    const std::string answers = Engine::JavaBridge::CallStaticStringMethod(DRIVER, "stopLoop", "()Ljava/lang/String;");

    std::vector<std::string> seen;
    std::istringstream in(answers);
    for (std::string line; std::getline(in, line);) seen.push_back(line);
    EXPECT_EQ(
        Lines({"GetFacebookApplicationId=p-id", "GetFacebookApplicationId=t-id", "GetPayDataUrl=https://pay.prod/p",
               "GetPayDataUrl=https://pay.test/t", "GetSystemEnvironment=2", "GetSystemEnvironment=5"}),
        seen);
}

} // namespace
