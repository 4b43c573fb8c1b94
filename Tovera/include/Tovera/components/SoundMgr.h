#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Nodrik/ThreadChecker.h"
#include "Tovera/core/IComp.h"
#include "Tovera/core/ILuaBridge.h"
#include "Tovera/core/IPlatFormNotify.h"

namespace Tovera {

// Component 8: background music and sound effects through the engine's
// audio player.
//
//   auto sound = FindComp<SoundMgr>(COMP_ID_SOUND);
//   sound->PlayBackgroundMusic("res", "theme", true);   // res/Sound/mp3/theme.mp3
//   unsigned id = sound->PlayEffect("res", "click", false);
//
// Names become files by the platform's sound type (ConvertNameForOS). The
// effects used during a scene are unloaded when the next scene change
// begins; the music plays on. Muting sets both volumes to 0 (no effect
// starts then), unmuting to 1. While the app is in the background all sound
// is paused. Nothing is saved between runs. Main thread only.
class SoundMgr : public IComp, public ILuaBridge, public IPlatFormNotify {
public:
    SoundMgr() = default;
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    bool IsReadyToStart() override;
    void OnStart() override;
    void OnEntry() override {}
    // A stopped manager may be started again on another thread.
    void OnStop() override;
    void OnChangeSceneStart(int fromSceneId, int toSceneId) override;
    void RegisterLua() override;

    void OnBackClick() override {}
    void OnAppDidEnterBackgroud() override;
    void OnAppWillEnterForeground() override;

    std::string ConvertNameForOS(const std::string& folder, const std::string& name) const;
    // The sound file of a name on the named platform.
    static std::string SoundFileName(const std::string& osName, const std::string& folder, const std::string& name);

    void PreloadBackgroundMusic(const std::string& folder, const std::string& name);
    void PlayBackgroundMusic(const std::string& folder, const std::string& name, bool loop);
    void StopBackgroundMusic(bool release);
    void PauseBackgroundMusic();
    void ResumeBackgroundMusic();
    void RewindBackgroundMusic();
    bool WillPlayBackgroundMusic();
    bool IsBackgroundMusicPlaying();
    float GetBackgroundMusicVolume();
    void SetBackgroundMusicVolume(float volume);
    float GetEffectsVolume();
    void SetEffectsVolume(float volume);

    // 0 when nothing was played (also while the effects volume is 0).
    unsigned PlayEffect(const std::string& folder, const std::string& name, bool loop);
    void PauseEffect(unsigned id);
    void PauseAllEffects();
    void ResumeEffect(unsigned id);
    void ResumeAllEffects();
    void StopEffect(unsigned id);
    void StopAllEffects();
    void PreloadEffect(const std::string& folder, const std::string& name);
    void UnloadEffect(const std::string& folder, const std::string& name);

    void SetMuteEnable(bool mute);
    bool IsMuteEnable() const { return m_mute; }

    const std::string& GetOSName() const { return m_osName; }
    // Full effect file names in the order of first use.
    const std::vector<std::string>& GetLoadedEffects() const { return m_loadedEffects; }

    // Tovera.GetSoundMgr(): component 8, or nil.
    static std::shared_ptr<SoundMgr> GetSoundMgr();

private:
    void RememberEffect(const std::string& path);

    Nodrik::ThreadChecker m_threadChecker;
    std::string m_osName = "UNKNOW";
    std::vector<std::string> m_loadedEffects;
    bool m_mute = false;
};

} // namespace Tovera
