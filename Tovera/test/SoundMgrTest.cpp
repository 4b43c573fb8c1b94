/*
 * Checks names, volumes, mute and the scene and app events that reach the sound component by
 * comparing the text lines the audio player records for its calls. The player is one shared
 * instance, so the fixture resets it before the framework starts and again after the framework has
 * been finalized. TakeCalls empties the list as it reads it, so a comparison covers just the calls
 * made since the previous look.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/AudioPlayer.h"
#include "Tovera/components/SoundMgr.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CoreStrategy.h"
#include "support/FrameworkRun.h"

using namespace TestSupport;
using Engine::AudioPlayer;
using Tovera::SoundMgr;

namespace {

typedef std::vector<std::string> Lines;

class SoundMgrTest : public ::testing::Test {
protected:
    SoundMgrTest() : run("local")
    {
        audio.Reset();
        run.Start();
        run.Frames(3);
        sound = SoundMgr::GetSoundMgr();
    }
    ~SoundMgrTest() override
    {
        // Stopping makes calls on the player itself, the last one being End. The reset has to come
        // after them, or they would be left in the shared record for the next test.
        run.Finalize();
        audio.Reset();
    }

    // The audio player's calls since the last look.
    Lines TakeCalls()
    {
        Lines calls = audio.GetCalls();
        audio.ClearCalls();
        return calls;
    }

    void ChangeScene(int scene)
    {
        // A failed ASSERT returns from this helper only: the frames are skipped, but the calling
        // test goes on.
        ASSERT_TRUE(run.Lua("Tovera.GetCore():ChangeScene(" + std::to_string(scene) + ", {})"));
        run.Frames(12);
    }

    AudioPlayer& audio = AudioPlayer::GetInstance();
    FrameworkRun run;
    std::shared_ptr<SoundMgr> sound;
};

TEST_F(SoundMgrTest, NamesBecomeFilesByPlatform)
{
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetOSName(), "Android");
    EXPECT_EQ(sound->ConvertNameForOS("res", "click"), "res/Sound/mp3/click.mp3");
    EXPECT_EQ(SoundMgr::SoundFileName("Windows", "res", "click"), "res/Sound/wma/click.wma");
    EXPECT_EQ(SoundMgr::SoundFileName("UNKNOW", "res", "click"), "res/Sound/mp3/click.mp3");
    // A SoundMgr made outside the framework has been given no system name. It reports UNKNOW,
    // which the line above shows to end up with the mp3 files, like Android.
    EXPECT_EQ(SoundMgr().GetOSName(), "UNKNOW");
}

TEST_F(SoundMgrTest, EffectsAreRecordedOnceAndUnloadedWhenTheNextSceneBegins)
{
    ChangeScene(1);
    EXPECT_NE(sound->PlayEffect("res", "click", false), 0u);
    EXPECT_NE(sound->PlayEffect("res", "click", true), 0u);
    sound->PreloadEffect("res", "bell");
    sound->PlayBackgroundMusic("res", "theme", true);
    // Three effect calls on two files leave two entries: click is recorded at its first play and
    // not again for the loop, and a preload counts as loaded. Music is not an effect and is not
    // listed.
    EXPECT_EQ(sound->GetLoadedEffects(), (Lines{"res/Sound/mp3/click.mp3", "res/Sound/mp3/bell.mp3"}));
    EXPECT_EQ(TakeCalls(),
              (Lines{"PlayEffect res/Sound/mp3/click.mp3 pitch 1 pan 0 gain 1",
                     "PlayEffect res/Sound/mp3/click.mp3 loop pitch 1 pan 0 gain 1",
                     "PreloadEffect res/Sound/mp3/bell.mp3", "PlayBackgroundMusic res/Sound/mp3/theme.mp3 loop"}));
    ChangeScene(2);
    // The files are unloaded in the order in which they were first recorded. TakeCalls emptied the
    // list before the scene change, so the unloads stand alone.
    EXPECT_EQ(TakeCalls(), (Lines{"UnloadEffect res/Sound/mp3/click.mp3", "UnloadEffect res/Sound/mp3/bell.mp3"}));
    EXPECT_TRUE(sound->GetLoadedEffects().empty());
    EXPECT_TRUE(audio.GetEffectStates().empty());
    EXPECT_TRUE(sound->IsBackgroundMusicPlaying()); // music plays on
}

TEST_F(SoundMgrTest, NoEffectStartsAtVolumeZeroOrWhileMuted)
{
    sound->SetEffectsVolume(0);
    // Id 0 means that nothing was started. The file is not recorded either, so the next scene has
    // nothing to unload for it.
    EXPECT_EQ(sound->PlayEffect("res", "click", false), 0u);
    EXPECT_TRUE(sound->GetLoadedEffects().empty());

    sound->SetEffectsVolume(0.4f);
    sound->SetBackgroundMusicVolume(0.3f);
    sound->SetMuteEnable(true);
    sound->SetMuteEnable(true);
    EXPECT_TRUE(sound->IsMuteEnable());
    EXPECT_EQ(sound->GetEffectsVolume(), 0.0f);
    EXPECT_EQ(sound->PlayEffect("res", "click", false), 0u);
    sound->SetMuteEnable(false);
    EXPECT_EQ(sound->GetBackgroundMusicVolume(), 1.0f); // not the volume before muting
    EXPECT_EQ(sound->GetEffectsVolume(), 1.0f);
    // The second mute changed nothing: two volume calls per real change.
    const Lines calls = TakeCalls();
    // The four are the direct calls with 0 and 0.4, one from muting and one from unmuting; a
    // second mute that reached the player would make five. Searching back from position 0 matches
    // the start of the line only.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("SetEffectsVolume", 0) == 0; }),
              4);
}

TEST_F(SoundMgrTest, BackgroundPausesEffectsBeforeMusicAndComingBackResumesThem)
{
    ChangeScene(1);
    const unsigned id = sound->PlayEffect("res", "click", true);
    sound->PlayBackgroundMusic("res", "theme", true);
    TakeCalls();
    std::shared_ptr<Tovera::CoreStrategy> core = Tovera::Baal::GetInstance()->GetCoreStrategy();
    core->NotifyOnAppEnterBackground();
    EXPECT_EQ(TakeCalls(), (Lines{"PauseAllEffects", "PauseBackgroundMusic"}));
    EXPECT_FALSE(sound->IsBackgroundMusicPlaying());
    // The looping effect keeps its id and its entry while paused, which is what lets it be resumed
    // later.
    EXPECT_EQ(audio.GetEffectStates().at(id), AudioPlayer::EffectState::Paused);
    core->NotifyOnAppEnterForeground();
    EXPECT_EQ(TakeCalls(), (Lines{"ResumeAllEffects", "ResumeBackgroundMusic"}));
    EXPECT_TRUE(sound->IsBackgroundMusicPlaying());
}

TEST_F(SoundMgrTest, LuaDrivesTheSamePlayer)
{
    ASSERT_TRUE(run.Lua(R"(
        local s = Tovera.GetSoundMgr()
        local id = s:PlayEffect("res", "click", false)
        TestLog("id " .. tostring(id > 0))
        s:PauseEffect(id)
        s:StopEffect(-1)
        s:SetMuteEnable(true)
        TestLog("muted " .. tostring(s:IsMuteEnable()) .. " " .. s:GetEffectsVolume())
        s:PlayBackgroundMusic("res", "missing", true)
        TestLog("music " .. tostring(s:IsBackgroundMusicPlaying()) .. " " .. tostring(s:WillPlayBackgroundMusic()))
    )")) << ::testing::PrintToString(run.TakeTrace());
    // The line "lua main" is in the log before this script runs, since the fixture does not clear
    // the log after starting.
    EXPECT_EQ(run.log->With("lua "), (Lines{"lua main", "lua id true", "lua muted true 0", "lua music false false"}));
    // -1 reaches the player as the unsigned number it wraps to, not as
    // whatever a cast of a negative float gives.
    EXPECT_NE(std::find(audio.GetCalls().begin(), audio.GetCalls().end(), "StopEffect 4294967295"),
              audio.GetCalls().end());
}

TEST_F(SoundMgrTest, StoppingEndsThePlayer)
{
    sound->PlayBackgroundMusic("res", "theme", true);
    // The fixture's destructor finalizes once more after this, so the test relies on Finalize
    // accepting a second call.
    run.Finalize();
    EXPECT_FALSE(audio.WillPlayBackgroundMusic());
    EXPECT_EQ(audio.GetCalls().back(), "End");
}

} // namespace
