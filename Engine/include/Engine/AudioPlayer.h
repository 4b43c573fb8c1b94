#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Nodrik/ThreadChecker.h"

namespace Engine {

// The simple audio player: one background music and any number of sound
// effects, each effect play answered by an id.
//
//   AudioPlayer& audio = AudioPlayer::GetInstance();
//   audio.PlayBackgroundMusic("res/Sound/mp3/theme.mp3", true);
//   unsigned id = audio.PlayEffect("res/Sound/mp3/click.mp3", false, 1.0f, 0.0f, 1.0f);
//   audio.StopEffect(id);
//
// Headless: nothing is heard. The player keeps the state a device's player
// reports (what music is loaded and playing, each effect's state, the two
// volumes) and records every call as one line in GetCalls(), so callers'
// rules can be checked. Files are found through the search paths; a file
// that does not exist plays nothing (music stays silent, PlayEffect answers
// 0), as on a device. Volumes are kept within 0.0 to 1.0. Main thread only.
class AudioPlayer {
public:
    enum class EffectState { Playing, Paused };

    static AudioPlayer& GetInstance();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void PreloadBackgroundMusic(const std::string& path);
    void PlayBackgroundMusic(const std::string& path, bool loop);
    void StopBackgroundMusic(bool releaseData);
    void PauseBackgroundMusic();
    void ResumeBackgroundMusic();
    void RewindBackgroundMusic();
    // Whether music is loaded and would play.
    bool WillPlayBackgroundMusic() const;
    bool IsBackgroundMusicPlaying() const;
    float GetBackgroundMusicVolume() const { return m_musicVolume; }
    void SetBackgroundMusicVolume(float volume);

    float GetEffectsVolume() const { return m_effectsVolume; }
    void SetEffectsVolume(float volume);
    // 0 when nothing was played.
    unsigned PlayEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void PauseEffect(unsigned id);
    void PauseAllEffects();
    void ResumeEffect(unsigned id);
    void ResumeAllEffects();
    void StopEffect(unsigned id);
    void StopAllEffects();
    void PreloadEffect(const std::string& path);
    // Stops the effects playing the file and frees it.
    void UnloadEffect(const std::string& path);

    // Releases the music and every effect; volumes go back to 1.0.
    void End();

    // What a device's player would report, for tests and diagnostics.
    const std::vector<std::string>& GetCalls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    const std::string& GetMusicPath() const { return m_musicPath; }
    bool IsMusicPaused() const { return m_musicPaused; }
    bool IsEffectLoaded(const std::string& path) const;
    // Playing or paused effects; a stopped or unloaded effect is gone.
    std::map<unsigned, EffectState> GetEffectStates() const;
    const std::string& GetEffectPath(unsigned id) const;

    // Back to a fresh process's player (tests).
    void Reset();

private:
    Nodrik::ThreadChecker m_threadChecker;
    struct Effect {
        std::string path;
        bool loop;
        EffectState state;
    };

    AudioPlayer() = default;
    ~AudioPlayer() = default;

    void Record(const std::string& line) { m_calls.push_back(line); }
    // The full path of an existing file, or the empty text.
    static std::string Resolve(const std::string& path);

    std::string m_musicPath;
    bool m_musicLoaded = false;
    bool m_musicPlaying = false;
    bool m_musicPaused = false;
    bool m_musicLoop = false;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    unsigned m_nextEffectId = 1;
    std::map<unsigned, Effect> m_effects;
    std::set<std::string> m_loadedEffects;
    std::vector<std::string> m_calls;
};

} // namespace Engine
