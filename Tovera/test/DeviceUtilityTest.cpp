#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Engine/HttpClient.h"
#include "Engine/JavaBridge.h"
#include "Qv2/JsonValue.h"
#include "TestSupport/StepUntil.h"
#include "Tovera/components/DeviceUtility.h"
#include "Tovera/components/FileManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/utils/EventTracker.h"
#include "support/ContentRun.h"

using namespace TestSupport;
using Tovera::DeviceUtility;

namespace {

const std::regex kUuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

Qv2::JsonValue Json(const std::string& text)
{
    Qv2::JsonValue value;
    EXPECT_TRUE(value.TryParse(text).first) << text;
    return value;
}

std::string Text(const Qv2::JsonValue& object, const std::string& key)
{
    std::string out;
    object.QueryString(key, out);
    return out;
}

std::string UuidReply(const std::string& device, const std::string& app, const std::string& disk,
                      const std::string& token, const std::string& status = "success")
{
    return "{\"status\":\"" + status + "\",\"data\":{\"deviceID\":\"" + device + "\",\"appStorageInstallationID\":\"" +
           app + "\",\"deviceStorageInstallationID\":\"" + disk + "\",\"sessionToken\":\"" + token + "\"}}";
}

// The real device component on the real framework, the guest services on
// the test server, and a Java side that keeps device-storage files in a map.
class DeviceUtilityTest : public ::testing::Test {
protected:
    DeviceUtilityTest()
    {
        run.framework.factory->kinds.erase(Tovera::COMP_ID_DEVICE_UTILITY);
        Engine::JavaBridge::SetFake([this](const Engine::JavaCall& call) { return Java(call); });
        // The area service answers in Big5 ("Taipei" in two characters).
        run.server.Route("/area", {WebReply{200, "\xA5\x78\xA5\x5F,203.0.113.9,x"}});
        Tovera::EventTracker::SetSink([this](const std::string& category, const std::string& action,
                                             const std::string& label,
                                             int) { analytics.push_back(category + " " + action + " " + label); });
    }
    ~DeviceUtilityTest() override
    {
        Tovera::EventTracker::SetSink(nullptr);
        Engine::JavaBridge::SetFake(nullptr);
    }

    Engine::JavaAnswer Java(const Engine::JavaCall& call)
    {
        Engine::JavaAnswer answer;
        answer.found = true;
        const std::string& m = call.methodName;
        if (m == "getVersion")
            answer.text = version;
        else if (m == "GetAppPath")
            answer.text = run.framework.writable;
        else if (m == "getMacAddress")
            answer.text = "02:00:00:00:00:01";
        else if (m == "getDeviceModel")
            answer.text = "Pixel";
        else if (m == "getOSVersion")
            answer.text = "14";
        else if (m == "GetAdvertisingId")
            answer.text = "ad-1";
        else if (m == "GetFileFromDeviceStorage")
            answer.text = deviceFiles[call.arguments.at(0).text];
        else if (m == "SaveFileDeviceStorage")
            deviceFiles[call.arguments.at(0).text] = call.arguments.at(1).text;
        else if (m == "getDataInfo")
            answer.rows = Engine::JavaStringRows{{"b", "2"}, {"a", "1"}};
        else
            answer.found = false;
        return answer;
    }

    void Start(const std::string& environment = "production", const std::string& extraTags = "")
    {
        const std::string tags =
            "<guestDeviceUrl>" + run.server.Url("/guest/device") + "</guestDeviceUrl>" + "<sessionTokenUrl>" +
            run.server.Url("/guest/token", true) + "?dsi=%s&amp;gd=%s</sessionTokenUrl>" + "<guestBindIDUrl>" +
            run.server.Url("/guest/bind") + "</guestBindIDUrl>" + "<guestLcUrl>" + run.server.Url("/guest/lc", true) +
            "</guestLcUrl>" + "<guestWebDeviceUrl>" + run.server.Url("/guest/web") + "</guestWebDeviceUrl>" +
            "<areaAndIp>" + run.server.Url("/area") + "</areaAndIp>" + extraTags;
        const std::string xml =
            "<?xml version=\"1.0\"?>\n<Setting><" + environment + ">" + tags + "</" + environment + "></Setting>";
        run.ChooseEnvironment(environment);
        run.server.Route(environment == "production" ? run.SettingPath() : "/", {WebReply{200, xml}}, "", true);
        run.Start();
        device = std::dynamic_pointer_cast<DeviceUtility>(
            Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(Tovera::COMP_ID_DEVICE_UTILITY));
        ASSERT_TRUE(device);
        run.FramesUntil([this] { return !device->GetIp().empty(); });
        run.server.Clear();
        run.framework.TakeTrace();
    }

