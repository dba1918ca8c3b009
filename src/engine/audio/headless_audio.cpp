/*
 * Simulates playback without producing samples: load_clip() keeps only a name and a length, and
 * the channel state machine works from that length. play() pairs a started channel with its clip,
 * update() moves time forward, and the clip is dropped once its channel ends. A playing channel
 * therefore has a non-null clip, which update() relies on.
 */
#include "engine/audio/headless_audio.h"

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

HeadlessAudioDevice::HeadlessAudioDevice(int channels)
    : AudioDevice(channels), channels_(channel_count()), clips_(channels_.size()) {}

HeadlessAudioDevice::ChannelState HeadlessAudioDevice::channel(int ch) const {
    // A bad channel number reads as the default state: null clip, volume 1, gain 0.
    if (!channels_.valid(ch)) return {};
    const SoundChannel<double>& c = channels_[ch];
    return {c.playing ? clips_[ch] : nullptr, c.loop, c.paused, c.volume, c.position, c.gain()};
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
    // The clip and the history change only once the channel accepts the start, so a refused play()
    // is not recorded.
    if (!channels_.start(ch, clip->length_seconds(), play.loop, play.volume, play.start_seconds,
                         play.fade_in_seconds)) {
        log_warning("Audio: clip '" + clip->name() + "' is shorter than its start time");
        return false;
    }
    clips_[ch] = clip;
    played_.push_back(clip->name());
    // The 257th name pushes out the oldest one.
    if (played_.size() > kPlayedHistory) played_.pop_front();
    return true;
}

void HeadlessAudioDevice::stop(int ch, float fade_out_seconds) {
    channels_.stop(ch, fade_out_seconds);
    // With a fade still running the channel counts as playing, so its clip stays until update()
    // finishes the fade.
    drop_if_ended(ch);
}

void HeadlessAudioDevice::set_volume(int ch, float volume) {
    channels_.set_volume(ch, volume);
}

void HeadlessAudioDevice::pause(int ch) {
    channels_.pause(ch);
}

void HeadlessAudioDevice::resume(int ch) {
    channels_.resume(ch);
}

void HeadlessAudioDevice::pause_all() {
    channels_.pause_all();
}

void HeadlessAudioDevice::resume_all() {
    channels_.resume_all();
}

bool HeadlessAudioDevice::is_playing(int ch) const {
    return channels_.is_playing(ch);
}

AudioClipPtr HeadlessAudioDevice::clip_on(int ch) const {
    return channels_.is_playing(ch) ? clips_[ch] : nullptr;
}

void HeadlessAudioDevice::drop_if_ended(int ch) {
    if (channels_.valid(ch) && !channels_.is_playing(ch)) clips_[ch].reset();
}

void HeadlessAudioDevice::update(double real_seconds) {
    // Written as a negated test so that NaN is turned away along with zero and negative times.
    if (!(real_seconds > 0)) return;
    for (int ch = 0; ch < channels_.size(); ++ch) {
        if (!channels_.is_playing(ch)) continue;
        channels_.advance(ch, real_seconds, clips_[ch]->length_seconds());
        drop_if_ended(ch);
    }
}

}  // namespace engine
