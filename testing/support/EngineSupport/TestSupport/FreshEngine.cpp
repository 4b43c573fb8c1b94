#include "TestSupport/FreshEngine.h"

#include "Engine/Director.h"
#include "Engine/EngineCaches.h"
#include "Engine/FileUtils.h"
#include "Engine/UserDefault.h"

namespace TestSupport {

namespace {

void ResetEngine()
{
    Engine::Director::GetInstance().Reset();
    Engine::FileUtils::GetInstance().Reset();
    Engine::UserDefault::GetInstance().Purge();
    Engine::EngineCaches::ResetPurgeCounts();
}

} // namespace

FreshEngine::FreshEngine(const std::string& resourceRoot)
{
    ResetEngine();
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    files.SetResourceRoot(resourceRoot);
    files.SetWritablePath(m_writable.Path());
}

FreshEngine::~FreshEngine()
{
    ResetEngine();
}

} // namespace TestSupport
