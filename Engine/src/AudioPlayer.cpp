#include "Engine/AudioPlayer.h"

#include <algorithm>
#include <sstream>

#include "Engine/FileUtils.h"

namespace Engine {

namespace {

float Clamp(float volume)
{
    // NaN is no volume a device would keep: silence.
    if (!(volume >= 0.0f)) {
        return 0.0f;
    }
    return std::min(volume, 1.0f);
}

std::string Number(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

AudioPlayer& AudioPlayer::GetInstance()
{
    static AudioPlayer* instance = new AudioPlayer();
    return *instance;
}

std::string AudioPlayer::Resolve(const std::string& path)
{
    FileUtils& files = FileUtils::GetInstance();
    return files.IsFileExist(path) ? files.FullPathForFilename(path) : std::string();
}

void AudioPlayer::PreloadBackgroundMusic(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PreloadBackgroundMusic " + path);
    if (Resolve(path).empty()) {
        return;
    }
    if (path != m_musicPath) {
        m_musicPlaying = false;
        m_musicPaused = false;
    }
    m_musicPath = path;
    m_musicLoaded = true;
}

void AudioPlayer::PlayBackgroundMusic(const std::string& path, bool loop)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PlayBackgroundMusic " + path + (loop ? " loop" : ""));
    m_musicPlaying = false;
    m_musicPaused = false;
    if (Resolve(path).empty()) {
        m_musicLoaded = false;
        m_musicPath.clear();
        return;
    }
    m_musicPath = path;
    m_musicLoaded = true;
    m_musicPlaying = true;
    m_musicLoop = loop;
}

void AudioPlayer::StopBackgroundMusic(bool releaseData)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record(std::string("StopBackgroundMusic") + (releaseData ? " release" : ""));
    m_musicPlaying = false;
    m_musicPaused = false;
    if (releaseData) {
        m_musicLoaded = false;
        m_musicPath.clear();
    }
}

void AudioPlayer::PauseBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PauseBackgroundMusic");
    if (m_musicPlaying) {
        m_musicPlaying = false;
        m_musicPaused = true;
    }
}

void AudioPlayer::ResumeBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("ResumeBackgroundMusic");
    if (m_musicPaused) {
        m_musicPaused = false;
        m_musicPlaying = true;
    }
}

void AudioPlayer::RewindBackgroundMusic()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("RewindBackgroundMusic");
    if (m_musicLoaded) {
        m_musicPaused = false;
        m_musicPlaying = true;
    }
}

bool AudioPlayer::WillPlayBackgroundMusic() const
{
    return m_musicLoaded;
}

bool AudioPlayer::IsBackgroundMusicPlaying() const
{
    return m_musicPlaying;
}

void AudioPlayer::SetBackgroundMusicVolume(float volume)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_musicVolume = Clamp(volume);
    Record("SetBackgroundMusicVolume " + Number(m_musicVolume));
}

void AudioPlayer::SetEffectsVolume(float volume)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    m_effectsVolume = Clamp(volume);
    Record("SetEffectsVolume " + Number(m_effectsVolume));
}

unsigned AudioPlayer::PlayEffect(const std::string& path, bool loop, float pitch, float pan, float gain)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PlayEffect " + path + (loop ? " loop" : "") + " pitch " + Number(pitch) + " pan " + Number(pan) + " gain " +
           Number(gain));
    if (Resolve(path).empty()) {
        return 0;
    }
    m_loadedEffects.insert(path);
    const unsigned id = m_nextEffectId++;
    if (m_nextEffectId == 0) {
        m_nextEffectId = 1; // 0 means "nothing played"
    }
    m_effects[id] = Effect{path, loop, EffectState::Playing};
    return id;
}

void AudioPlayer::PauseEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PauseEffect " + std::to_string(id));
    auto found = m_effects.find(id);
    if (found != m_effects.end()) {
        found->second.state = EffectState::Paused;
    }
}

void AudioPlayer::PauseAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PauseAllEffects");
    for (auto& entry : m_effects) {
        entry.second.state = EffectState::Paused;
    }
}

void AudioPlayer::ResumeEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("ResumeEffect " + std::to_string(id));
    auto found = m_effects.find(id);
    if (found != m_effects.end()) {
        found->second.state = EffectState::Playing;
    }
}

void AudioPlayer::ResumeAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("ResumeAllEffects");
    for (auto& entry : m_effects) {
        entry.second.state = EffectState::Playing;
    }
}

void AudioPlayer::StopEffect(unsigned id)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("StopEffect " + std::to_string(id));
    m_effects.erase(id);
}

void AudioPlayer::StopAllEffects()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("StopAllEffects");
    m_effects.clear();
}

void AudioPlayer::PreloadEffect(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("PreloadEffect " + path);
    if (!Resolve(path).empty()) {
        m_loadedEffects.insert(path);
    }
}

void AudioPlayer::UnloadEffect(const std::string& path)
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("UnloadEffect " + path);
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        it = it->second.path == path ? m_effects.erase(it) : std::next(it);
    }
    m_loadedEffects.erase(path);
}

void AudioPlayer::End()
{
    NODRIK_CHECK_THREAD(m_threadChecker);
    Record("End");
    m_musicPath.clear();
    m_musicLoaded = m_musicPlaying = m_musicPaused = m_musicLoop = false;
    m_musicVolume = m_effectsVolume = 1.0f;
    m_effects.clear();
    m_loadedEffects.clear();
}

bool AudioPlayer::IsEffectLoaded(const std::string& path) const
{
    return m_loadedEffects.count(path) != 0;
}

std::map<unsigned, AudioPlayer::EffectState> AudioPlayer::GetEffectStates() const
{
    std::map<unsigned, EffectState> states;
    for (const auto& entry : m_effects) {
        states[entry.first] = entry.second.state;
    }
    return states;
}

const std::string& AudioPlayer::GetEffectPath(unsigned id) const
{
    static const std::string kNone;
    auto found = m_effects.find(id);
    return found == m_effects.end() ? kNone : found->second.path;
}

void AudioPlayer::Reset()
{
    End();
    m_nextEffectId = 1;
    m_calls.clear();
    m_threadChecker.Detach();
}

} // namespace Engine
