#pragma once
// The SDL audio device: SDL2's own audio output fed by our software mixer (mixer.h). WAV
// clips are decoded once into float stereo at the output rate; the audio thread mixes the
// channels (loop, start offset, gain, fade-in, fade-out stop, pause) under SDL's audio lock,
// which every call here takes. Opens the audio subsystem itself; with SDL_AUDIODRIVER=dummy
// it runs with no sound card.
//
// Checklist of what this backend implements: load_clip (PCM WAV: 8/16/24/32-bit integers,
// 32-bit floats, any channel count and rate), play (loop, volume, fade-in, start offset),
// stop (with fade-out, also on a muted channel), set_volume, pause/resume per channel and
// all (sounds started during a pause of all wait for its end), is_playing, clip_on, update
// (lets go of finished clips). Not implemented: pitch; compressed formats (the game ships
// WAV only).
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
  public:
    // Opens the default output (float stereo, 44.1 kHz or the device's own rate) with
    // `channels` mixer channels. Null (with an error line) when SDL has no audio device.
    static std::unique_ptr<SdlAudioDevice> open(int channels);
    ~SdlAudioDevice() override;

    const char* backend_name() const override { return "sdl"; }
    int output_rate() const { return rate_; }
    AudioClipPtr load_clip(std::string name, std::string_view wav_bytes) override;
    bool play(int channel, const AudioClipPtr& clip, const AudioPlay& play) override;
    void stop(int channel, float fade_out_seconds = 0) override;
    void set_volume(int channel, float volume) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void pause_all() override;
    void resume_all() override;
    bool is_playing(int channel) const override;
    AudioClipPtr clip_on(int channel) const override;
    // Lets go of the samples of finished sounds (never on the audio thread).
    void update(double real_seconds) override;

    // The gain heard now on a channel (its volume scaled by running fades); 0 when silent.
    float current_gain(int channel) const;

  private:
    SdlAudioDevice(int channels, unsigned device, int rate, std::unique_ptr<Mixer> mixer);
    static void fill(void* mixer, unsigned char* stream, int bytes);
    int64_t frames_of(float seconds) const;

    unsigned device_;  // SDL_AudioDeviceID
    int rate_;
    std::unique_ptr<Mixer> mixer_;     // read by the audio thread at a fixed address
    std::vector<AudioClipPtr> clips_;  // what each channel plays, for clip_on
};

}  // namespace engine
