#include "Engine/Application.h"

#include "Engine/Director.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Engine {

namespace {

Application* g_instance = nullptr;
std::atomic<LanguageType> g_systemLanguage{LanguageType::English};

} // namespace

Application* Application::GetInstance()
{
    return g_instance;
}

Application::Application()
{
    if (g_instance) {
        // Two live applications would each believe the engine's callbacks
        // are theirs; the second one is a programming error.
        std::fputs("Engine::Application: a second application was created\n", stderr);
        std::abort();
    }
    g_instance = this;
}

Application::~Application()
{
    if (g_instance == this) g_instance = nullptr;
}

void Application::OnScreenSizeChanged(int, int) {}

LanguageType Application::GetCurrentLanguage()
{
    return GetSystemLanguage();
}

bool Application::OpenURL(const std::string& url)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (url.empty()) {
        return false;
    }
    m_lastOpenedURL = url;
    return true;
}

void Application::SetSystemLanguage(LanguageType language)
{
    g_systemLanguage = language;
}

LanguageType Application::GetSystemLanguage()
{
    return g_systemLanguage;
}

bool Application::Launch()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_launched) {
        m_launched = true;
        InitContextAttributes();
        m_launchResult = OnLaunchFinished();
    }
    return m_launchResult;
}

int Application::Run(const FrameLoopLimits& limits)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!Launch()) return 1;
    Director& director = Director::GetInstance();
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (unsigned long frame = 0; !director.IsEnding(); ++frame) {
        if (limits.eachTurn) limits.eachTurn();
        if (director.IsEnding()) break;
        if (limits.frames != 0 && frame >= limits.frames) break;
        if (limits.seconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= limits.seconds)
            break;
        if (!limits.paced) {
            director.StepFrame(static_cast<float>(director.GetAnimationInterval()));
            continue;
        }
        director.MainLoop();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(director.GetAnimationInterval()));
        auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now; // a slow frame does not make the next ones rush
        else
            std::this_thread::sleep_until(next);
    }
    return 0;
}

} // namespace Engine