    // Runs a guest request to its end; false when it never finished.
    bool Guest(bool web, std::string& lc)
    {
        device->RequestUserLC(web);
        return run.FramesUntil([&] { return device->GetUserLC(lc); });
    }

    std::string AppFile(const std::string& name)
    {
        std::ifstream in(run.framework.writable + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteAppFile(const std::string& name, const std::string& text)
    {
        std::ofstream(run.framework.writable + name, std::ios::binary) << text;
    }
    std::string KeyValue(const std::string& key)
    {
        return std::dynamic_pointer_cast<Tovera::FileManager>(
                   Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(Tovera::COMP_ID_FILE_MANAGER))
            ->LoadGameData(key);
    }
    std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        for (const WebRequest& r : run.server.Requests()) paths.push_back(r.method + " " + r.path);
        return paths;
    }
    // Secrets of a test never reach the trace nor analytics.
    void ExpectTraceFree(const std::vector<std::string>& secrets)
    {
        std::vector<std::string> lines = run.framework.TakeTrace();
        lines.insert(lines.end(), analytics.begin(), analytics.end());
        for (const std::string& line : lines)
            for (const std::string& secret : secrets) EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
    void SeedNativeIdentity()
    {
        deviceFiles["DeviceUniqueID.json"] =
            R"({"deviceStorageInstallationID":"dsk-9","deviceID":"dev-9","WebDeviceNo":"77"})";
        WriteAppFile("DeviceUniqueID.json", R"({"appStorageInstallationID":"app-9","deviceID":"dev-9"})");
    }

    ContentRun run;
    std::string version = "1.2.3";
    std::map<std::string, std::string> deviceFiles;
    std::shared_ptr<DeviceUtility> device;
    std::vector<std::string> analytics; // every event sent, as text
};

TEST_F(DeviceUtilityTest, FreshInstallWalksTheWholeGuestRoadToALoginCode)
{
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply("dev-1", "app-1", "dsk-1", "")}}, "POST");
    run.server.Route("/guest/token", {WebReply{200, UuidReply("dev-1", "app-1", "dsk-1", "tok-1")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-1","ErrorCode":0})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-1", lc);
    EXPECT_EQ(
        (std::vector<std::string>{"POST /guest/device", "POST /guest/bind", "GET /guest/token", "POST /guest/lc"}),
        Paths());
    const std::vector<WebRequest> seen = run.server.Requests();
    const Qv2::JsonValue registration = Json(seen[0].body);
    EXPECT_EQ("1019", Text(registration, "gd"));
    std::uint32_t pt = 0;
    EXPECT_TRUE(registration.QueryUint("pt", pt));
    EXPECT_EQ(2u, pt);
    EXPECT_EQ("application/json; charset=utf-8", seen[0].headers.at("Content-Type"));

    const Qv2::JsonValue bind = Json(seen[1].body);
    const std::string app = Text(bind, "AppStorageInstallationID");
    const std::string disk = Text(bind, "DeviceStorageInstallationID");
    EXPECT_TRUE(std::regex_match(app, kUuid4)) << app;
    EXPECT_TRUE(std::regex_match(disk, kUuid4)) << disk;
    EXPECT_NE(app, disk);
    std::int32_t number = 0;
    EXPECT_TRUE(bind.QueryInt("OldDeviceID", number));
    EXPECT_EQ(77, number);
    EXPECT_TRUE(bind.QueryInt("OSType", number));
    EXPECT_EQ(2, number);
    Qv2::JsonValue info;
    ASSERT_TRUE(bind.QueryValue("DeviceInfo", info));
    EXPECT_EQ("ANDROID", Text(info, "OS"));
    EXPECT_EQ("Pixel", Text(info, "Model"));

    EXPECT_EQ("dsi=dsk-1&gd=1019", seen[2].query);
    EXPECT_TRUE(seen[2].tls);
    const Qv2::JsonValue code = Json(seen[3].body);
    EXPECT_EQ("tok-1", Text(code, "S_TOKEN"));
    EXPECT_TRUE(code.QueryInt("ad", number));
    EXPECT_EQ(22019, number);
    EXPECT_EQ("Android", Text(code, "dost"));
    EXPECT_EQ("1.2.3", Text(code, "av"));
    EXPECT_EQ("application/json", seen[3].headers.at("Content-Type"));

    const Qv2::JsonValue diskFile = Json(deviceFiles.at("DeviceUniqueID.json"));
    EXPECT_EQ("dsk-1", Text(diskFile, "deviceStorageInstallationID"));
    EXPECT_EQ("dev-1", Text(diskFile, "deviceID"));
    EXPECT_EQ("77", Text(diskFile, "WebDeviceNo"));
    const Qv2::JsonValue appFile = Json(AppFile("DeviceUniqueID.json"));
    EXPECT_EQ("app-1", Text(appFile, "appStorageInstallationID"));
    EXPECT_EQ("dev-1", Text(appFile, "deviceID"));
    EXPECT_EQ("77", KeyValue("DEVICE_ID_KEY"));
    // The bind reply set it to the empty id held before; the token reply,
    // naming the same id again, to that id.
    EXPECT_EQ("dev-1", KeyValue("NEW_DEVICE_ID_KEY"));
    EXPECT_EQ("77", device->GetDeviceId(false));
    EXPECT_EQ("dev-1", device->GetNewDeviceId(false));
    ExpectTraceFree({"tok-1", "LC-1", "dsk-1", "app-1", "dev-1"});
}

TEST_F(DeviceUtilityTest, ARestartWithStoredIdsAsksOnlyForASessionToken)
{
    SeedNativeIdentity();
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/token", {WebReply{200, UuidReply("dev-2", "app-9", "dsk-9", "tok-2")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-2"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-2", lc);
    EXPECT_EQ((std::vector<std::string>{"POST /guest/device", "GET /guest/token", "POST /guest/lc"}), Paths());
    EXPECT_EQ("dsi=dsk-9&gd=1019", run.server.RequestsFor("/guest/token")[0].query);
    // The reply's new device id replaces the old one, which is kept aside.
    EXPECT_EQ("dev-9", KeyValue("NEW_DEVICE_ID_KEY"));
    EXPECT_EQ("dev-2", device->GetNewDeviceId(false));
}

TEST_F(DeviceUtilityTest, OnlyTheAppFileLeadsToALostIdLookupWithoutTheDeviceStorageId)
{
    WriteAppFile("DeviceUniqueID.json", R"({"appStorageInstallationID":"app-9","deviceID":"dev-9"})");
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"tok-0","DD":77})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply("dev-9", "app-9", "dsk-3", "")}}, "GET");
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-3"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-3", lc);
    const std::vector<WebRequest> lookup = run.server.RequestsFor("/guest/bind");
    ASSERT_EQ(1u, lookup.size());
    EXPECT_EQ("game=1019&app-storage-installation=app-9&device=dev-9&old-device=77", lookup[0].query);
    EXPECT_EQ("tok-0", Text(Json(run.server.RequestsFor("/guest/lc")[0].body), "S_TOKEN"));
}

