#pragma once
// The rules of a sound channel, shared by the headless device (positions and fades in
// seconds) and the mixer behind the SDL device (in output frames): `Count` is that unit.
//
// A sound starts at an offset inside its clip (one at or past the end is refused), with a
// fade-in from silence; a loop repeats from that offset. It stops at once, or fades out and
// then stops; a paused channel stops at once, and a second fade never lengthens one already
// running. Pause and resume hold and continue its place; while everything is paused, sounds
// that start begin paused and a single channel cannot resume. Volumes are clamped gains. A
// channel that ends goes back to its defaults. Clips are the devices' own business.
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

template <class Count>
struct SoundChannel {
    bool playing = false;
    bool loop = false;
    bool paused = false;
    float volume = 1;
    Count position = 0;    // where in the clip playback stands
    Count loop_start = 0;  // where each repeat of a loop starts (the start offset)
    Count fade_in_left = 0, fade_in_total = 0;    // fade-in still to run, and its length
    Count fade_out_left = 0, fade_out_total = 0;  // fade-out still to run (then it stops)

    // The gain heard now: `volume` scaled by the running fades; 0 when silent.
    float gain() const {
        if (!playing) return 0;
        float g = volume;
        if (fade_in_left > 0 && fade_in_total > 0)
            g *= ratio(fade_in_total - fade_in_left, fade_in_total);
        if (fade_out_left > 0 && fade_out_total > 0) g *= ratio(fade_out_left, fade_out_total);
        return g;
    }

    // Moves a playing channel `step` on through a clip `length` long: runs the fades, ends
    // the sound once its fade-out has run or at the clip's end, where a loop wraps instead.
    void advance(Count step, Count length) {
        if (fade_in_left > 0) fade_in_left = fade_in_left > step ? fade_in_left - step : 0;
        if (fade_out_left > 0) {
            fade_out_left -= step;
            if (fade_out_left <= 0) {
                *this = {};
                return;
            }
        }
        position += step;
        if (position < length) return;
        const Count span = length - loop_start;
        if (!loop || span <= 0) {
            *this = {};
            return;
        }
        position = loop_start + wrap(position - loop_start, span);
    }

  private:
    static float ratio(Count part, Count whole) {
        return static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
    }
    static Count wrap(Count past, Count span) {
        if constexpr (std::is_floating_point_v<Count>)
            return std::fmod(past, span);
        else
            return past % span;
    }
};

// A device's channels, 0 .. size()-1, and the pause of everything. Calls on channels that
// do not exist are ignored.
template <class Count>
class SoundChannels {
  public:
    explicit SoundChannels(int count) : channels_(count > 0 ? static_cast<size_t>(count) : 0) {}

    int size() const { return static_cast<int>(channels_.size()); }
    bool valid(int ch) const { return ch >= 0 && ch < size(); }
    // A channel that exists.
    const SoundChannel<Count>& operator[](int ch) const { return channels_[ch]; }
    SoundChannel<Count>& operator[](int ch) { return channels_[ch]; }

    // Starts a sound `length` long on the channel, replacing what played there; negative
    // offsets and fades count as 0. False for a channel that does not exist or an offset at
    // or past the end.
    bool start(int ch, Count length, bool loop, float volume, Count offset, Count fade_in) {
        const Count from = offset > 0 ? offset : 0;
        if (!valid(ch) || from >= length) return false;
        SoundChannel<Count>& c = channels_[ch];
        c = {};
        c.playing = true;
        c.loop = loop;
        c.paused = all_paused_;
        c.volume = clamp_gain(volume);
        c.position = c.loop_start = from;
        c.fade_in_total = c.fade_in_left = fade_in > 0 ? fade_in : 0;
        return true;
    }
    // Stops at once, or after a fade-out of `fade` when the channel is not paused.
    void stop(int ch, Count fade = 0) {
        if (!is_playing(ch)) return;
        SoundChannel<Count>& c = channels_[ch];
        if (fade > 0 && !c.paused) {
            if (c.fade_out_left > 0 && c.fade_out_left <= fade) return;
            c.fade_out_total = c.fade_out_left = fade;
            return;
        }
        c = {};
    }
    void set_volume(int ch, float volume) {
        if (valid(ch)) channels_[ch].volume = clamp_gain(volume);
    }
    void pause(int ch) {
        if (is_playing(ch)) channels_[ch].paused = true;
    }
    void resume(int ch) {
        if (valid(ch) && !all_paused_) channels_[ch].paused = false;
    }
    void pause_all() {
        all_paused_ = true;
        for (SoundChannel<Count>& c : channels_)
            if (c.playing) c.paused = true;
    }
    void resume_all() {
        all_paused_ = false;
        for (SoundChannel<Count>& c : channels_) c.paused = false;
    }
    bool all_paused() const { return all_paused_; }
    bool is_playing(int ch) const { return valid(ch) && channels_[ch].playing; }
    // A sound that plays and is not paused moves on by `step` (SoundChannel::advance);
    // whether it still plays.
    bool advance(int ch, Count step, Count length) {
        if (!is_playing(ch)) return false;
        if (!channels_[ch].paused) channels_[ch].advance(step, length);
        return channels_[ch].playing;
    }

  private:
    std::vector<SoundChannel<Count>> channels_;
    bool all_paused_ = false;
};

}  // namespace engine
