#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/JavaBridge.h"
#include "PlatformServer/SessionServer.h"
#include "Tovera/components/ISessionDevice.h"
#include "Tovera/components/NetComp.h"
#include "support/FrameworkRun.h"

namespace TestSupport {

// The device component as the session asks it: fixed facts and a guest
// login code the test hands out when it likes.
class FakeSessionDevice : public RecordingComp, public Tovera::ISessionDevice {
public:
    using RecordingComp::RecordingComp;

    std::uint32_t GetUserClientType(bool) override { return 0x421; }
    std::string GetVersion() override { return version; }
    std::string GetDeviceId(bool) override { return deviceId; }
    std::string GetNewDeviceId(bool) override { return webDeviceId; }
    std::string GetUUIDFromAppStorage(bool) override { return webAppUuid; }
    std::string GetUUIDFromDeviceStorage(bool) override { return webDeviceUuid; }
    void RequestUserLC(bool web) override { m_log->Add(web ? "guest-request web" : "guest-request"); }
    bool GetUserLC(std::string& lc) override
    {
        if (!guestAnswered) {
            return false;
        }
        lc = guestCode;
        return true;
    }
    std::string GetLastErrorText() override { return guestError; }
    // Runs inside the component manager's notice, that is with its lock held.
    void OnChangeSceneStart(int from, int to) override
    {
        RecordingComp::OnChangeSceneStart(from, to);
        if (whileSceneStarts) {
            whileSceneStarts();
        }
    }

    std::string version = "2.5.1";
    std::string deviceId = "D-1234";
    std::string webDeviceId = "WD-77";
    std::string webAppUuid = "0b7c5e2a-app";
    std::string webDeviceUuid = "9f1d3c4b-disk";
    bool guestAnswered = false;
    std::string guestCode;
    std::string guestError = "guest bind failed";
    std::function<void()> whileSceneStarts;
};

// The platform as one login meets it: the account-login server, which sends
// the session to the login hop, which transfers it to the base server and
// its lobby.
struct PlatformServers {
    explicit PlatformServers(PlatformTest::AccountLoginOptions account = PlatformTest::AccountLoginOptions(),
                             PlatformTest::LobbySpec lobby = PlatformTest::LobbySpec(),
                             PlatformTest::UserInfoSpec user = PlatformTest::UserInfoSpec());

    PlatformTest::UserInfoSpec info;
    PlatformTest::Server base;
    PlatformTest::Server hop;
    PlatformTest::Server account;
};

// A framework run with the real session component, a fake device, remote
// settings that point at the given servers, the test's session callback
// table and a record of the calls that reach the Java side.
class SessionRun {
public:
    SessionRun();
    ~SessionRun();

    // Starts the framework and waits until the session component is idle.
    void Start(std::uint16_t loginPort);
    // Restarts the framework on the same writable folder (the app's next launch).
    void Restart(std::uint16_t loginPort);
    void WriteSettings(std::uint16_t loginPort);

    bool Lua(const std::string& code) { return run.Lua(code); }
    bool FramesUntil(const std::string& line, int limit = 3000) { return run.FramesUntil(line, limit, true); }
    // Runs frames until the condition holds (paced for other threads' work).
    bool FramesUntil(const std::function<bool()>& condition, int limit = 3000);
    void Frames(int count) { run.Frames(count); }
    std::vector<std::string> LuaLines() const { return run.log->With("lua "); }
    bool Logged(const std::string& line) const;
    std::size_t Count(const std::string& line) const;
    std::vector<std::string> JavaCalls();
    // The fake Java side answers this static method (of any class) with the
    // text; a void method answered so counts as present.
    void AnswerJava(const std::string& method, const std::string& text = "");
    std::vector<std::string> Trace() { return run.TakeTrace(); }
    // Takes the trace and fails the test for each secret found in it or in a
    // value the Lua side logged.
    void ExpectNoSecrets(const std::vector<std::string>& secrets);

    std::shared_ptr<Tovera::NetComp> net;
    std::shared_ptr<FakeSessionDevice> device;
    FrameworkRun run;
    std::map<std::string, std::string> settings;

private:
    void Boot(std::uint16_t loginPort);

    std::mutex m_javaMutex;
    std::vector<std::string> m_javaCalls;
    std::map<std::string, std::string> m_javaAnswers;
};

} // namespace TestSupport
