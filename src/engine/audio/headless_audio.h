#pragma once
// The headless audio device: no sound, only state. A clip's length comes from its WAV
// header; update() advances every unpaused channel by the real seconds given, so sounds end
// after their length, fades run and loops wrap. Tests and the game's checks read the state.
#include <deque>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

class HeadlessAudioDevice : public AudioDevice {
  public:
    explicit HeadlessAudioDevice(int channels = 32);

    // What one channel is doing.
    struct ChannelState {
        AudioClipPtr clip;  // null when the channel is silent
        bool loop = false;
        bool paused = false;
        float volume = 1;             // the channel's gain (set_volume / AudioPlay::volume)
        double position_seconds = 0;  // where in the clip playback stands
        double loop_start = 0;        // where each repeat of a loop starts (the start offset)
        double fade_in_left = 0;      // real seconds of fade-in still to run
        double fade_in_total = 0;
        double fade_out_left = 0;  // real seconds of fade-out still to run (then it stops)
        double fade_out_total = 0;
        // The gain heard now: `volume` scaled by the running fade.
        float effective_volume() const;
    };
    const ChannelState& channel(int channel) const;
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
    void advance(ChannelState& c, double seconds);

    std::vector<ChannelState> channels_;
    std::deque<std::string> played_;
    bool all_paused_ = false;
};

}  // namespace engine
