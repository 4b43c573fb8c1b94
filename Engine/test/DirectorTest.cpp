#include "Engine/Director.h"
#include "Engine/EngineCaches.h"
#include "Engine/FileUtils.h"
#include "Engine/ReleasePool.h"
#include "Engine/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

// A scene that writes its enter and exit into a shared log.
class LoggingScene : public Scene {
public:
    static LoggingScene* Create(std::vector<std::string>* log, const std::string& name)
    {
        auto* scene = new LoggingScene(log, name);
        scene->Autorelease();
        return scene;
    }
    void OnEnter() override
    {
        Scene::OnEnter();
        m_log->push_back(m_name + " enter");
    }
    void OnExit() override
    {
        Scene::OnExit();
        m_log->push_back(m_name + " exit");
    }

private:
    LoggingScene(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~LoggingScene() override { m_log->push_back(m_name + " gone"); }

    std::vector<std::string>* m_log;
    std::string m_name;
};

class Target : public Ref {
public:
    Target() = default;
};

struct DirectorTest : ::testing::Test {
    Director& director = Director::GetInstance();
    Ref* target = new Target();
    std::vector<std::string> log;

    DirectorTest() { director.Reset(); }
    ~DirectorTest() override
    {
        director.Reset();
        target->Release();
    }
};

TEST_F(DirectorTest, FirstSceneEntersAtTheNextFrameNotInsideTheCall)
{
    director.RunWithScene(LoggingScene::Create(&log, "A"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nullptr, director.GetRunningScene());

    director.StepFrame(1.0f / 60);

    EXPECT_EQ((std::vector<std::string>{"A enter"}), log);
    ASSERT_NE(nullptr, director.GetRunningScene());
    EXPECT_TRUE(director.GetRunningScene()->IsRunning());
}

TEST_F(DirectorTest, SceneSetInsideACallbackEntersAfterThatCallbackReturns)
{
    director.GetScheduler().Schedule(
        [&](float) {
            if (director.GetRunningScene() || log.size() > 1) return;
            log.push_back("callback start");
            director.RunWithScene(LoggingScene::Create(&log, "A"));
            log.push_back("callback end");
        },
        target, 0.0f, false, "change");

    director.StepFrame(1.0f / 60);

    EXPECT_EQ((std::vector<std::string>{"callback start", "callback end", "A enter"}), log);
}

TEST_F(DirectorTest, ReplacingTheSceneExitsAndReleasesTheOldOneBeforeTheNewEnters)
{
    director.RunWithScene(LoggingScene::Create(&log, "A"));
    director.StepFrame(0.0f);
    log.clear();

    director.ReplaceScene(LoggingScene::Create(&log, "B"));
    EXPECT_TRUE(log.empty());
    director.StepFrame(0.0f);

    EXPECT_EQ((std::vector<std::string>{"A exit", "A gone", "B enter"}), log);
}

TEST_F(DirectorTest, OnlyTheLastSceneSetBeforeAFrameEnters)
{
    director.RunWithScene(LoggingScene::Create(&log, "A"));
    director.ReplaceScene(LoggingScene::Create(&log, "B"));
    director.StepFrame(0.0f);
    // A never entered; the pool lets it go at the end of the frame.
    EXPECT_EQ((std::vector<std::string>{"B enter", "A gone"}), log);
}

TEST_F(DirectorTest, StoppedLoopRunsNoFramesUntilStartedAgain)
{
    int ticks = 0;
    director.GetScheduler().Schedule([&](float) { ++ticks; }, target, 0.0f, false, "tick");
    director.StepFrame(0.1f);
    ASSERT_EQ(1, ticks);

    director.StopAnimation();
    EXPECT_FALSE(director.IsAnimating());
    director.RunWithScene(LoggingScene::Create(&log, "A"));
    Target* pooled = new Target();
    pooled->Retain();
    pooled->Autorelease();
    for (int i = 0; i < 3; ++i) {
        director.StepFrame(0.1f);
        director.MainLoop();
    }
    EXPECT_EQ(1, ticks);
    EXPECT_EQ(1u, director.GetFrameCount());
    EXPECT_TRUE(log.empty()) << "no scene switch while stopped";
    EXPECT_TRUE(ReleasePool::GetInstance().Contains(pooled)) << "no frame end while stopped";

    director.StartAnimation();
    director.StepFrame(0.1f);
    EXPECT_EQ(2, ticks);
    EXPECT_EQ((std::vector<std::string>{"A enter"}), log);
    EXPECT_FALSE(ReleasePool::GetInstance().Contains(pooled));
    EXPECT_EQ(1u, pooled->GetReferenceCount());
    pooled->Release();
}

TEST_F(DirectorTest, FrameEndClearsTheReleasePool)
{
    Target* object = new Target();
    object->Retain();
    object->Autorelease();
    ASSERT_EQ(2u, object->GetReferenceCount());
    director.StepFrame(0.0f);
    EXPECT_EQ(1u, object->GetReferenceCount());
    object->Release();
}

TEST_F(DirectorTest, MainThreadFunctionsRunAtTheStartOfAFrame)
{
    director.GetScheduler().Schedule([&](float) { log.push_back("callback"); }, target, 0.0f, false, "cb");
    director.GetScheduler().PerformFunctionInMainThread([&] { log.push_back("function"); });
    director.StepFrame(0.0f);
    EXPECT_EQ((std::vector<std::string>{"function", "callback"}), log);
}

TEST_F(DirectorTest, AnimationIntervalKeepsPositiveValuesOnly)
{
    EXPECT_DOUBLE_EQ(1.0 / 60, director.GetAnimationInterval());
    director.SetAnimationInterval(1.0 / 30);
    EXPECT_DOUBLE_EQ(1.0 / 30, director.GetAnimationInterval());
    director.SetAnimationInterval(0);
    director.SetAnimationInterval(-1);
    EXPECT_DOUBLE_EQ(1.0 / 30, director.GetAnimationInterval());
}

TEST_F(DirectorTest, ResetExitsTheRunningSceneAndDropsCallbacks)
{
    director.RunWithScene(LoggingScene::Create(&log, "A"));
    director.StepFrame(0.0f);
    director.GetScheduler().Schedule([](float) {}, target, 0.0f, false, "cb");
    director.End();

    director.Reset();

    EXPECT_EQ((std::vector<std::string>{"A enter", "A exit", "A gone"}), log);
    EXPECT_EQ(nullptr, director.GetRunningScene());
    EXPECT_EQ(0u, director.GetScheduler().GetCallbackCount());
    EXPECT_FALSE(director.IsEnding());
    EXPECT_EQ(1u, target->GetReferenceCount());
}

TEST(EngineCaches, EachReleaseIsCountedOnItsOwn)
{
    using Kind = EngineCaches::Kind;
    EngineCaches::ResetPurgeCounts();
    struct Row {
        void (*release)();
        Kind kind;
    };
    const Row rows[] = {
        {&EngineCaches::DestroySkeletonDataManager, Kind::SkeletonData},
        {&EngineCaches::DestroySceneFileLoader, Kind::SceneFileLoader},
        {&EngineCaches::PurgeBitmapFonts, Kind::BitmapFonts},
        {&EngineCaches::PurgeFontAtlases, Kind::FontAtlases},
        {&EngineCaches::RemoveUnusedSpriteFrames, Kind::SpriteFrames},
        {&EngineCaches::RemoveUnusedTextures, Kind::Textures},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        for (std::size_t k = 0; k <= i; ++k) rows[i].release();
    }
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(i + 1, EngineCaches::GetPurgeCount(rows[i].kind)) << "row " << i;
    EngineCaches::ResetPurgeCounts();
    EXPECT_EQ(0u, EngineCaches::GetPurgeCount(Kind::Textures));
}

TEST(EngineCaches, DirectorPurgeReleasesEveryCacheAndTheFileLookUps)
{
    using Kind = EngineCaches::Kind;
    EngineCaches::ResetPurgeCounts();
    unsigned filePurges = FileUtils::GetInstance().GetPurgeCount();

    Director::GetInstance().PurgeCachedData();

    for (Kind kind : {Kind::SkeletonData, Kind::SceneFileLoader, Kind::BitmapFonts, Kind::FontAtlases,
                      Kind::SpriteFrames, Kind::Textures})
        EXPECT_EQ(1u, EngineCaches::GetPurgeCount(kind)) << static_cast<int>(kind);
    EXPECT_EQ(filePurges + 1, FileUtils::GetInstance().GetPurgeCount());
    EngineCaches::ResetPurgeCounts();
}

} // namespace