// Stored ids reach the query encoded: an "&", "=" or "+" in one adds no
// field and changes no meaning.
TEST_F(DeviceUtilityTest, StoredIdsAreEncodedIntoTheQueries)
{
    WriteAppFile("DeviceUniqueID.json", R"({"appStorageInstallationID":"a&device=evil","deviceID":"d=1+2 x"})");
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply("", "", "dsk&gd=0", "")}}, "GET");
    run.server.Route("/guest/token", {WebReply{200, UuidReply("", "", "", "tok-7")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-7"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-7", lc);
    const std::vector<WebRequest> lookup = run.server.RequestsFor("/guest/bind");
    ASSERT_EQ(1u, lookup.size());
    EXPECT_EQ("game=1019&app-storage-installation=a%26device%3devil&device=d%3d1%2b2+x&old-device=77", lookup[0].query);
    const std::vector<WebRequest> token = run.server.RequestsFor("/guest/token");
    ASSERT_EQ(1u, token.size());
    EXPECT_EQ("dsi=dsk%26gd%3d0&gd=1019", token[0].query);
}

// A torn or foreign identity file counts as none: the road binds afresh and
// never reads it as empty ids.
TEST_F(DeviceUtilityTest, AnUnreadableIdentityFileCountsAsAbsent)
{
    WriteAppFile("DeviceUniqueID.json", R"({"appStorageInstallationID":"app-9","devi)");
    deviceFiles["DeviceUniqueID.json"] = "[\"dsk-9\"]";
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"DD":0})"}});
    run.server.Route("/guest/bind", {WebReply{200, UuidReply("dev-4", "app-4", "dsk-4", "tok-4")}}, "POST");
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-4"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-4", lc);
    // "DD" 0: the number is "0" and the bind names no old device.
    EXPECT_EQ("0", KeyValue("DEVICE_ID_KEY"));
    EXPECT_FALSE(Json(run.server.RequestsFor("/guest/bind")[0].body).Contains("OldDeviceID"));
}

