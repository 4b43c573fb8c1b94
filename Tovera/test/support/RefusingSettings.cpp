/*
 * Stores a testing environment whose server is a loopback port, then steps the engine until the
 * environment component has started. The first function belongs before launch and the second after
 * it, as the wait needs a running root.
 */
#include "support/RefusingSettings.h"

#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "TestSupport/StepUntil.h"

#include <memory>

namespace TestSupport {

void PointSettingsAtARefusingServer(const std::string& writable)
{
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    files.CreateDirectory(writable + "ToveraLua");
    files.WriteText(writable + Tovera::Environment::ENVIRONMENT_FILE, "<e><name>testing</name></e>");
    Tovera::Environment::Servers servers;
    servers.testingCdnBase = "http://127.0.0.1:1";
    Tovera::Environment::SetServers(servers);
}

bool StepUntilSettingsLoaded()
{
    Engine::Director& director = Engine::Director::GetInstance();
    return StepUntil([&] { director.StepFrame(1.0f / 60); },
                     [] {
                         // Early frames may find no component manager; null counts as not started,
                         // so stepping goes on until the deadline.
                         std::shared_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
                         return compMgr && compMgr->IsStartUp(Tovera::COMP_ID_ENVIRONMENT);
                     },
                     kStepLimitMs, 1);
}

} // namespace TestSupport
