#pragma once
// The headless audio device: no sound, only state. A clip's length comes from its WAV
// header; update() advances every unpaused channel by the real seconds given, so sounds end
// after their length, fades run and loops wrap (the channel rules of sound_channel.h, in
// seconds). Tests and the game's checks read the state.
#include <deque>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_channel.h"

namespace engine {

class HeadlessAudioDevice : public AudioDevice {
  public:
    explicit HeadlessAudioDevice(int channels = 32);

    // What one channel is doing, read at the call.
    struct ChannelState {
        AudioClipPtr clip;  // null when the channel is silent
        bool loop = false;
        bool paused = false;
        float volume = 1;             // the channel's gain (set_volume / AudioPlay::volume)
        double position_seconds = 0;  // where in the clip playback stands
        float gain = 0;               // `volume` scaled by the running fade
        // The gain heard now.
        float effective_volume() const { return gain; }
    };
    ChannelState channel(int channel) const;
    // Names of the clips started, oldest first (the last 256).
    const std::deque<std::string>& played() const { return played_; }

    const char* backend_name() const override { return "headless"; }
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
    // Lets go of the clip of a channel that no longer plays.
    void drop_if_ended(int channel);

    SoundChannels<double> channels_;
    std::vector<AudioClipPtr> clips_;
    std::deque<std::string> played_;
};

}  // namespace engine
