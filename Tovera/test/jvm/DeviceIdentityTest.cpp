// The device identity kept through the real Java side: the device-storage
// files live in the Java activity, the app-storage files under the path it
// names; the guest services answer from the test server.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Engine/JavaBridge.h"
#include "JvmSupport/JvmRun.h"
#include "Qv2/JsonValue.h"
#include "Tovera/components/DeviceUtility.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::DeviceUtility;

namespace {

// Checks where the guest identity is kept and when it is used again. Start serves a settings
// document with the guest addresses and fetches the device component; Guest then asks for a login
// code and runs frames until one is there. The identity is split between a file held by Java and
// one in the app folder, and the tests read or seed both sides directly. Routes for the guest
// services must be added after Start, which clears the server at its end.
const char* const ACTIVITY = "org/orvantix/cpp/AppActivity";
// One character beyond the 16-bit range: four bytes in UTF-8, but a surrogate pair in a Java
// string.
const std::string EMOJI = "\xF0\x9F\x98\x80";

// Unreadable JSON fails the test without stopping it.
std::string Text(const std::string& json, const std::string& key)
{
    Qv2::JsonValue value;
    EXPECT_TRUE(value.TryParse(json).first) << json;
    std::string out;
    value.QueryString(key, out);
    return out;
}

// The bind and token services answer in this same form, so one helper serves both.
std::string UuidReply(const std::string& device, const std::string& app, const std::string& disk,
                      const std::string& token)
{
    return "{\"status\":\"success\",\"data\":{\"deviceID\":\"" + device + "\",\"appStorageInstallationID\":\"" + app +
           "\",\"deviceStorageInstallationID\":\"" + disk + "\",\"sessionToken\":\"" + token + "\"}}";
}

class DeviceIdentityTest : public JvmTest {
protected:
    // Removes the factory's own entry for this component before the run starts, so that the cast
    // in Start can find a real DeviceUtility.
    DeviceIdentityTest() { run.framework.factory->kinds.erase(Tovera::COMP_ID_DEVICE_UTILITY); }

    void SetUp() override
    {
        JvmTest::SetUp();
        // Java's storage outlives a test, so an identity left by an earlier one would be found
        // here.
        Engine::JavaBridge::CallStaticVoidMethod(ACTIVITY, "clearDeviceStorage", "()V");
        // Points Java's app path at the run's writable folder, where AppFile looks.
        Engine::JavaBridge::CallStaticVoidMethod(ACTIVITY, "setAppPath", "(Ljava/lang/String;)V",
                                                 run.framework.writable);
    }

    void Start(const std::string& environment)
    {
        // The two %s places receive the stored device-storage id and a second value when a token
        // is asked for. The ampersand is escaped because the address sits inside XML.
        const std::string tags = "<guestDeviceUrl>" + run.server.Url("/guest/device") + "</guestDeviceUrl>" +
                                 "<sessionTokenUrl>" + run.server.Url("/guest/token") +
                                 "?dsi=%s&amp;gd=%s</sessionTokenUrl>" + "<guestBindIDUrl>" +
                                 run.server.Url("/guest/bind") + "</guestBindIDUrl>" + "<guestLcUrl>" +
                                 run.server.Url("/guest/lc") + "</guestLcUrl>";
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<Setting><" + environment + ">" + tags + "</" + environment + "></Setting>";
        run.ChooseEnvironment(environment);
        // Production reads its settings from a path of its own, so the route depends on the
        // environment.
        run.server.Route(environment == "production" ? run.SettingPath() : "/", {WebReply{200, xml}}, "", true);
        run.Start();
        device = std::dynamic_pointer_cast<DeviceUtility>(
            Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(Tovera::COMP_ID_DEVICE_UTILITY));
        ASSERT_TRUE(device);
        run.server.Clear();
    }

    bool Guest(std::string& lc)
    {
        // A new request must forget the earlier code, or a second call would return at once with
        // the old one.
        device->RequestUserLC(false);
        return run.FramesUntil([&] { return device->GetUserLC(lc); });
    }