TEST_F(DeviceUtilityTest, ErrorCode2012AsksForANewTokenAndThenSucceeds)
{
    SeedNativeIdentity();
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"tok-old","DD":77})"}});
    run.server.Route("/guest/token", {WebReply{200, UuidReply("dev-9", "app-9", "dsk-9", "tok-new")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Failed","ErrorCode":2012})"},
                                   WebReply{200, R"({"WI":"Succeed","RD":"LC-5"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-5", lc);
    const std::vector<WebRequest> codes = run.server.RequestsFor("/guest/lc");
    ASSERT_EQ(3u, codes.size() + 1);                              // two login-code requests ...
    EXPECT_EQ(2u, run.server.RequestsFor("/guest/token").size()); // ... around two token requests
    EXPECT_EQ("tok-new", Text(Json(codes[1].body), "S_TOKEN"));
}

struct FaultCase {
    const char* name;
    const char* path;
    WebReply reply;
};

// Every failure ends the request, with no code and a reason, and leaves the
// stored identity as it was.
TEST_F(DeviceUtilityTest, EveryFaultFinishesWithAnEmptyCodeAndKeepsTheIdentity)
{
    WebReply drop{200};
    drop.fault = "drop";
    const FaultCase cases[] = {
        {"registration 500", "/guest/device", WebReply{500}},
        {"registration dropped", "/guest/device", drop},
        {"registration not JSON", "/guest/device", WebReply{200, "<html>"}},
        {"token 404", "/guest/token", WebReply{404}},
        {"token not JSON", "/guest/token", WebReply{200, "nope"}},
        {"token refused", "/guest/token", WebReply{200, UuidReply("x", "x", "x", "x", "error")}},
        {"code unknown WI", "/guest/lc", WebReply{200, R"({"WI":"Maybe","RD":"LC-X"})"}},
        {"code failed", "/guest/lc", WebReply{200, R"({"WI":"Failed","ErrorCode":1234})"}},
        {"code without RD", "/guest/lc", WebReply{200, R"({"WI":"Succeed"})"}},
    };
    SeedNativeIdentity();
    Start();
    for (const FaultCase& c : cases) {
        run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
        run.server.Route("/guest/token", {WebReply{200, UuidReply("dev-9", "app-9", "dsk-9", "tok-6")}});
        run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-6"})"}});
        run.server.Route(c.path, {c.reply});
        std::string lc = "unchanged";
        ASSERT_TRUE(Guest(false, lc)) << c.name;
        EXPECT_EQ("", lc) << c.name;
        EXPECT_FALSE(device->GetUserLCFailure().empty()) << c.name;
        const Qv2::JsonValue disk = Json(deviceFiles["DeviceUniqueID.json"]);
        EXPECT_EQ("dsk-9", Text(disk, "deviceStorageInstallationID")) << c.name;
        EXPECT_EQ("dev-9", Text(disk, "deviceID")) << c.name;
        EXPECT_EQ("app-9", Text(Json(AppFile("DeviceUniqueID.json")), "appStorageInstallationID")) << c.name;
    }
    ExpectTraceFree({"tok-6", "dsk-9", "app-9", "dev-9"});
}

// A login-code service that accepts and never answers: each of the three
// sends ends at the request's own time-out, not the client's long default.
TEST_F(DeviceUtilityTest, AStalledGuestReplyFinishesWithAnEmptyCodeAndAReason)
{
    WebReply stall;
    stall.fault = "stall";
    SeedNativeIdentity();
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/token", {WebReply{200, UuidReply("dev-9", "app-9", "dsk-9", "tok-6")}});
    run.server.Route("/guest/lc", {stall});
    Engine::HttpClient::GetInstance()->SetTimeoutForRead(600);
    std::string lc = "unchanged";
    device->RequestUserLC(false);
    ASSERT_TRUE(StepUntil([this] { run.framework.Frame(); }, [&] { return device->GetUserLC(lc); }, 60000, 1));
    EXPECT_EQ("", lc);
    EXPECT_FALSE(device->GetUserLCFailure().empty());
    EXPECT_EQ(3u, run.server.RequestsFor("/guest/lc").size());
}

