#pragma once
// The software mixer behind the SDL audio device: decoded clips (float stereo at the output
// rate) on a fixed set of channels, each with loop, start offset, gain, fade-in, fade-out
// stop and pause (the channel rules of sound_channel.h, in frames). It knows nothing of
// threads: the SDL device calls mix() from its audio thread and everything else from the
// main thread, holding SDL's audio lock for both.
// Counts are in output frames (one frame: a left and a right sample).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/sound_channel.h"

namespace engine {

// A clip's samples: interleaved left/right floats at `rate` frames per second.
struct SampleBuffer {
    int rate = 0;
    std::vector<float> samples;
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
};

using SampleBufferPtr = std::shared_ptr<const SampleBuffer>;

// Decodes the PCM of a WAV file (8, 16, 24 or 32-bit integers, 32-bit floats; any number of
// channels: mono goes to both sides, more than two keep the first two) into float stereo at
// `rate`, resampled linearly. Null (with `error` set) when the bytes are not such a WAV.
SampleBufferPtr decode_wav(std::string_view bytes, int rate, std::string* error = nullptr);

// How a clip starts on a channel, in frames.
struct MixPlay {
    bool loop = false;
    float volume = 1;            // gain 0..1 (clamped)
    int64_t fade_in_frames = 0;  // from silence to `volume`
    int64_t start_frame = 0;     // offset into the clip; each loop repeats from it
};

class Mixer {
  public:
    explicit Mixer(int channels);

    int channel_count() const { return channels_.size(); }
    // False for a bad channel, a null or empty clip, or a start at or past the clip's end.
    bool start(int channel, SampleBufferPtr clip, const MixPlay& play);
    // Stops at once, or fades out over `fade_frames` and then stops. A paused channel stops
    // at once; a second fade never lengthens one already running.
    void stop(int channel, int64_t fade_frames = 0);
    void set_volume(int channel, float volume);
    void pause(int channel);
    void resume(int channel);
    // While everything is paused, sounds that start begin paused and resume with the rest.
    void pause_all();
    void resume_all();
    bool all_paused() const { return channels_.all_paused(); }

    // True from start until the clip ended or was stopped (paused or fading counts).
    bool is_playing(int channel) const;
    // The clip the channel holds: it stays held after the sound ends, so that the audio
    // thread never frees samples; release_finished() lets go of it on the caller's thread.
    const SampleBufferPtr& clip(int channel) const;
    void release_finished();
    // The gain heard now on the channel (volume scaled by the running fades), 0 when silent.
    float current_gain(int channel) const;
    int64_t position(int channel) const;

    // Adds every playing channel into `out` (interleaved stereo, `frames` frames), which is
    // overwritten; the sum is clamped to -1..1. Advances positions and fades.
    void mix(float* out, int frames);

  private:
    void mix_channel(int channel, float* out, int frames);

    SoundChannels<int64_t> channels_;
    std::vector<SampleBufferPtr> clips_;  // held after the sound ends (release_finished)
};

}  // namespace engine
