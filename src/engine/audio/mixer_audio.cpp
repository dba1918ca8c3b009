#include "engine/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

namespace {

class MixerClip : public AudioClip {
  public:
    MixerClip(std::string name, double length, Mix_Chunk* chunk)
        : AudioClip(std::move(name), length), chunk_(chunk) {}
    ~MixerClip() override { Mix_FreeChunk(chunk_); }
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_;
};

int to_mixer_volume(float gain) {
    return static_cast<int>(std::lround(clamp_gain(gain) * MIX_MAX_VOLUME));
}

int to_ms(float seconds) {
    return seconds > 0 ? static_cast<int>(std::lround(seconds * 1000)) : 0;
}

}  // namespace

struct MixerAudioDevice::Channel {
    std::shared_ptr<const MixerClip> clip;  // kept alive while the mixer reads it
    Mix_Chunk view{};                       // the clip's samples from the start offset on
    float volume = 1;
    bool volume_pending = false;  // set during a fade; applied once it ends
};

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::open(int channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_error(std::string("Audio: SDL audio init failed: ") + SDL_GetError());
        return nullptr;
    }
    // SDL's dummy driver (offscreen runs, no display) has no device to pace it: its thread
    // sleeps one buffer's length per turn, and closing the mixer waits out that sleep. A
    // short buffer there keeps quitting prompt; real devices keep the usual 23 ms buffer.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool dummy = driver && std::string_view(driver) == "dummy";
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, dummy ? 256 : 1024) != 0) {
        log_error(std::string("Audio: cannot open the mixer: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 0, out_channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &out_channels);
    const int frame_bytes = SDL_AUDIO_BITSIZE(format) / 8 * out_channels;
    Mix_AllocateChannels(channels > 0 ? channels : 0);
    log_info("Audio: mixer opened (" + std::to_string(frequency) + " Hz, " +
             std::to_string(out_channels) + " channels out, " + std::to_string(channels) +
             " mixer channels)");
    return std::unique_ptr<MixerAudioDevice>(
        new MixerAudioDevice(channels, frequency, frame_bytes));
}

MixerAudioDevice::MixerAudioDevice(int channels, int frequency, int frame_bytes)
    : AudioDevice(channels),
      frequency_(frequency),
      frame_bytes_(frame_bytes > 0 ? frame_bytes : 4),
      channels_(channel_count()) {}

MixerAudioDevice::~MixerAudioDevice() {
    Mix_HaltChannel(-1);
    channels_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioClipPtr MixerAudioDevice::load_clip(std::string name, std::string_view wav_bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(wav_bytes.data(), static_cast<int>(wav_bytes.size()));
    // Closed here rather than by the mixer: it does not free the stream of a file it rejects.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!chunk) {
        log_error("Audio: cannot load clip '" + name + "': " + Mix_GetError());
        return nullptr;
    }
    const double length = static_cast<double>(chunk->alen / frame_bytes_) / frequency_;
    return std::make_shared<MixerClip>(std::move(name), length, chunk);
}

bool MixerAudioDevice::play(int ch, const AudioClipPtr& clip, const AudioPlay& play) {
    if (!valid_channel(ch)) {
        log_error("Audio: no channel " + std::to_string(ch));
        return false;
    }
    auto mixer_clip = std::dynamic_pointer_cast<const MixerClip>(clip);
    if (!mixer_clip) {
        log_error("Audio: channel " + std::to_string(ch) + " was given no clip of this device");
        return false;
    }
    const Mix_Chunk* chunk = mixer_clip->chunk();
    const Uint32 start_frames =
        play.start_seconds > 0 ? static_cast<Uint32>(play.start_seconds * frequency_) : 0;
    const Uint64 offset = static_cast<Uint64>(start_frames) * frame_bytes_;
    if (offset >= chunk->alen) {
        log_warning("Audio: clip '" + clip->name() + "' is shorter than its start time");
        return false;
    }
    Mix_HaltChannel(ch);  // the mixer no longer reads the old view after this
    Channel& c = channels_[ch];
    c.clip = std::move(mixer_clip);
    c.view.allocated = 0;
    c.view.abuf = chunk->abuf + offset;
    c.view.alen = chunk->alen - static_cast<Uint32>(offset);
    c.view.volume = chunk->volume;
    c.volume = clamp_gain(play.volume);
    c.volume_pending = false;
    Mix_Volume(ch, to_mixer_volume(c.volume));
    const int loops = play.loop ? -1 : 0;
    const int result = play.fade_in_seconds > 0
                           ? Mix_FadeInChannel(ch, &c.view, loops, to_ms(play.fade_in_seconds))
                           : Mix_PlayChannel(ch, &c.view, loops);
    if (result < 0) {
        log_error("Audio: cannot play '" + clip->name() + "': " + Mix_GetError());
        c.clip.reset();
        return false;
    }
    return true;
}

void MixerAudioDevice::stop(int ch, float fade_out_seconds) {
    if (!valid_channel(ch)) return;
    if (fade_out_seconds > 0 && Mix_Playing(ch) && !Mix_Paused(ch)) {
        // The mixer refuses to fade a silent (muted) channel: stop that one at once.
        if (Mix_FadeOutChannel(ch, to_ms(fade_out_seconds)) > 0) return;
    }
    Mix_HaltChannel(ch);
    channels_[ch].clip.reset();
}

void MixerAudioDevice::set_volume(int ch, float volume) {
    if (!valid_channel(ch)) return;
    Channel& c = channels_[ch];
    c.volume = clamp_gain(volume);
    // A fade drives the channel volume itself and restores its start value when it ends.
    c.volume_pending = Mix_FadingChannel(ch) != MIX_NO_FADING;
    Mix_Volume(ch, to_mixer_volume(c.volume));
}

void MixerAudioDevice::pause(int ch) {
    if (valid_channel(ch)) Mix_Pause(ch);
}

void MixerAudioDevice::resume(int ch) {
    if (valid_channel(ch)) Mix_Resume(ch);
}

void MixerAudioDevice::pause_all() {
    Mix_Pause(-1);
}

void MixerAudioDevice::resume_all() {
    Mix_Resume(-1);
}

bool MixerAudioDevice::is_playing(int ch) const {
    return valid_channel(ch) && channels_[ch].clip && Mix_Playing(ch) != 0;
}

AudioClipPtr MixerAudioDevice::clip_on(int ch) const {
    return is_playing(ch) ? channels_[ch].clip : nullptr;
}

void MixerAudioDevice::update(double /*real_seconds*/) {
    for (int ch = 0; ch < channel_count(); ++ch) {
        Channel& c = channels_[ch];
        if (!c.clip) continue;
        if (Mix_Playing(ch) == 0) {
            c.clip.reset();
            continue;
        }
        if (c.volume_pending && Mix_FadingChannel(ch) == MIX_NO_FADING) {
            Mix_Volume(ch, to_mixer_volume(c.volume));
            c.volume_pending = false;
        }
    }
}

}  // namespace engine