TEST_F(DeviceUtilityTest, ASuccessWithEmptyIdsNeverWipesTheStoredIdentity)
{
    SeedNativeIdentity();
    Start();
    run.server.Route("/guest/device", {WebReply{200, R"({"ST":"","DD":77})"}});
    run.server.Route("/guest/token", {WebReply{200, UuidReply("", "", "", "tok-7")}});
    run.server.Route("/guest/lc", {WebReply{200, R"({"WI":"Succeed","RD":"LC-7"})"}});
    std::string lc;
    ASSERT_TRUE(Guest(false, lc));
    EXPECT_EQ("LC-7", lc);
    const Qv2::JsonValue diskFile = Json(deviceFiles.at("DeviceUniqueID.json"));
    EXPECT_EQ("dsk-9", Text(diskFile, "deviceStorageInstallationID"));
    EXPECT_EQ("dev-9", Text(diskFile, "deviceID"));
    const Qv2::JsonValue appFile = Json(AppFile("DeviceUniqueID.json"));
    EXPECT_EQ("app-9", Text(appFile, "appStorageInstallationID"));
    EXPECT_EQ("dev-9", Text(appFile, "deviceID"));
    EXPECT_EQ("dev-9", device->GetNewDeviceId(false));
    EXPECT_EQ("app-9", device->GetUUIDFromAppStorage(false));
}

TEST_F(DeviceUtilityTest, AMissingAddressEndsTheRequestAtOnce)
{
    run.ChooseEnvironment("production");
    run.server.Route(run.SettingPath(), {WebReply{200, "<Setting><production><x/></production></Setting>"}});
    run.Start();
    auto comp = std::dynamic_pointer_cast<DeviceUtility>(
        Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(Tovera::COMP_ID_DEVICE_UTILITY));
    ASSERT_TRUE(comp);
    for (bool web : {false, true}) {
        comp->RequestUserLC(web);
        std::string lc = "unchanged";
        EXPECT_TRUE(comp->GetUserLC(lc)) << web;
        EXPECT_EQ("", lc);
    }
}

TEST_F(DeviceUtilityTest, FreshWebRoadMakesItsIdsFirstAndTakesTheMasterCode)
{
    Start();
    run.server.Route("/guest/web",
                     {WebReply{200, R"({"RETURN_CODE":0,"RESULT":{"WebDeviceNoString":"88","WebDeviceID":"wd-1",
                      "AccountList":[{"Type":"guest","LoginCode":"X"},{"Type":"master","LoginCode":"Y"}]}})"}});
    std::string lc;
    ASSERT_TRUE(Guest(true, lc));
    EXPECT_EQ("Y", lc);
    const std::vector<WebRequest> seen = run.server.RequestsFor("/guest/web");
    ASSERT_EQ(1u, seen.size());
    const Qv2::JsonValue body = Json(seen[0].body);
    std::uint32_t number = 0;
    EXPECT_TRUE(body.QueryUint("mode", number));
    EXPECT_EQ(1u, number);
    EXPECT_TRUE(body.QueryUint("Platform", number));
    EXPECT_EQ(1u, number);
    EXPECT_TRUE(body.QueryUint("GameNo", number));
    EXPECT_EQ(3012u, number);
    EXPECT_EQ("", Text(body, "WebDeviceID"));
    const std::string webApp = Text(body, "WebAppStorageInstallationID");
    const std::string webDisk = Text(body, "WebDeviceStorageInstallationID");
    EXPECT_TRUE(std::regex_match(webApp, kUuid4)) << webApp;
    EXPECT_TRUE(std::regex_match(webDisk, kUuid4)) << webDisk;
    Qv2::JsonValue info;
    ASSERT_TRUE(body.QueryValue("DeviceInfo", info));
    EXPECT_EQ("ANDROID", Text(info, "OS"));
    EXPECT_TRUE(info.Contains("IMEI_MEID"));
    EXPECT_EQ("", Text(info, "IMEI_MEID"));
    EXPECT_EQ("ad-1", Text(info, "AdID"));

    // The reply's ids joined the fresh ones in both files and the store.
    const Qv2::JsonValue appFile = Json(AppFile("WebDeviceUniqueID.json"));
    EXPECT_EQ(webApp, Text(appFile, "WebAppStorageInstallationID"));
    EXPECT_EQ(webApp, Text(appFile, "appStorageInstallationID"));
    EXPECT_EQ("wd-1", Text(appFile, "WebDeviceID"));
    EXPECT_EQ("wd-1", Text(appFile, "deviceID"));
    const Qv2::JsonValue diskFile = Json(deviceFiles.at("WebDeviceUniqueID.json"));
    EXPECT_EQ(webDisk, Text(diskFile, "WebDeviceStorageInstallationID"));
    EXPECT_EQ("88", Text(diskFile, "WebDeviceNo"));
    EXPECT_EQ("88", KeyValue("DEVICE_ID_KEY"));
    EXPECT_EQ("wd-1", KeyValue("WebDeviceID"));
    EXPECT_EQ(webDisk, KeyValue("WebDeviceStorageInstallationID"));
    EXPECT_EQ(webApp, KeyValue("WebAppStorageInstallationID"));
    // Web mode stays on: the native readers answer the web ids now.
    EXPECT_EQ("wd-1", device->GetNewDeviceId(false));
    EXPECT_EQ(webApp, device->GetUUIDFromAppStorage(false));
    ExpectTraceFree({webApp, webDisk, "wd-1"});
}

