#pragma once

#include <memory>
#include <string>

#include "Tovera/core/IDeviceInfo.h"
#include "WebServer/TestWebServer.h"
#include "support/FrameworkRun.h"

namespace Tovera {
class Environment;
class ResourceManager;
} // namespace Tovera

namespace TestSupport {

// A device component with fixed facts.
class DeviceStandIn : public RecordingComp, public Tovera::IDeviceInfo {
public:
    using RecordingComp::RecordingComp;
    std::string version = "1.2.3";
    int versionCode = 1002003;
    std::string versionFolder = "android";

    std::string GetVersion() override { return version; }
    int GetVersionCode() override { return versionCode; }
    std::string GetCurrentVersionFolder() override { return versionFolder; }
    int GetUserClientType(bool) override { return 1057; }
};

// The real framework on the "content" fixture with the HTTP(S) test server
// behind every content address:
//
//   ContentRun run;                       // servers point at run.server
//   run.ChooseEnvironment("testing");     // optional, before Start
//   run.Start();                          // settings loaded (stored copy unless routed)
//   run.Queue()->LoadHttpRequest(...);  run.FramesUntil([&] { return done; });
//
// The production CDN is 127.0.0.1:<https port>; "localhost:<https port>"
// names the same server under another host, for the back-up domain.
class ContentRun {
public:
    ContentRun();
    ~ContentRun();

    // Writes the writable environment file naming this environment.
    void ChooseEnvironment(const std::string& name);
    void Start();
    // Paced frames until the condition holds (generous deadline).
    bool FramesUntil(const std::function<bool()>& condition);
    void FramesFor(int ms);

    std::shared_ptr<Tovera::ResourceManager> Queue();
    std::shared_ptr<Tovera::Environment> Settings();
    std::string ProductionDomain() const;
    std::string SettingPath() const; // the production path for the stand-in's folder

    TestWebServer server;
    FrameworkRun framework;
    std::shared_ptr<DeviceStandIn> device;
};

} // namespace TestSupport