    // What the Java side holds under that device-storage name.
    std::string DeviceFile(const std::string& name)
    {
        return Engine::JavaBridge::CallStaticStringMethod(ACTIVITY, "GetFileFromDeviceStorage",
                                                          "(Ljava/lang/String;)Ljava/lang/String;", name);
    }
    void SeedDeviceFile(const std::string& name, const std::string& content)
    {
        Engine::JavaBridge::CallStaticVoidMethod(ACTIVITY, "SaveFileDeviceStorage",
                                                 "(Ljava/lang/String;Ljava/lang/String;)V", name, content);
    }
    std::string AppFile(const std::string& name)
    {
        // A file that does not exist reads as an empty string, which the tests use to show that
        // nothing was written.
        std::ifstream in(run.framework.writable + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> JavaCalls(const std::string& method)
    {
        // Takes the whole record, so calls to other methods are lost as well. Kept lines are cut
        // after the first argument: the search for the next bar starts at 22 for
        // SaveFileDeviceStorage, just past the bar after its 21 letters. This leaves
        // "SaveFileDeviceStorage|DeviceUniqueID.json" without the content. A line with no second
        // bar stays whole.
        std::vector<std::string> calls;
        for (const std::string& line : TakeJavaCalls())
            if (line.rfind(method + "|", 0) == 0) calls.push_back(line.substr(0, line.find('|', method.size() + 1)));
        return calls;
    }

    ContentRun run;
    std::shared_ptr<DeviceUtility> device;
};

// Ids with characters beyond the 16-bit range survive the trip through the
// Java side's strings, and a second request finds them there.
TEST_F(DeviceIdentityTest, AFreshInstallStoresItsIdsOnTheJavaSideAndTheNextRequestReusesThem)
{
    Start("production");
    const std::string deviceId = "dev-" + EMOJI;
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply(deviceId, "app-1", "dsk-1", "tok-1")}}, "POST");
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-1"})"}});
    TakeJavaCalls();
    std::string lc;
    ASSERT_TRUE(Guest(lc));
    EXPECT_EQ("LC-1", lc);
    // One save is expected, so the ids must reach Java together and not in several partial writes.
    EXPECT_EQ(Lines({"SaveFileDeviceStorage|DeviceUniqueID.json"}), JavaCalls("SaveFileDeviceStorage"));

    const std::string disk = DeviceFile("DeviceUniqueID.json");
    EXPECT_EQ("dsk-1", Text(disk, "deviceStorageInstallationID"));
    EXPECT_EQ(deviceId, Text(disk, "deviceID"));
    // The number 77 comes from DD in the device service's reply and is stored as text.
    EXPECT_EQ("77", Text(disk, "WebDeviceNo"));
    EXPECT_EQ("app-1", Text(AppFile("DeviceUniqueID.json"), "appStorageInstallationID"));

    // With every id stored, the next request asks only for a token.
    run.server.Clear();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/token", {WebReply{200, UuidReply(deviceId, "app-1", "dsk-1", "tok-2")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-2"})"}});
    ASSERT_TRUE(Guest(lc));
    EXPECT_EQ("LC-2", lc);
    EXPECT_TRUE(run.server.RequestsFor("/guest/bind").empty());
    ASSERT_EQ(1u, run.server.RequestsFor("/guest/token").size());
    // The query carries dsk-1, the id read back from the Java side's file.
    EXPECT_EQ("dsi=dsk-1&gd=1019", run.server.RequestsFor("/guest/token")[0].query);
    EXPECT_EQ(deviceId, device->GetNewDeviceId(false));
}

// What the Java side hands back unusable (nothing, a torn file, a foreign
// value) counts as no identity: the road binds afresh.
TEST_F(DeviceIdentityTest, AMissingOrTornDeviceFileFromJavaCountsAsAbsent)
{
    Start("production");
    // The last case is valid JSON but an array, so parsing alone does not make a file usable.
    for (const char* stored : {"", R"({"deviceStorageInstallationID":"dsk-9","devi)", "[\"dsk-9\"]"}) {
        Engine::JavaBridge::CallStaticVoidMethod(ACTIVITY, "clearDeviceStorage", "()V");
        // The empty case seeds nothing and stands for a file that is absent.
        if (*stored != '\0') SeedDeviceFile("DeviceUniqueID.json", stored);
        // The round before stored app-4 in the app folder; left there, it would give this round
        // half an identity. In the first round there is no file to remove, so the result is
        // ignored.
        std::remove((run.framework.writable + "DeviceUniqueID.json").c_str());
        run.server.Clear();
        run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":5})"}});
        run.server.Route("/guest/bind", {WebReply{200, UuidReply("dev-4", "app-4", "dsk-4", "tok-4")}}, "POST");
        run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-4"})"}});
        std::string lc;
        ASSERT_TRUE(Guest(lc)) << stored;
        EXPECT_EQ("LC-4", lc) << stored;
        // The count is per round because the server was cleared above.
        EXPECT_EQ(1u, run.server.RequestsFor("/guest/bind").size()) << stored;
        EXPECT_EQ("dsk-4", Text(DeviceFile("DeviceUniqueID.json"), "deviceStorageInstallationID")) << stored;
    }
}

// Outside production the files carry the environment's prefix, on both
// sides; the login flag goes to the Java side's user file.
TEST_F(DeviceIdentityTest, TestingNamesEveryFileWithItsPrefix)
{
    Start("testing");
    SeedDeviceFile("Test_WebDeviceUniqueID.json",
                   R"({"WebDeviceStorageInstallationID":"wdsk-2","WebDeviceID":"wd-2","WebDeviceNo":"99"})");
    // A decoy under the unprefixed name: reading it would give "1" and "production-only" below.
    SeedDeviceFile("WebDeviceUniqueID.json", R"({"WebDeviceID":"production-only","WebDeviceNo":"1"})");
    // Passing true selects the Web file and its Web keys; the guest request further down passes
    // false and uses the other file.
    EXPECT_EQ("99", device->GetDeviceId(true));
    EXPECT_EQ("wd-2", device->GetNewDeviceId(true));
    EXPECT_EQ("wdsk-2", device->GetUUIDFromDeviceStorage(true));

    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":8})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply("dev-3", "app-3", "dsk-3", "tok-3")}}, "POST");
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-3"})"}});
    TakeJavaCalls();
    std::string lc;
    ASSERT_TRUE(Guest(lc));
    EXPECT_EQ("LC-3", lc);
    EXPECT_EQ(Lines({"SaveFileDeviceStorage|Test_DeviceUniqueID.json"}), JavaCalls("SaveFileDeviceStorage"));
    EXPECT_EQ("dsk-3", Text(DeviceFile("Test_DeviceUniqueID.json"), "deviceStorageInstallationID"));
    EXPECT_EQ("app-3", Text(AppFile("Test_DeviceUniqueID.json"), "appStorageInstallationID"));
    // Neither side may hold the unprefixed file, or a testing run could overwrite the production
    // identity.
    EXPECT_EQ("", DeviceFile("DeviceUniqueID.json"));
    EXPECT_EQ("", AppFile("DeviceUniqueID.json"));

    device->SaveLoginFlagToStorage("yes " + EMOJI);
    EXPECT_EQ("yes " + EMOJI, Text(DeviceFile("Test_UserData.json"), "Is_Login"));
}

} // namespace