TEST_F(DeviceUtilityTest, WebRefusalsAndEmptyIdsKeepTheWebIdentity)
{
    deviceFiles["WebDeviceUniqueID.json"] =
        R"({"WebDeviceStorageInstallationID":"wdsk-1","WebDeviceID":"wd-1","WebDeviceNo":"88"})";
    WriteAppFile("WebDeviceUniqueID.json", R"({"WebAppStorageInstallationID":"wapp-1","WebDeviceID":"wd-1",
        "appStorageInstallationID":"wapp-1","deviceID":"wd-1"})");
    Start();
    const std::string replies[] = {
        R"({"RETURN_CODE":5,"RESULT":{"WebDeviceID":"other"}})",
        R"({"RETURN_CODE":0,"RESULT":{"WebDeviceID":"","WebAppStorageInstallationID":"","AccountList":[]}})",
        "not json",
    };
    for (const std::string& reply : replies) {
        run.server.Route("/guest/web", {WebReply{200, reply}});
        std::string lc = "unchanged";
        ASSERT_TRUE(Guest(true, lc)) << reply;
        EXPECT_EQ("", lc) << reply;
        const std::vector<WebRequest> seen = run.server.RequestsFor("/guest/web");
        EXPECT_EQ("wd-1", Text(Json(seen.back().body), "WebDeviceID"));
        EXPECT_EQ("wapp-1", Text(Json(seen.back().body), "WebAppStorageInstallationID"));
        EXPECT_EQ("wd-1", device->GetNewDeviceId(true)) << reply;
        EXPECT_EQ("wapp-1", device->GetUUIDFromAppStorage(true)) << reply;
        EXPECT_EQ("wdsk-1", Text(Json(deviceFiles["WebDeviceUniqueID.json"]), "WebDeviceStorageInstallationID"));
    }
}

TEST_F(DeviceUtilityTest, AreaReplyInBig5GivesTheAddressField)
{
    Start();
    EXPECT_EQ("203.0.113.9", device->GetIp());
    const std::pair<std::string, std::string> cases[] = {
        {"area,1.2.3.4,more", "1.2.3.4"}, {"1.2.3.4", "1.2.3.4"}, {"area,1.2.3.4", "1.2.3.4"}, {",", ""}, {"", ""}};
    for (const auto& [text, ip] : cases) EXPECT_EQ(ip, DeviceUtility::IpOfAreaReply(text)) << text;
}

