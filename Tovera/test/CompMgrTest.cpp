#include "support/RecordingComp.h"

#include "Tovera/core/CompMgr.h"
#include "Tovera/core/Processor.h"

#include "Engine/Ref.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace TestSupport;
using Tovera::CompMgr;
using Tovera::Processor;

namespace {

typedef std::vector<std::string> Lines;

// A component manager on a dispatcher, driven one frame at a time.
class CompMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        factory = std::make_shared<RecordingFactory>();
        compMgr = std::make_shared<CompMgr>();
        processor = Engine::MakeShared<Processor>();
        compMgr->SetCompFactory(factory);
        compMgr->SetProcessor(processor);
        processor->AddProcessor(100, compMgr);
    }

    template <class T = RecordingComp>
    void Kind(int id, int category, std::vector<int> waitsFor = {}, std::function<bool()> extra = {})
    {
        auto log = this->log;
        CompMgr* mgr = compMgr.get();
        factory->kinds[id] = RecordingFactory::Kind{category, [=](int made) {
                                                        auto comp = std::make_shared<T>(made, log);
                                                        comp->readyToStart = [=] {
                                                            for (int wait : waitsFor) {
                                                                if (!mgr->IsStartUp(wait)) {
                                                                    return false;
                                                                }
                                                            }
                                                            return extra ? extra() : true;
                                                        };
                                                        return std::static_pointer_cast<RecordingComp>(comp);
                                                    }};
    }

    void Frame() { processor->OnTick(1.0f / 60); }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingFactory> factory;
    std::shared_ptr<CompMgr> compMgr;
    std::shared_ptr<Processor> processor;
};

TEST_F(CompMgrTest, StartUpListStartsInDependencyOrderFrameByFrame)
{
    bool settingsLoaded = false;
    Kind<ProcessComp>(1, 1);
    Kind(2, 1, {4, 3, 6});
    Kind<ProcessComp>(3, 1, {1});
    Kind(4, 1, {3, 6}, [&] { return settingsLoaded; });
    Kind<ProcessComp>(5, 2, {6, 4, 3, 1});
    Kind(6, 1);
    Kind(7, 1, {6});
    Kind(8, 1, {2});
    Kind(9, 2);
    Kind<ProcessComp>(10, 2, {4, 2, 3, 6, 17});
    Kind(12, 2);
    Kind(17, 1, {6});
    Kind(18, 1);
    for (int id : {1, 3, 6, 4, 7, 2, 8, 9, 5, 10, 17, 18, 12}) {
        compMgr->AddComp(id);
    }

    Frame();
    EXPECT_EQ(log->With("start"),
              (Lines{"start 1", "start 3", "start 6", "start 7", "start 9", "start 12", "start 17", "start 18"}));
    EXPECT_FALSE(compMgr->IsAllStarted());

    settingsLoaded = true;
    log->Clear();
    Frame();
    // Processes added during a frame run from the next one: 1 and 3 now.
    EXPECT_EQ(log->With("process"), (Lines{"process 1", "process 3"}));
    EXPECT_EQ(log->With("start"), (Lines{"start 4", "start 5"}));
    EXPECT_FALSE(compMgr->IsAllStarted());

    log->Clear();
    Frame();
    EXPECT_EQ(log->With("start"), (Lines{"start 2", "start 8", "start 10"}));
    EXPECT_TRUE(compMgr->IsAllStarted());

    log->Clear();
    Frame();
    EXPECT_EQ(log->With("process"), (Lines{"process 1", "process 3", "process 5", "process 10"}));
    // on-enter is still false: nobody enters.
    EXPECT_TRUE(log->With("enter").empty());
    EXPECT_FALSE(compMgr->IsAllEntered());
}

TEST_F(CompMgrTest, OnePhasePerFrameStopBeforeStartBeforeEnter)
{
    Kind(11, 2);
    Kind(12, 2);
    Kind(13, 3);
    compMgr->SetIsOnEnter(true);
    compMgr->AddComp(11);
    compMgr->AddComp(12);
    Frame();
    Frame();
    EXPECT_EQ(log->lines, (Lines{"start 11", "lua 11", "start 12", "lua 12", "enter 11", "enter 12"}));

    log->Clear();
    compMgr->RemoveComp(11);
    compMgr->AddComp(13);
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 11"}));
    EXPECT_FALSE(compMgr->IsContain(11));
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 11", "start 13", "lua 13"}));
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 11", "start 13", "lua 13", "enter 13"}));
    EXPECT_TRUE(compMgr->IsAllEntered());
}

