#include "Tovera/components/SoundMgr.h"

#include <algorithm>

#include "Engine/AudioPlayer.h"
#include "LuaBind/LuaBind.h"
#include "Tovera/components/DeviceUtility.h"
#include "Tovera/core/Baal.h"
#include "Tovera/core/CompIds.h"
#include "Tovera/core/CompMgr.h"
#include "Tovera/core/FindComp.h"
#include "Tovera/core/LuaState.h"

namespace Tovera {

namespace {

Engine::AudioPlayer& Audio()
{
    return Engine::AudioPlayer::GetInstance();
}

} // namespace

bool SoundMgr::IsReadyToStart()
{
    Baal* root = Baal::GetInstance();
    std::shared_ptr<CompMgr> compMgr = root ? root->GetCompMgr() : nullptr;
    if (!compMgr) {
        return false;
    }
    // Waiting for a device component that this build does not hold would
    // keep the sound off for good; the platform's name needs no instance.
    return compMgr->IsStartUp(COMP_ID_DEVICE_UTILITY) || !compMgr->IsContain(COMP_ID_DEVICE_UTILITY);
}

void SoundMgr::OnStart()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_osName = DeviceUtility::GetOS();
}

void SoundMgr::OnStop()
{
    Audio().End();
    m_loadedEffects.clear();
    m_threadChecker.Detach();
}

void SoundMgr::OnChangeSceneStart(int fromSceneId, int toSceneId)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    (void)fromSceneId;
    (void)toSceneId;
    std::vector<std::string> effects;
    effects.swap(m_loadedEffects);
    for (const std::string& path : effects) {
        Audio().UnloadEffect(path);
    }
}

void SoundMgr::OnAppDidEnterBackgroud()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PauseAllEffects();
    Audio().PauseBackgroundMusic();
}

void SoundMgr::OnAppWillEnterForeground()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().ResumeAllEffects();
    Audio().ResumeBackgroundMusic();
}

std::string SoundMgr::ConvertNameForOS(const std::string& folder, const std::string& name) const
{
    return SoundFileName(m_osName, folder, name);
}

std::string SoundMgr::SoundFileName(const std::string& osName, const std::string& folder, const std::string& name)
{
    if (osName == "Windows") {
        return folder + "/Sound/wma/" + name + ".wma";
    }
    return folder + "/Sound/mp3/" + name + ".mp3";
}

void SoundMgr::PreloadBackgroundMusic(const std::string& folder, const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PreloadBackgroundMusic(ConvertNameForOS(folder, name));
}

void SoundMgr::PlayBackgroundMusic(const std::string& folder, const std::string& name, bool loop)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PlayBackgroundMusic(ConvertNameForOS(folder, name), loop);
}

void SoundMgr::StopBackgroundMusic(bool release)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().StopBackgroundMusic(release);
}

void SoundMgr::PauseBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PauseBackgroundMusic();
}

void SoundMgr::ResumeBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().ResumeBackgroundMusic();
}

void SoundMgr::RewindBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().RewindBackgroundMusic();
}

bool SoundMgr::WillPlayBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Audio().WillPlayBackgroundMusic();
}

bool SoundMgr::IsBackgroundMusicPlaying()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Audio().IsBackgroundMusicPlaying();
}

float SoundMgr::GetBackgroundMusicVolume()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Audio().GetBackgroundMusicVolume();
}

void SoundMgr::SetBackgroundMusicVolume(float volume)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().SetBackgroundMusicVolume(volume);
}

float SoundMgr::GetEffectsVolume()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    return Audio().GetEffectsVolume();
}

void SoundMgr::SetEffectsVolume(float volume)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().SetEffectsVolume(volume);
}

void SoundMgr::RememberEffect(const std::string& path)
{
    if (std::find(m_loadedEffects.begin(), m_loadedEffects.end(), path) == m_loadedEffects.end()) {
        m_loadedEffects.push_back(path);
    }
}

unsigned SoundMgr::PlayEffect(const std::string& folder, const std::string& name, bool loop)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (Audio().GetEffectsVolume() == 0.0f) {
        return 0;
    }
    const std::string path = ConvertNameForOS(folder, name);
    RememberEffect(path);
    return Audio().PlayEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