TEST_F(DeviceUtilityTest, TestingNamesTheFilesWithItsPrefixAndWebReadsStick)
{
    deviceFiles["Test_WebDeviceUniqueID.json"] =
        R"({"WebDeviceStorageInstallationID":"wdsk-2","WebDeviceID":"wd-2","WebDeviceNo":"99"})";
    deviceFiles["Test_DeviceUniqueID.json"] = R"({"deviceStorageInstallationID":"dsk-2","deviceID":"dev-2"})";
    Start("testing");
    EXPECT_EQ("", device->GetDeviceId(false)); // no "WebDeviceNo": empty, read again next time
    EXPECT_EQ("dev-2", device->GetNewDeviceId(false));
    EXPECT_EQ("99", device->GetDeviceId(true));
    EXPECT_EQ("wd-2", device->GetNewDeviceId(false));
    EXPECT_EQ("wdsk-2", device->GetUUIDFromDeviceStorage(false));
    EXPECT_EQ("1.2.3", device->GetCurrentVersionFolder());
    device->SaveLoginFlagToStorage("yes");
    EXPECT_EQ("yes", Text(Json(deviceFiles.at("Test_UserData.json")), "Is_Login"));
}

TEST(DeviceUtilityVersionTest, VersionCodeTakesThreeSmallWholeNumbers)
{
    const std::pair<const char*, int> cases[] = {
        {"1.2.3", 1002003},
        {"2.10.3", 2010003},
        {"0.0.0", 0},
        {"1.2", 0},
        {"1.2.3.4", 0},
        {"1.2.x", 0},
        {"1..3", 0},
        {"-1.2.3", 0},
        {"1.1000.0", 0},
        {"11.0.0", 11000000},
        {"1.2.1000", 0},
        {"+1.2.3", 1002003},
        {"2147.483.647", 2147483647},
        {"2147.483.648", 0},
        {"", 0},
        {"99999999999.0.0", 0},
    };
    for (const auto& [version, code] : cases) EXPECT_EQ(code, DeviceUtility::VersionCodeOf(version)) << version;
}

TEST(DeviceUtilityUuidTest, CreateUuidGivesTwoDistinctVersion4Ids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string a, b;
        DeviceUtility::CreateUUID(a, b);
        EXPECT_TRUE(std::regex_match(a, kUuid4)) << a;
        EXPECT_TRUE(std::regex_match(b, kUuid4)) << b;
        seen.insert(a);
        seen.insert(b);
    }
    EXPECT_EQ(100u, seen.size());
}

TEST_F(DeviceUtilityTest, ScriptsReachTheComponentAndItsFacts)
{
    Start();
    ASSERT_TRUE(run.framework.Lua(R"(
        local d = Tovera.GetDeviceUtiliy()
        assert(d:GetVersion() == "1.2.3")
        assert(d:GetVersionCode() == 1002003)
        assert(d:GetUserClientType(true) == 1057 and d:GetUserClientType(false) == 1057)
        assert(d:IsAndroid() and not d:IsiOS() and not d:IsWindows() and not d:IsAndroidOfficial())
        assert(d:GetIOSDeviceType() == "DevUnknow" and d:GetiOSIDFV() == "" and d:GetIMEIFromDevice() == "")
        assert(d:GetMacAddress() == "02:00:00:00:00:01" and d:GetDeviceModel() == "Pixel")
        assert(d:GetOSVersion() == "14" and d:GetAdvertisingId() == "ad-1")
        assert(d:GetIp() == "203.0.113.9")
        assert(d:GetCurrentVersionFolder() == "android")
        d:SetLargestVersion(true)
        assert(d:IsLargestVersion() and d:GetCurrentVersionFolder() == "androidtesting")
        d:SetLargestVersion(false)
        local info = d:GetAppsFlyerInfo()
        assert(#info == 2 and info[1].attr == "a" and info[1].val == "1" and info[2].attr == "b")
        d:SaveLoginFlagToStorage("first")
        assert(d:GetLoginFlagToStorage() == "first")
        d:SaveLoginFlagToStorage("second")
        assert(d:GetLoginFlagToStorage() == "first")
        assert(d:GetUUIDFromAppStorage(false) == "" and d:GetDeviceId(false) == "")
        d:RequestIDFA(); d:SetIOSHomeIndicatorAutoHide(true); d:SetOrientation(1)
        assert(d:CopyToClipboard("x") == false)
    )"));
    EXPECT_EQ("second", Text(Json(deviceFiles.at("UserData.json")), "Is_Login"));
    // Scripts can start the native road at the registration.
    run.server.Route("/guest/device", {WebReply{200, R"({"DD":5})"}});
    ASSERT_TRUE(run.framework.Lua("Tovera.GetDeviceUtiliy():RequestDeviceID()"));
    EXPECT_TRUE(run.FramesUntil([this] { return !run.server.RequestsFor("/guest/bind").empty(); }));
}

} // namespace
