#include <gtest/gtest.h>

#include <cmath>

#include "Engine/AudioPlayer.h"
#include "Engine/FileUtils.h"
#include "TestSupport/TempFolder.h"

using Engine::AudioPlayer;

namespace {

class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayerTest()
    {
        folder.Write("Sound/theme.mp3", "music");
        folder.Write("Sound/click.mp3", "click");
        folder.Write("Sound/bell.mp3", "bell");
        Engine::FileUtils::GetInstance().SetResourceRoot(folder.Path());
        audio.Reset();
    }
    ~AudioPlayerTest() override
    {
        audio.Reset();
        Engine::FileUtils::GetInstance().Reset();
    }

    TestSupport::TempFolder folder;
    AudioPlayer& audio = AudioPlayer::GetInstance();
};

TEST_F(AudioPlayerTest, MusicReportsWhatADevicePlayerWould)
{
    EXPECT_FALSE(audio.WillPlayBackgroundMusic());
    audio.PlayBackgroundMusic("Sound/missing.mp3", true);
    EXPECT_FALSE(audio.IsBackgroundMusicPlaying());

    audio.PlayBackgroundMusic("Sound/theme.mp3", true);
    EXPECT_TRUE(audio.IsBackgroundMusicPlaying());
    audio.PauseBackgroundMusic();
    EXPECT_FALSE(audio.IsBackgroundMusicPlaying());
    EXPECT_TRUE(audio.WillPlayBackgroundMusic());
    audio.ResumeBackgroundMusic();
    EXPECT_TRUE(audio.IsBackgroundMusicPlaying());
    audio.StopBackgroundMusic(false);
    audio.ResumeBackgroundMusic(); // a stopped music is not resumed
    EXPECT_FALSE(audio.IsBackgroundMusicPlaying());
    EXPECT_TRUE(audio.WillPlayBackgroundMusic());
    audio.RewindBackgroundMusic();
    EXPECT_TRUE(audio.IsBackgroundMusicPlaying());
    audio.StopBackgroundMusic(true);
    EXPECT_FALSE(audio.WillPlayBackgroundMusic());
    EXPECT_EQ(audio.GetCalls().front(), "PlayBackgroundMusic Sound/missing.mp3 loop");
    EXPECT_EQ(audio.GetCalls().back(), "StopBackgroundMusic release");
}

TEST_F(AudioPlayerTest, EffectsHaveIdsAndStates)
{
    EXPECT_EQ(audio.PlayEffect("Sound/missing.mp3", false, 1.0f, 0.0f, 1.0f), 0u);
    const unsigned click = audio.PlayEffect("Sound/click.mp3", false, 1.0f, 0.0f, 1.0f);
    const unsigned bell = audio.PlayEffect("Sound/bell.mp3", true, 1.0f, 0.0f, 1.0f);
    ASSERT_NE(click, 0u);
    ASSERT_NE(bell, 0u);
    EXPECT_NE(click, bell);
    EXPECT_EQ(audio.GetCalls().back(), "PlayEffect Sound/bell.mp3 loop pitch 1 pan 0 gain 1");
    typedef std::map<unsigned, AudioPlayer::EffectState> States;
    audio.PauseEffect(click);
    EXPECT_EQ(audio.GetEffectStates(),
              (States{{click, AudioPlayer::EffectState::Paused}, {bell, AudioPlayer::EffectState::Playing}}));
    audio.PauseAllEffects();
    audio.ResumeEffect(bell);
    EXPECT_EQ(audio.GetEffectStates(),
              (States{{click, AudioPlayer::EffectState::Paused}, {bell, AudioPlayer::EffectState::Playing}}));
    audio.ResumeAllEffects();
    audio.StopEffect(click);
    EXPECT_EQ(audio.GetEffectStates(), (States{{bell, AudioPlayer::EffectState::Playing}}));
    // Unloading a file stops what plays it and frees it.
    EXPECT_TRUE(audio.IsEffectLoaded("Sound/bell.mp3"));
    audio.UnloadEffect("Sound/bell.mp3");
    EXPECT_TRUE(audio.GetEffectStates().empty());
    EXPECT_FALSE(audio.IsEffectLoaded("Sound/bell.mp3"));
    audio.PreloadEffect("Sound/click.mp3");
    audio.PreloadEffect("Sound/missing.mp3");
    EXPECT_TRUE(audio.IsEffectLoaded("Sound/click.mp3"));
    EXPECT_FALSE(audio.IsEffectLoaded("Sound/missing.mp3"));
}

TEST_F(AudioPlayerTest, VolumesStayWithinTheirRangeAndEndResetsThem)
{
    struct Case {
        float given;
        float kept;
    } cases[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        audio.SetBackgroundMusicVolume(c.given);
        audio.SetEffectsVolume(c.given);
        EXPECT_EQ(audio.GetBackgroundMusicVolume(), c.kept) << c.given;
        EXPECT_EQ(audio.GetEffectsVolume(), c.kept) << c.given;
    }
    audio.PlayBackgroundMusic("Sound/theme.mp3", false);
    audio.PlayEffect("Sound/click.mp3", false, 1.0f, 0.0f, 1.0f);
    audio.End();
    EXPECT_FALSE(audio.WillPlayBackgroundMusic());
    EXPECT_TRUE(audio.GetEffectStates().empty());
    EXPECT_EQ(audio.GetEffectsVolume(), 1.0f);
}

} // namespace