TEST_F(CompMgrTest, RemovalsThatAreIgnored)
{
    Kind(3, 1);
    Kind(11, 2);
    compMgr->AddComp(3);
    compMgr->AddComp(11);
    Frame();
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"system component", 3}, {"never added", 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compMgr->RemoveComp(c.id);
        EXPECT_TRUE(compMgr->IsAllStopped());
        Frame();
    }
    EXPECT_TRUE(compMgr->IsContain(3));
    EXPECT_TRUE(compMgr->IsStartUp(3));
    EXPECT_TRUE(log->With("stop").empty());
}

TEST_F(CompMgrTest, UnknownIdsAreIgnoredAndHoldNothingUp)
{
    Kind(9, 2);
    compMgr->AddComp(77);
    compMgr->AddComp(9);
    EXPECT_FALSE(compMgr->IsContain(77));
    EXPECT_EQ(compMgr->GetComp(77), nullptr);
    Frame();
    EXPECT_TRUE(compMgr->IsAllStarted());
}

TEST_F(CompMgrTest, LuaClassIsRegisteredOncePerRunAcrossRestarts)
{
    Kind(11, 2);
    compMgr->SetIsOnEnter(true);
    for (int round = 0; round < 2; ++round) {
        compMgr->AddComp(11);
        Frame();
        Frame();
        compMgr->RemoveComp(11);
        Frame();
    }
    EXPECT_EQ(log->lines, (Lines{"start 11", "lua 11", "enter 11", "stop 11", "start 11", "enter 11", "stop 11"}));
}

TEST_F(CompMgrTest, NotificationsReachOnlyEnteredComponentsWithTheInterface)
{
    Kind<NotifyComp>(8, 1);
    Kind<ObserverComp>(11, 2);
    Kind(12, 2);
    for (int id : {8, 11, 12}) {
        compMgr->AddComp(id);
    }
    Frame();
    log->Clear();
    compMgr->NotifyOnBackClick();
    compMgr->NotifyOnBaseConnected();
    EXPECT_TRUE(log->lines.empty()) << "started but not entered";

    compMgr->SetIsOnEnter(true);
    Frame();
    log->Clear();
    compMgr->NotifyOnBackClick();
    compMgr->NotifyOnAppEnterBackground();
    compMgr->NotifyOnAppEnterForeground();
    compMgr->NotifyOnBaseConnected();
    compMgr->NotifyOnBaseDisconnected(5);
    EXPECT_EQ(log->lines, (Lines{"back 8", "background 8", "foreground 8", "connected 11", "disconnected 11 5"}));
}

TEST_F(CompMgrTest, LateObserverHearsOfSessionAlreadyUp)
{
    Kind<SessionComp>(5, 2);
    Kind<ObserverComp>(11, 2, {5});
    compMgr->AddComp(5);
    Frame();
    std::static_pointer_cast<SessionComp>(factory->made[5])->connected = true;
    compMgr->AddComp(11);
    Frame();
    EXPECT_EQ(log->With("connected"), (Lines{"connected 11"}));
    // During its start, before its Lua class.
    EXPECT_EQ(log->lines.back(), "lua 11");
}

TEST_F(CompMgrTest, SceneNoticesByIdAndToAllEntered)
{
    Kind(11, 2);
    Kind(13, 3);
    Kind(16, 2);
    compMgr->SetIsOnEnter(true);
    compMgr->AddComp(11);
    compMgr->AddComp(13);
    Frame();
    Frame();
    compMgr->AddComp(16); // started, not entered
    Frame();
    log->Clear();
    compMgr->NotifySystemCompChangeSceneStart(1, 2);
    compMgr->NotifyOnChangeSceneStart(13, 1, 2);
    compMgr->NotifyOnChangeSceneStart(16, 1, 2);
    compMgr->NotifyOnChangeSceneStart(99, 1, 2);
    compMgr->NotifySystemCompChangeSceneComplete(2);
    compMgr->NotifyOnChangeSceneComplete(13, 2);
    EXPECT_EQ(log->lines, (Lines{"scene-start 11 1 2", "scene-start 13 1 2", "scene-start 13 1 2", "scene-start 16 1 2",
                                 "scene-complete 11 2", "scene-complete 13 2", "scene-complete 13 2"}));
}

TEST_F(CompMgrTest, PendingStopBlocksLaterPhasesUntilReady)
{
    bool ready = false;
    Kind(13, 3);
    Kind(14, 2);
    Kind(16, 2);
    compMgr->SetIsOnEnter(true);
    compMgr->AddComp(13);
    compMgr->AddComp(16);
    Frame();
    Frame();
    factory->made[13]->readyToStop = [&] { return ready; };
    compMgr->RemoveComp(13);
    compMgr->RemoveComp(16);
    compMgr->AddComp(14);
    log->Clear();
    Frame();
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 16"}));
    EXPECT_FALSE(compMgr->IsAllStopped());
    ready = true;
    Frame();
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 16", "stop 13", "start 14", "lua 14"}));
}

