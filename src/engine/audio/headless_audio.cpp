#include "engine/audio/headless_audio.h"

#include <cmath>

#include "engine/audio/wav.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Marks clips made by this backend, so a clip of the SDL device is refused.
class HeadlessClip : public AudioClip {
  public:
    using AudioClip::AudioClip;
};

constexpr size_t kPlayedHistory = 256;

}  // namespace

float HeadlessAudioDevice::ChannelState::effective_volume() const {
    if (!clip) return 0;
    float gain = volume;
    if (fade_in_left > 0 && fade_in_total > 0)
        gain *= static_cast<float>(1.0 - fade_in_left / fade_in_total);
    if (fade_out_left > 0 && fade_out_total > 0)
        gain *= static_cast<float>(fade_out_left / fade_out_total);
    return gain;
}

HeadlessAudioDevice::HeadlessAudioDevice(int channels)
    : AudioDevice(channels), channels_(channel_count()) {}

const HeadlessAudioDevice::ChannelState& HeadlessAudioDevice::channel(int channel) const {
    static const ChannelState kSilent{};
    return valid_channel(channel) ? channels_[channel] : kSilent;
}

AudioClipPtr HeadlessAudioDevice::load_clip(std::string name, std::string_view wav_bytes) {
    std::string why;
    const auto info = parse_wav(wav_bytes, &why);
    if (!info) {
        log_error("Audio: cannot load clip '" + name + "': " + why);
        return nullptr;
    }
    return std::make_shared<HeadlessClip>(std::move(name), info->length_seconds());
}

bool HeadlessAudioDevice::play(int ch, const AudioClipPtr& clip, const AudioPlay& play) {
    if (!valid_channel(ch)) {
        log_error("Audio: no channel " + std::to_string(ch));
        return false;
    }
    if (!clip || !dynamic_cast<const HeadlessClip*>(clip.get())) {
        log_error("Audio: channel " + std::to_string(ch) + " was given no clip of this device");
        return false;
    }
    const double start = play.start_seconds > 0 ? play.start_seconds : 0;
    if (start >= clip->length_seconds()) {
        log_warning("Audio: clip '" + clip->name() + "' is shorter than its start time");
        return false;
    }
    ChannelState& c = channels_[ch];
    c = ChannelState{};
    c.clip = clip;
    c.loop = play.loop;
    c.volume = clamp_gain(play.volume);
    c.position_seconds = c.loop_start = start;
    c.fade_in_total = c.fade_in_left = play.fade_in_seconds > 0 ? play.fade_in_seconds : 0;
    c.paused = all_paused_;
    played_.push_back(clip->name());
    if (played_.size() > kPlayedHistory) played_.pop_front();
    return true;
}

void HeadlessAudioDevice::stop(int ch, float fade_out_seconds) {
    if (!valid_channel(ch) || !channels_[ch].clip) return;
    ChannelState& c = channels_[ch];
    if (fade_out_seconds > 0 && !c.paused) {
        // A second fade-out never lengthens one already running.
        if (c.fade_out_left > 0 && c.fade_out_left <= fade_out_seconds) return;
        c.fade_out_total = c.fade_out_left = fade_out_seconds;
        return;
    }
    c = ChannelState{};
}

void HeadlessAudioDevice::set_volume(int ch, float volume) {
    if (valid_channel(ch)) channels_[ch].volume = clamp_gain(volume);
}

void HeadlessAudioDevice::pause(int ch) {
    if (valid_channel(ch) && channels_[ch].clip) channels_[ch].paused = true;
}

void HeadlessAudioDevice::resume(int ch) {
    if (valid_channel(ch) && !all_paused_) channels_[ch].paused = false;
}

void HeadlessAudioDevice::pause_all() {
    all_paused_ = true;
    for (auto& c : channels_)
        if (c.clip) c.paused = true;
}

void HeadlessAudioDevice::resume_all() {
    all_paused_ = false;
    for (auto& c : channels_) c.paused = false;
}

bool HeadlessAudioDevice::is_playing(int ch) const {
    return valid_channel(ch) && channels_[ch].clip != nullptr;
}

AudioClipPtr HeadlessAudioDevice::clip_on(int ch) const {
    return valid_channel(ch) ? channels_[ch].clip : nullptr;
}

void HeadlessAudioDevice::advance(ChannelState& c, double dt) {
    if (c.fade_in_left > 0) c.fade_in_left = std::max(0.0, c.fade_in_left - dt);
    if (c.fade_out_left > 0) {
        c.fade_out_left -= dt;
        if (c.fade_out_left <= 0) {
            c = ChannelState{};
            return;
        }
    }
    c.position_seconds += dt;
    const double length = c.clip->length_seconds();
    if (c.position_seconds < length) return;
    const double span = length - c.loop_start;
    if (!c.loop || span <= 0) {
        c = ChannelState{};
        return;
    }
    c.position_seconds = c.loop_start + std::fmod(c.position_seconds - c.loop_start, span);
}

void HeadlessAudioDevice::update(double real_seconds) {
    if (!(real_seconds > 0)) return;
    for (auto& c : channels_)
        if (c.clip && !c.paused) advance(c, real_seconds);
}

}  // namespace engine
