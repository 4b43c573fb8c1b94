#include "support/FrameworkRun.h"
#include "support/RefusingSettings.h"

#include "Tovera/components/Environment.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"

#include "Engine/Director.h"
#include "Engine/FileUtils.h"
#include "Engine/LuaEngine.h"
#include "LuaBind/LuaBind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace TestSupport {

std::string FixturePath(const std::string& fixture)
{
    return std::string(TOVERA_TEST_FIXTURES) + "/" + fixture + "/";
}

FrameworkRun::FrameworkRun(const std::string& fixture)
    : m_engine(FixturePath(fixture)), m_traceBuffer(new Nodrik::Trace::BufferQueueListener())
{
    writable = m_engine.Writable();
    m_trace.reset(new Nodrik::Trace::ListenerHolder(m_traceBuffer, Nodrik::Trace::LEVEL_VERBOSE));
}

FrameworkRun::~FrameworkRun()
{
    Finalize();
}

void FrameworkRun::Start()
{
    // Start-up waits for the remote settings. Unless the test chose an
    // environment, the run takes one whose server refuses at once, so the
    // settings end in the stored copy within a few frames.
    Engine::FileUtils& files = Engine::FileUtils::GetInstance();
    if (waitForSettings && !files.IsFileExist(writable + Tovera::Environment::ENVIRONMENT_FILE)) {
        PointSettingsAtARefusingServer(writable);
    }
    Tovera::Baal* root = Tovera::Baal::GetInstance();
    const bool fresh = !root->IsInitialized();
    root->Initailize(factory);
    auto log = this->log;
    LuaBind::GetGlobalNamespace(Engine::LuaEngine::GetInstance()->GetLuaState())
        .AddFunction("TestLog", [log](const std::string& text) { log->Add("lua " + text); });
    if (fresh && waitForSettings) {
        WaitForSettings();
    }
}

bool FrameworkRun::WaitForSettings()
{
    std::shared_ptr<Tovera::CompMgr> compMgr = Tovera::Baal::GetInstance()->GetCompMgr();
    auto environment =
        compMgr ? std::dynamic_pointer_cast<Tovera::Environment>(compMgr->GetComp(Tovera::COMP_ID_ENVIRONMENT))
                : nullptr;
    if (!environment) {
        return true; // none, or a test's stand-in
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (environment->GetState() != Tovera::SETTING_READY && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame();
    }
    return environment->GetState() == Tovera::SETTING_READY;
}

void FrameworkRun::Frame()
{
    Engine::Director::GetInstance().StepFrame(1.0f / 60);
}

void FrameworkRun::Frames(int count)
{
    for (int i = 0; i < count; ++i) {
        Frame();
    }
}

bool FrameworkRun::FramesUntil(const std::string& line, int limit, bool paced)
{
    for (int i = 0; i < limit; ++i) {
        if (std::find(log->lines.begin(), log->lines.end(), line) != log->lines.end()) {
            return true;
        }
        if (paced) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Frame();
    }
    return std::find(log->lines.begin(), log->lines.end(), line) != log->lines.end();
}

void FrameworkRun::Finalize()
{
    if (Tovera::Baal* root = Tovera::Baal::GetInstance()) {
        root->Finalize();
    }
}

bool FrameworkRun::Lua(const std::string& code)
{
    return Engine::LuaEngine::GetInstance()->ExecuteString(code) == 0;
}

std::vector<std::string> FrameworkRun::TakeTrace()
{
    std::vector<std::string> lines;
    auto messages = m_traceBuffer->ReadMessages();
    while (messages.MoveNext()) {
        lines.push_back(messages.Current());
    }
    return lines;
}

} // namespace TestSupport
