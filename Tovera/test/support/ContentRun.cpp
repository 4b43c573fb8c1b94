#include "support/ContentRun.h"

#include "Engine/FileUtils.h"
#include "Engine/HttpClient.h"
#include "TestSupport/StepUntil.h"
#include "Tovera/components/Environment.h"
#include "Tovera/components/ResourceManager.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

namespace TestSupport {

ContentRun::ContentRun() : framework("content")
{
    Tovera::Environment::Servers servers;
    servers.developBase = server.Url("");
    servers.testingCdnBase = server.Url("", true);
    servers.productionCdnScheme = "https://";
    servers.productionCdnDomain = ProductionDomain();
    servers.backupDomainFileUrl = server.Url("/kv2/backup_domain.xml", true);
    Tovera::Environment::SetServers(servers);
    framework.waitForSettings = false;
    auto log = framework.log;
    auto* self = this;
    framework.factory->kinds[Tovera::COMP_ID_DEVICE_UTILITY] =
        RecordingFactory::Kind{1, [log, self](int id) {
                                   self->device = std::make_shared<DeviceStandIn>(id, log);
                                   return self->device;
                               }};
    // The run's own environment file would point elsewhere: production
    // unless the test chooses.
    Engine::FileUtils::GetInstance().CreateDirectory(framework.writable + "ToveraLua");
    ChooseEnvironment("production");
}

ContentRun::~ContentRun()
{
    framework.Finalize();
    Engine::HttpClient::DestroyInstance();
    Tovera::Environment::SetServers(Tovera::Environment::Servers());
}

void ContentRun::ChooseEnvironment(const std::string& name)
{
    Engine::FileUtils::GetInstance().WriteText(framework.writable + Tovera::Environment::ENVIRONMENT_FILE,
                                               "<WebEnvironment><env>" + name + "</env></WebEnvironment>");
}

void ContentRun::Start()
{
    Engine::HttpClient::GetInstance()->SetSslCaFile(TestWebServer::CaFile());
    Engine::HttpClient::GetInstance()->SetTimeoutForRead(2);
    framework.Start();
    Engine::HttpClient::GetInstance()->SetSslCaFile(TestWebServer::CaFile());
    FramesUntil([this] {
        std::shared_ptr<Tovera::Environment> settings = Settings();
        return !settings || settings->GetState() == Tovera::SETTING_READY;
    });
    framework.Frames(2);
}

bool ContentRun::FramesUntil(const std::function<bool()>& condition)
{
    return StepUntil([this] { framework.Frame(); }, condition, kStepLimitMs, 1);
}

void ContentRun::FramesFor(int ms)
{
    StepFor([this] { framework.Frame(); }, ms, 1);
}

std::shared_ptr<Tovera::ResourceManager> ContentRun::Queue()
{
    return std::dynamic_pointer_cast<Tovera::ResourceManager>(
        Tovera::Baal::GetInstance()->GetCompMgr()->GetComp(Tovera::COMP_ID_RESOURCE_MANAGER));
}

std::shared_ptr<Tovera::Environment> ContentRun::Settings()
{
    std::shared_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    return compMgr ? std::dynamic_pointer_cast<Tovera::Environment>(compMgr->GetComp(Tovera::COMP_ID_ENVIRONMENT))
                   : nullptr;
}

std::string ContentRun::ProductionDomain() const
{
    return "127.0.0.1:" + std::to_string(server.Port(true));
}

std::string ContentRun::SettingPath() const
{
    return "/kv2/pvx_mobile/data/android/Tovera/ToveraLua/Setting.xml";
}

} // namespace TestSupport