TEST_F(CompMgrTest, StopAskedWhileStillStartPendingStopsWithoutStart)
{
    bool ready = false;
    Kind(11, 2, {}, [&] { return ready; });
    compMgr->AddComp(11);
    Frame();
    compMgr->RemoveComp(11);
    Frame();
    ready = true;
    Frame();
    EXPECT_EQ(log->lines, (Lines{"stop 11"}));
    EXPECT_FALSE(compMgr->IsContain(11));
    EXPECT_TRUE(compMgr->IsAllStarted());
}

TEST_F(CompMgrTest, StoppedProcessIsNoLongerCalled)
{
    Kind<ProcessComp>(10, 2);
    compMgr->AddComp(10);
    Frame();
    Frame();
    compMgr->RemoveComp(10);
    log->Clear();
    Frame(); // process 10 still runs before the manager stops it
    Frame();
    EXPECT_EQ(log->lines, (Lines{"process 10", "stop 10"}));
}

TEST_F(CompMgrTest, SecondAddOfLiveIdLeavesItRunning)
{
    Kind(6, 1);
    Kind(11, 2);
    compMgr->SetIsOnEnter(true);
    compMgr->AddComp(6);
    compMgr->AddComp(11);
    Frame();
    Frame();
    auto first = compMgr->GetComp(11);
    compMgr->AddComp(6);
    compMgr->AddComp(11);
    for (int i = 0; i < 3; ++i) {
        Frame();
    }
    EXPECT_EQ(compMgr->GetComp(11), first);
    EXPECT_EQ(log->With("start"), (Lines{"start 6", "start 11"}));
    EXPECT_TRUE(log->With("stop").empty());
}

TEST_F(CompMgrTest, FailingStartLeavesIdPendingAndNextFrameRetries)
{
    int attempts = 0;
    Kind(11, 2, {}, [&] {
        if (++attempts == 1) {
            throw std::runtime_error("not yet");
        }
        return true;
    });
    compMgr->AddComp(11);
    EXPECT_THROW(compMgr->Process(0), std::runtime_error);
    EXPECT_FALSE(compMgr->IsAllStarted());
    EXPECT_FALSE(compMgr->IsStartUp(11));
    compMgr->Process(0);
    EXPECT_TRUE(compMgr->IsStartUp(11));
}

class FailingStopComp : public RecordingComp {
public:
    using RecordingComp::RecordingComp;
    void OnStop() override
    {
        Log("stop");
        throw std::runtime_error("stop failed");
    }
};

TEST_F(CompMgrTest, StopAllStopsEveryComponentHighestFirstThenReleases)
{
    Kind<ProcessComp>(1, 1);
    Kind<FailingStopComp>(6, 1);
    Kind(11, 2);
    for (int id : {1, 6, 11}) {
        compMgr->AddComp(id);
    }
    Frame();
    std::weak_ptr<RecordingComp> eleven = factory->made[11];
    factory->made.clear();
    log->Clear();
    compMgr->StopAll();
    EXPECT_EQ(log->lines, (Lines{"stop 11", "stop 6", "stop 1"}));
    EXPECT_TRUE(eleven.expired());
    EXPECT_FALSE(compMgr->IsContain(1));
    log->Clear();
    Frame();
    EXPECT_TRUE(log->lines.empty()) << "process of 1 removed from the dispatcher";
}

} // namespace

namespace {

TEST(CompFactoryTest, BuiltInTableAndTheGameHook)
{
    struct Case {
        int id;
        bool made;
        int category;
    } cases[] = {
        {1, true, 1},    // task queue
        {6, true, 1},    // file manager
        {5, true, 2},    // session
        {13, true, 3},   // game room
        {15, true, 2},   // prizes
        {16, true, 2},   // service channels
        {14, true, 2},   // store
        {200, false, 3}, // the game's own id, unknown to the base factory
        {42, false, 3},  // unknown: none, so the manager skips it
    };
    Tovera::CompFactory base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Tovera::CompCreateInfo info = base.GetCompById(c.id);
        EXPECT_EQ(info.comp != nullptr, c.made);
        EXPECT_EQ(info.category, c.category);
    }

    // A game factory answers first, also for built-in ids.
    auto log = std::make_shared<CallLog>();
    RecordingFactory game;
    game.kinds[6] = RecordingFactory::Kind{2, [log](int id) { return std::make_shared<RecordingComp>(id, log); }};
    Tovera::CompCreateInfo replaced = game.GetCompById(6);
    EXPECT_NE(std::dynamic_pointer_cast<RecordingComp>(replaced.comp), nullptr);
    EXPECT_EQ(replaced.category, 2);
    EXPECT_NE(game.GetCompById(1).comp, nullptr);
}

} // namespace
