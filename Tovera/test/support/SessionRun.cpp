/*
 * Runs the framework for session tests against loopback servers, with a fake device and a fake
 * Java side. The constructor installs the fakes and the server addresses; Boot then writes the
 * settings, starts the framework and fetches the session component. Waiting means stepping frames
 * with short sleeps, which gives other threads time to work. Java answers and recorded Java calls
 * share one mutex.
 */
#include "support/SessionRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "Engine/KeyStore.h"
#include "Engine/UserDefault.h"
#include "Tovera/components/Environment.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/LuaState.h"

namespace TestSupport {

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

// Members are built in declaration order, so base has a port before hop needs it, and hop before
// account does. A login travels the other way: account, hop, base.
PlatformServers::PlatformServers(PlatformTest::AccountLoginOptions options, PlatformTest::LobbySpec lobby,
                                 PlatformTest::UserInfoSpec user)
    : info(std::move(user)), base([this, lobby](PlatformTest::Peer& peer) {
          if (PlatformTest::AcceptRegistration(peer, info)) {
              PlatformTest::ServeLobby(peer, lobby, 30000);
          }
      }),
      hop(PlatformTest::LoginHop(base.Port())), account([this, options](PlatformTest::Peer& peer) mutable {
          options.targetPort = hop.Port();
          PlatformTest::AccountLogin(options)(peer);
      })
{
}

SessionRun::SessionRun() : run("session")
{
    auto factory = std::make_shared<RecordingFactory>();
    auto log = run.log;
    // The maker also stores its object in device, so after a restart the test reaches the one made
    // last.
    factory->kinds[Tovera::COMP_ID_DEVICE_UTILITY] = {Tovera::COMP_CATEGORY_SYSTEM, [this, log](int id) {
                                                          device = std::make_shared<FakeSessionDevice>(id, log);
                                                          return device;
                                                      }};
    run.factory = factory;
    // Settings come from the stored copy: the download finds nobody.
    Tovera::Environment::Servers servers = Tovera::Environment::GetServers();
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(PlatformTest::UnusedLoopbackPort());
    servers.developBase = nowhere;
    servers.testingCdnBase = nowhere;
    Tovera::Environment::SetServers(servers);
    Engine::KeyStore::GetInstance().Reset();
    Engine::JavaBridge::SetFake([this](const Engine::JavaCall& call) {
        Engine::JavaAnswer answer;
        {
            // The inner scope releases the lock before the recording below takes it again;
            // std::mutex is not recursive.
            std::lock_guard<std::mutex> lock(m_javaMutex);
            auto found = m_javaAnswers.find(call.methodName);
            if (found != m_javaAnswers.end()) {
                answer.found = true;
                answer.text = found->second;
                return answer;
            }
        }
        // Without a prepared answer, only these two methods of this class are found; other calls
        // get the default answer.
        if (call.className != "org/orvantix/cpp/AppActivity" ||
            (call.methodName != "OnConnected" && call.methodName != "OnDisconnected")) {
            return answer;
        }
        answer.found = true;
        // A probe is answered but not recorded. OnConnected with arguments 1 and 2 is stored as
        // "OnConnected 1 2".
        if (!call.probe) {
            std::string line = call.methodName;
            for (const Engine::JavaArgument& argument : call.arguments) {
                line += " " + argument.text;
            }
            std::lock_guard<std::mutex> lock(m_javaMutex);
            m_javaCalls.push_back(line);
        }
        return answer;
    });
}

SessionRun::~SessionRun()
{
    // Dropping net first keeps this reference from outliving the root. The fake goes after
    // Finalize, so calls made during shutdown still reach it, and before this object, which its
    // lambda captures, is gone.
    net.reset();
    run.Finalize();
    Engine::JavaBridge::SetFake(nullptr);
    Engine::KeyStore::GetInstance().Reset();
}

void SessionRun::WriteSettings(std::uint16_t loginPort)
{
    std::map<std::string, std::string> tags = {
        {"loginIP", "127.0.0.1"},
        {"loginPort", std::to_string(loginPort)},
        {"gameId", "7"},
        {"initGameName", "Mahjong"},
        {"verifyPort", "9100"},
        {"verifyIp1", "127.0.0.1"},
        {"verifyIp2", "127.0.0.2"},
    };
    // Entries in settings replace defaults of the same name or add tags: gameId set to 9 is
    // written instead of 7.
    for (const auto& tag : settings) {
        tags[tag.first] = tag.second;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting>\n  <development>\n";
    for (const auto& tag : tags) {
        xml += "    <" + tag.first + ">" + tag.second + "</" + tag.first + ">\n";
    }
    xml += "  </development>\n</Setting>\n";
    WriteFile(run.writable + "ToveraLua/Setting.xml", xml);
    WriteFile(run.writable + "ToveraLua/WebEnvironment.xml",
              "<?xml version=\"1.0\"?>\n<WebEnvironment><name>development</name></WebEnvironment>\n");
}

void SessionRun::Boot(std::uint16_t loginPort)
{
    WriteSettings(loginPort);
    run.Start();
    // The component is looked up anew before each frame, because it may appear only after some
    // frames.
    if (!FramesUntil([this] {
            net = Tovera::NetComp::GetCompForLua();
            return net && net->GetState() == Tovera::STATE_IDLE;
        })) {
        // This records the failure without throwing, so the return is what keeps the callback
        // script from running.
        ADD_FAILURE() << "the session component did not start";
        return;
    }
    if (!Tovera::RunScriptFile("ToveraLua/callbacks.lua")) {
        ADD_FAILURE() << "callbacks.lua failed";
    }
}

void SessionRun::Start(std::uint16_t loginPort)
{
    Boot(loginPort);
}

void SessionRun::Restart(std::uint16_t loginPort)
{
    net.reset();
    run.Finalize();
    Engine::UserDefault::GetInstance().Purge();
    Engine::KeyStore::GetInstance().Reset();
    // Only the call log starts empty; recorded Java calls and prepared answers carry over to the
    // next launch.
    run.log->Clear();
    Boot(loginPort);
}

bool SessionRun::FramesUntil(const std::function<bool()>& condition, int limit)
{
    // The condition is tested before each frame and once after the last, so a limit of 0 still
    // tests it once.
    for (int i = 0; i < limit; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.Frame();
    }
    return condition();
}

void SessionRun::ExpectNoSecrets(const std::vector<std::string>& secrets)
{
    // Taking the trace uses it up, so later checks see only newer lines. An empty secret matches
    // every line and fails.
    for (const std::string& line : Trace()) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << "secret in trace: " << line;
        }
    }
    for (const std::string& line : run.log->lines) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(line.find(secret), std::string::npos) << "secret in a logged Lua value: " << line;
        }
    }
}

bool SessionRun::Logged(const std::string& line) const
{
    return Count(line) > 0;
}

std::size_t SessionRun::Count(const std::string& line) const
{
    // Whole lines are compared, unlike With, which matches prefixes.
    return static_cast<std::size_t>(std::count(run.log->lines.begin(), run.log->lines.end(), line));
}

// Answers are keyed by method name alone, and a second one replaces the first. Calls answered this
// way are not added to JavaCalls.
void SessionRun::AnswerJava(const std::string& method, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_javaMutex);
    m_javaAnswers[method] = text;
}

std::vector<std::string> SessionRun::JavaCalls()
{
    std::lock_guard<std::mutex> lock(m_javaMutex);
    return m_javaCalls;
}

} // namespace TestSupport
