/*
 * Each cue makes its device sound lazily: make_sound spends the stored device pointer on its first
 * call, so creation is tried once and a failure stays null. play and get_duration trigger it,
 * while stop, set_volume and is_playing act only on a sound already made. A streamed cue keeps
 * stream_ as a second view of the same object; only update uses it, and the object is deleted
 * once, through sound_. The list holds cues through unique_ptr, so erasing or clearing deletes
 * them.
 */
#include "world/sound/Speech.h"

#include <algorithm>

#include "audio/AudioDevice.h"
#include "audio/AudioVolume.h"
#include "audio/SoundStream.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/strings/StrUtil.h"
#include "world/level/Layout.h"

namespace {
// Seconds of buffer and blocks of a streamed cue.
constexpr float kSpeechStreamSeconds = 0.5f;
constexpr int kSpeechStreamBlocks = 64;
constexpr float kSpeechSilenceDb = -100.0f;
} // namespace

rts_speech_c::rts_speech_c(const char* name, rts_layout_c* level, CAudioDevice* audio, const char* text,
                           const char* file_name, float duration, bool streamed)
    : name_(name), level_(level), text_(text), duration_(duration), streamed_(streamed)
{
    // Without a stored device, make_sound always answers null, so such a cue never sounds.
    if (audio == nullptr || file_name == nullptr || level == nullptr || level->get_speech_volume() <= kSpeechSilenceDb)
        return;
    audio_ = audio;
    file_name_ = file_name;
    priority_ = level->get_speech_priority();
    // A level holds many cues and plays few of them: a cue opens (and a stream decodes the start of) its
    // file when it is first played or its length is asked. A file that is not there is reported now,
    // while the level loads, as it always was.
    if (!FileShell::FileExists(file_name))
        make_sound();
}

rts_speech_c::~rts_speech_c() { delete sound_; }

CSound* rts_speech_c::make_sound() const
{
    if (sound_ != nullptr || audio_ == nullptr)
        return sound_;
    CAudioDevice* audio = audio_;
    // Cleared before creating, so a failed creation is not tried again on later calls.
    audio_ = nullptr;
    if (streamed_) {
        stream_ = audio->CreateOggStream(file_name_.c_str(), kSpeechStreamSeconds, kSpeechStreamBlocks,
                                         SOUND_CONTROL_VOLUME);
        sound_ = stream_;
    } else {
        sound_ = audio->CreateSoundSource(file_name_.c_str(), priority_, SOUND_CONTROL_VOLUME);
    }
    return sound_;
}

bool rts_speech_c::is_playing() const { return sound_ != nullptr && sound_->IsPlaying(); }

void rts_speech_c::play()
{
    CSound* sound = make_sound();
    if (sound == nullptr)
        return;
    // Each play resets the sound to the level's speech volume and drops any factor that set_volume
    // gave.
    sound->SetVolume(level_->get_speech_volume());
    sound->Play();
}

void rts_speech_c::stop()
{
    if (sound_ != nullptr)
        sound_->Stop();
}

void rts_speech_c::set_volume(float factor)
{
    if (sound_ == nullptr)
        return;
    // A factor of 1.5 becomes 1, and -2 or 0 becomes 0.
    factor = factor > 0.0f ? std::min(factor, 1.0f) : 0.0f;
    sound_->SetVolume(AudioDbFromLinear(AudioLinearFromDb(level_->get_speech_volume()) * factor));
}

float rts_speech_c::get_duration() const
{
    if (duration_ > 0.0f)
        return duration_;
    CSound* sound = make_sound();
    // This may create the sound, so asking the length of a cue that has never played opens its
    // file.
    return sound != nullptr ? sound->GetDuration() : 0.0f;
}

void rts_speech_c::update()
{
    if (stream_ != nullptr && stream_->IsPlaying())
        stream_->Update();
}

void rts_speech_list_c::add(rts_speech_c* speech)
{
    if (speech != nullptr)
        cues_.emplace_back(speech);
}

void rts_speech_list_c::remove(rts_speech_c* speech)
{
    // Matches by pointer; erasing the unique_ptr deletes the cue.
    cues_.erase(std::remove_if(cues_.begin(), cues_.end(), [&](const auto& c) { return c.get() == speech; }),
                cues_.end());
}

bool rts_speech_list_c::contains(const rts_speech_c* speech) const
{
    return std::any_of(cues_.begin(), cues_.end(), [&](const auto& c) { return c.get() == speech; });
}

rts_speech_c* rts_speech_list_c::find(const char* name) const
{
    for (const auto& c : cues_)
        if (StrCmpNoCase(c->get_name().c_str(), name) == 0)
            return c.get();
    ErrorLog::Fatal("RTS", name, "Could not find speech!");
    return nullptr;
}

rts_speech_c* rts_speech_list_c::pick(float random_unit) const
{
    if (cues_.empty())
        return nullptr;
    const auto count = static_cast<uint32_t>(cues_.size());
    // With 4 cues, 0.5 gives index 2, 1.0 gives 4, which is limited to 3, and 0 or less gives 0.
    uint32_t index = random_unit > 0.0f ? static_cast<uint32_t>(random_unit * static_cast<float>(count)) : 0;
    return cues_[std::min(index, count - 1)].get();
}