void SoundMgr::PauseEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PauseEffect(id);
}

void SoundMgr::PauseAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().PauseAllEffects();
}

void SoundMgr::ResumeEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().ResumeEffect(id);
}

void SoundMgr::ResumeAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().ResumeAllEffects();
}

void SoundMgr::StopEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().StopEffect(id);
}

void SoundMgr::StopAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Audio().StopAllEffects();
}

void SoundMgr::PreloadEffect(const std::string& folder, const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const std::string path = ConvertNameForOS(folder, name);
    Audio().PreloadEffect(path);
    RememberEffect(path);
}

void SoundMgr::UnloadEffect(const std::string& folder, const std::string& name)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    const std::string path = ConvertNameForOS(folder, name);
    Audio().UnloadEffect(path);
    m_loadedEffects.erase(std::remove(m_loadedEffects.begin(), m_loadedEffects.end(), path), m_loadedEffects.end());
}

void SoundMgr::SetMuteEnable(bool mute)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    if (mute == m_mute) {
        return;
    }
    m_mute = mute;
    const float volume = mute ? 0.0f : 1.0f;
    Audio().SetBackgroundMusicVolume(volume);
    Audio().SetEffectsVolume(volume);
}

std::shared_ptr<SoundMgr> SoundMgr::GetSoundMgr()
{
    return FindComp<SoundMgr>(COMP_ID_SOUND);
}

void SoundMgr::RegisterLua()
{
    lua_State* L = LuaEngineState();
    if (!L) {
        return;
    }
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Tovera")
        .AddFunction("GetSoundMgr", &SoundMgr::GetSoundMgr)
        .BeginClass<SoundMgr>("SoundMgr")
        .AddConstructor<>()
        .AddFunction("PreloadBackgroundMusic", &SoundMgr::PreloadBackgroundMusic)
        .AddFunction("PlayBackgroundMusic", &SoundMgr::PlayBackgroundMusic)
        .AddFunction("StopBackgroundMusic", &SoundMgr::StopBackgroundMusic)
        .AddFunction("PauseBackgroundMusic", &SoundMgr::PauseBackgroundMusic)
        .AddFunction("ResumeBackgroundMusic", &SoundMgr::ResumeBackgroundMusic)
        .AddFunction("RewindBackgroundMusic", &SoundMgr::RewindBackgroundMusic)
        .AddFunction("WillPlayBackgroundMusic", &SoundMgr::WillPlayBackgroundMusic)
        .AddFunction("IsBackgroundMusicPlaying", &SoundMgr::IsBackgroundMusicPlaying)
        .AddFunction("GetBackgroundMusicVolume", &SoundMgr::GetBackgroundMusicVolume)
        .AddFunction("SetBackgroundMusicVolume", &SoundMgr::SetBackgroundMusicVolume)
        .AddFunction("GetEffectsVolume", &SoundMgr::GetEffectsVolume)
        .AddFunction("SetEffectsVolume", &SoundMgr::SetEffectsVolume)
        .AddFunction("PlayEffect", &SoundMgr::PlayEffect)
        .AddFunction("PauseEffect", &SoundMgr::PauseEffect)
        .AddFunction("PauseAllEffects", &SoundMgr::PauseAllEffects)
        .AddFunction("ResumeEffect", &SoundMgr::ResumeEffect)
        .AddFunction("ResumeAllEffects", &SoundMgr::ResumeAllEffects)
        .AddFunction("StopEffect", &SoundMgr::StopEffect)
        .AddFunction("StopAllEffects", &SoundMgr::StopAllEffects)
        .AddFunction("PreloadEffect", &SoundMgr::PreloadEffect)
        .AddFunction("UnloadEffect", &SoundMgr::UnloadEffect)
        .AddFunction("SetMuteEnable", &SoundMgr::SetMuteEnable)
        .AddFunction("IsMuteEnable", &SoundMgr::IsMuteEnable)
        .EndClass()
        .EndNamespace();
}

} // namespace Tovera
