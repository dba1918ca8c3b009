#pragma once
// The SDL2_mixer audio device: WAV clips decoded into mixer chunks, one mixer channel per
// device channel, looping, per-channel gain, fade-in, fade-out stop, pause. Opens the audio
// subsystem itself; with SDL_AUDIODRIVER=dummy it runs with no sound card.
//
// Checklist of what this backend implements: load_clip (any WAV SDL decodes, converted to
// the output format), play (loop, volume, fade-in, start offset), stop (with fade-out),
// set_volume, pause/resume per channel and all, is_playing, update (frees finished clips,
// re-applies a gain changed during a fade). Not implemented: pitch (no cheap way in the
// mixer). Only one mixer device may be open at a time (SDL2_mixer has one output).
#include <vector>

#include "engine/audio/audio_device.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioDevice : public AudioDevice {
  public:
    // Opens the default output at 44.1 kHz stereo with `channels` mixer channels. Null (with
    // an error line) when SDL has no audio device.
    static std::unique_ptr<MixerAudioDevice> open(int channels);
    ~MixerAudioDevice() override;

    const char* backend_name() const override { return "mixer"; }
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
    void update(double real_seconds) override;

  private:
    MixerAudioDevice(int channels, int frequency, int frame_bytes);

    struct Channel;
    int frequency_;                  // output frames per second
    int frame_bytes_;                // bytes of one output frame (all channels)
    std::vector<Channel> channels_;  // sized once: the mixer reads the chunk views in place
};

}  // namespace engine
