#include "engine/audio/sdl_audio.h"

#include <SDL.h>

#include <cmath>
#include <string_view>

#include "engine/core/log.h"

namespace engine {

namespace {

class SdlClip : public AudioClip {
  public:
    SdlClip(std::string name, SampleBufferPtr samples)
        : AudioClip(std::move(name), static_cast<double>(samples->frames()) / samples->rate),
          samples_(std::move(samples)) {}
    const SampleBufferPtr& samples() const { return samples_; }

  private:
    SampleBufferPtr samples_;
};

// Holds SDL's audio lock for one call: the audio thread mixes only between calls.
class AudioLock {
  public:
    explicit AudioLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~AudioLock() { SDL_UnlockAudioDevice(device_); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(int channels) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_error(std::string("Audio: SDL audio init failed: ") + SDL_GetError());
        return nullptr;
    }
    // SDL's dummy driver (SDL_AUDIODRIVER=dummy: tests) has no device to pace it: its thread
    // sleeps one buffer's length per turn, and closing the device waits out that sleep. A
    // short buffer there keeps quitting prompt; real devices keep the usual 23 ms buffer.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool dummy = driver && std::string_view(driver) == "dummy";
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = dummy ? 128 : 1024;
    want.callback = &SdlAudioDevice::fill;
    // The mixer comes first: the callback is handed its address when the output opens.
    auto mixer = std::make_unique<Mixer>(channels);
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // The format and layout stay ours (SDL converts if it must); the rate may be the device's.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        log_error(std::string("Audio: cannot open the audio output: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto device = std::unique_ptr<SdlAudioDevice>(
        new SdlAudioDevice(channels, id, have.freq, std::move(mixer)));
    log_info("Audio: output opened (" + std::to_string(have.freq) + " Hz, " +
             std::to_string(channels) + " mixer channels, " + (driver ? driver : "?") + " driver)");
    SDL_PauseAudioDevice(id, 0);
    return device;
}

SdlAudioDevice::SdlAudioDevice(int channels, unsigned device, int rate,
                               std::unique_ptr<Mixer> mixer)
    : AudioDevice(channels),
      device_(device),
      rate_(rate),
      mixer_(std::move(mixer)),
      clips_(channel_count()) {}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(device_);  // waits for the audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::fill(void* mixer, unsigned char* stream, int bytes) {
    // SDL holds the device's lock around this call.
    static_cast<Mixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                    bytes / static_cast<int>(2 * sizeof(float)));
}

int64_t SdlAudioDevice::frames_of(float seconds) const {
    return seconds > 0 ? static_cast<int64_t>(std::llround(static_cast<double>(seconds) * rate_))
                       : 0;
}

AudioClipPtr SdlAudioDevice::load_clip(std::string name, std::string_view wav_bytes) {
    std::string why;
    SampleBufferPtr samples = decode_wav(wav_bytes, rate_, &why);
    if (!samples) {
        log_error("Audio: cannot load clip '" + name + "': " + why);
        return nullptr;
    }
    return std::make_shared<SdlClip>(std::move(name), std::move(samples));
}

bool SdlAudioDevice::play(int ch, const AudioClipPtr& clip, const AudioPlay& play) {
    if (!valid_channel(ch)) {
        log_error("Audio: no channel " + std::to_string(ch));
        return false;
    }
    const auto* sdl_clip = dynamic_cast<const SdlClip*>(clip.get());
    if (!sdl_clip || sdl_clip->samples()->rate != rate_) {
        log_error("Audio: channel " + std::to_string(ch) + " was given no clip of this device");
        return false;
    }
    MixPlay mp;
    mp.loop = play.loop;
    mp.volume = play.volume;
    mp.fade_in_frames = frames_of(play.fade_in_seconds);
    mp.start_frame = frames_of(play.start_seconds);
    bool started = false;
    {
        AudioLock lock(device_);
        started = mixer_->start(ch, sdl_clip->samples(), mp);
    }
    if (!started) {
        log_warning("Audio: clip '" + clip->name() + "' is shorter than its start time");
        return false;
    }
    clips_[ch] = clip;
    return true;
}

void SdlAudioDevice::stop(int ch, float fade_out_seconds) {
    if (!valid_channel(ch)) return;
    AudioLock lock(device_);
    mixer_->stop(ch, frames_of(fade_out_seconds));
}

void SdlAudioDevice::set_volume(int ch, float volume) {
    AudioLock lock(device_);
    mixer_->set_volume(ch, volume);
}

void SdlAudioDevice::pause(int ch) {
    AudioLock lock(device_);
    mixer_->pause(ch);
}

void SdlAudioDevice::resume(int ch) {
    AudioLock lock(device_);
    mixer_->resume(ch);
}

void SdlAudioDevice::pause_all() {
    AudioLock lock(device_);
    mixer_->pause_all();
}

void SdlAudioDevice::resume_all() {
    AudioLock lock(device_);
    mixer_->resume_all();
}

bool SdlAudioDevice::is_playing(int ch) const {
    AudioLock lock(device_);
    return mixer_->is_playing(ch);
}

AudioClipPtr SdlAudioDevice::clip_on(int ch) const {
    return is_playing(ch) ? clips_[ch] : nullptr;
}

float SdlAudioDevice::current_gain(int ch) const {
    AudioLock lock(device_);
    return mixer_->current_gain(ch);
}

void SdlAudioDevice::update(double /*real_seconds*/) {
    std::vector<AudioClipPtr> finished;  // let go of after the lock: the audio thread waits
    {
        AudioLock lock(device_);
        mixer_->release_finished();
        for (int ch = 0; ch < channel_count(); ++ch)
            if (clips_[ch] && !mixer_->is_playing(ch)) finished.push_back(std::move(clips_[ch]));
    }
}

}  // namespace engine
