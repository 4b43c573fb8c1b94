#include "Engine/Director.h"

#include "Engine/EngineCaches.h"
#include "Engine/FileUtils.h"
#include "Engine/ReleasePool.h"
#include "Engine/Scene.h"
#include "EngineLuaThread.h"

namespace Engine {

Director& Director::GetInstance()
{
    // Never destroyed: scenes and listeners may hold engine objects whose
    // release at exit would race other static destructors.
    static Director* director = new Director();
    return *director;
}

Director::~Director()
{
    Reset();
}

void Director::SetView(std::shared_ptr<View> view)
{
    m_view = std::move(view);
}

void Director::SetAnimationInterval(double seconds)
{
    // Zero or less would make the host loop spin without sleeping.
    if (seconds > 0) m_animationInterval = seconds;
}

void Director::StopAnimation()
{
    m_animating = false;
}

void Director::StartAnimation()
{
    if (!m_animating) {
        // The time spent stopped is not one long frame.
        m_haveLastFrame = false;
        m_animating = true;
    }
}

void Director::RunWithScene(Scene* scene)
{
    ReplaceScene(scene);
}

void Director::ReplaceScene(Scene* scene)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!scene || scene == m_nextScene) return;
    scene->Retain();
    if (m_nextScene) m_nextScene->Release();
    m_nextScene = scene;
}

void Director::SwitchToNextScene()
{
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    if (next == m_runningScene) {
        next->Release();
        return;
    }
    Scene* previous = m_runningScene;
    if (previous) previous->OnExit();
    m_runningScene = next;
    if (previous) previous->Release();
    next->OnEnter();
}

void Director::StepFrame(float dt)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (!m_animating) return;
    ++m_frameCount;
    m_scheduler.Update(dt);
    if (m_nextScene) SwitchToNextScene();
    ReleasePool::GetInstance().Clear();
}

void Director::MainLoop()
{
    if (!m_animating) return;
    auto now = std::chrono::steady_clock::now();
    float dt = static_cast<float>(m_animationInterval);
    if (m_haveLastFrame) dt = std::chrono::duration<float>(now - m_lastFrame).count();
    m_lastFrame = now;
    m_haveLastFrame = true;
    StepFrame(dt);
}

void Director::PurgeCachedData()
{
    EngineCaches::DestroySkeletonDataManager();
    EngineCaches::DestroySceneFileLoader();
    EngineCaches::PurgeBitmapFonts();
    EngineCaches::PurgeFontAtlases();
    EngineCaches::RemoveUnusedSpriteFrames();
    EngineCaches::RemoveUnusedTextures();
    FileUtils::GetInstance().PurgeCachedEntries();
}

void Director::Reset()
{
    // Reset hands the engine over: the pool is emptied by the thread that
    // resets it and bound anew by the next one to use it.
    ReleasePool& pool = ReleasePool::GetInstance();
    pool.DetachFromThread();
    if (m_nextScene) {
        m_nextScene->Release();
        m_nextScene = nullptr;
    }
    if (m_runningScene) {
        Scene* running = m_runningScene;
        m_runningScene = nullptr;
        running->OnExit();
        running->Release();
    }
    m_scheduler.UnscheduleAll();
    m_eventDispatcher.RemoveAllListeners();
    pool.Clear();
    m_view.reset();
    m_animationInterval = 1.0 / 60;
    m_animating = true;
    m_ending = false;
    m_frameCount = 0;
    m_haveLastFrame = false;
    m_eventDispatcher.DetachFromThread();
    pool.DetachFromThread();
    Detail::DetachEngineLuaFromThread();
    m_threadChecker.Detach();
}

} // namespace Engine
