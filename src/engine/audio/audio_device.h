#pragma once
// The audio device: clips and a fixed set of channels that each play one clip at a time.
// Two backends implement it: SDL's audio output with our own mixer (real sound, see
// sdl_audio.h) and a headless one that only keeps state (see headless_audio.h). The
// framework's sound manager reserves channels for its agents and drives them; nothing here
// knows about sound groups.
//
// Channels are indices 0 .. channel_count()-1. Times are real seconds (the device follows
// the real clock, so sounds go on while the game is paused unless the channel is paused).
// Volumes are gains 0..1; values outside are clamped, NaN counts as 0.
// Everything runs on the main thread.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A decoded (SDL) or measured (headless) sound. A clip belongs to the device that made it;
// another device refuses to play it.
class AudioClip {
  public:
    AudioClip(std::string name, double length_seconds)
        : name_(std::move(name)), length_seconds_(length_seconds) {}
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    double length_seconds() const { return length_seconds_; }

  private:
    std::string name_;
    double length_seconds_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// How a clip starts on a channel.
struct AudioPlay {
    bool loop = false;          // repeat until stopped
    float volume = 1;           // channel gain 0..1
    float fade_in_seconds = 0;  // real seconds from silence to `volume`; 0: at once
    float start_seconds = 0;    // offset into the clip; each loop repeats from this offset
};

// Clamps a gain to 0..1 (NaN gives 0).
float clamp_gain(float gain);

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // "sdl" or "headless".
    virtual const char* backend_name() const = 0;

    // Makes a clip from the bytes of a WAV file. Null (with a logged error naming `name`)
    // when the bytes are not a WAV the backend can play.
    virtual AudioClipPtr load_clip(std::string name, std::string_view wav_bytes) = 0;

    int channel_count() const { return static_cast<int>(reserved_.size()); }
    // Reserves a free channel for one owner (a sound agent). -1 when every channel is taken.
    int acquire_channel();
    // Stops the channel at once and gives it back. Unknown or free channels are ignored.
    void release_channel(int channel);
    int free_channel_count() const;

    // Starts `clip` on `channel`, replacing whatever played there. False (logged) for a bad
    // channel, a null clip, a clip of another device, or an offset at or past the clip's end.
    virtual bool play(int channel, const AudioClipPtr& clip, const AudioPlay& play) = 0;
    // Stops the channel, fading out over `fade_out_seconds` first (0: at once).
    virtual void stop(int channel, float fade_out_seconds = 0) = 0;
    // The channel's gain; applies to what plays now and what plays later.
    virtual void set_volume(int channel, float volume) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    // Every channel at once (the application going to the background and back).
    virtual void pause_all() = 0;
    virtual void resume_all() = 0;
    // True from play until the clip ended or was stopped (a paused or fading channel counts).
    virtual bool is_playing(int channel) const = 0;
    // The clip on the channel while it plays, else null.
    virtual AudioClipPtr clip_on(int channel) const = 0;

    // Once a frame with the real seconds since the last call: ends finished sounds, runs fades.
    virtual void update(double real_seconds) = 0;

  protected:
    explicit AudioDevice(int channels) : reserved_(channels > 0 ? channels : 0, false) {}
    bool valid_channel(int channel) const { return channel >= 0 && channel < channel_count(); }

  private:
    std::vector<bool> reserved_;
};

// The headless device when `headless` is true, else the SDL device; falls back to the
// headless device (with a warning) when no audio device can be opened.
std::unique_ptr<AudioDevice> make_audio_device(bool headless, int channels = 32);

}  // namespace engine
