#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_device.h"
#include "engine/audio/wav.h"

namespace engine {

namespace {

// One sample of the WAV's data as a float in -1..1.
float read_sample(const unsigned char* p, const WavInfo& info) {
    switch (info.bits_per_sample) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
        case 24: {
            int32_t v = p[0] | p[1] << 8 | p[2] << 16;
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            if (info.format == 3) {
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
            }
            return static_cast<float>(static_cast<int32_t>(bits) / 2147483648.0);
        }
    }
}

}  // namespace

SampleBufferPtr decode_wav(std::string_view bytes, int rate, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return SampleBufferPtr{};
    };
    std::string why;
    const auto info = parse_wav(bytes, &why);
    if (!info) return fail(why);
    if (info->format == 3 && info->bits_per_sample != 32) return fail("float PCM not 32-bit");
    if (rate <= 0) return fail("no output rate");
    const size_t sample_bytes = static_cast<size_t>(info->bits_per_sample / 8);
    const size_t frame_bytes = sample_bytes * static_cast<size_t>(info->channels);
    const int64_t source_frames = static_cast<int64_t>(info->data_bytes / frame_bytes);
    if (source_frames == 0) return fail("no samples");

    // The source as float stereo first, then resampled when its rate differs.
    std::vector<float> source(static_cast<size_t>(source_frames) * 2);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + info->data_offset;
    for (int64_t f = 0; f < source_frames; ++f) {
        const unsigned char* p = data + static_cast<size_t>(f) * frame_bytes;
        const float left = read_sample(p, *info);
        const float right = info->channels > 1 ? read_sample(p + sample_bytes, *info) : left;
        source[static_cast<size_t>(f) * 2] = left;
        source[static_cast<size_t>(f) * 2 + 1] = right;
    }
    auto out = std::make_shared<SampleBuffer>();
    out->rate = rate;
    if (info->sample_rate == rate) {
        out->samples = std::move(source);
        return out;
    }
    const int64_t frames = std::max<int64_t>(1, source_frames * rate / info->sample_rate);
    out->samples.resize(static_cast<size_t>(frames) * 2);
    const double step = static_cast<double>(info->sample_rate) / rate;
    for (int64_t i = 0; i < frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const int64_t a = std::min(static_cast<int64_t>(at), source_frames - 1);
        const int64_t b = std::min(a + 1, source_frames - 1);
        const float t = static_cast<float>(at - static_cast<double>(a));
        for (int side = 0; side < 2; ++side) {
            const float sa = source[static_cast<size_t>(a) * 2 + side];
            const float sb = source[static_cast<size_t>(b) * 2 + side];
            out->samples[static_cast<size_t>(i) * 2 + side] = sa + (sb - sa) * t;
        }
    }
    return out;
}

float Mixer::Channel::gain() const {
    float g = volume;
    if (fade_in_total > 0 && fade_in_done < fade_in_total)
        g *= static_cast<float>(fade_in_done) / static_cast<float>(fade_in_total);
    if (fade_out_total > 0)
        g *= static_cast<float>(fade_out_left) / static_cast<float>(fade_out_total);
    return g;
}

Mixer::Mixer(int channels) : channels_(channels > 0 ? channels : 0) {}

bool Mixer::start(int ch, SampleBufferPtr clip, const MixPlay& play) {
    if (!valid(ch) || !clip || clip->frames() == 0) return false;
    const int64_t start = std::max<int64_t>(0, play.start_frame);
    if (start >= clip->frames()) return false;
    Channel& c = channels_[ch];
    c = Channel{};
    c.clip = std::move(clip);
    c.playing = true;
    c.loop = play.loop;
    c.paused = all_paused_;
    c.volume = clamp_gain(play.volume);
    c.position = c.loop_start = start;
    c.fade_in_total = std::max<int64_t>(0, play.fade_in_frames);
    return true;
}

void Mixer::stop(int ch, int64_t fade_frames) {
    if (!valid(ch) || !channels_[ch].playing) return;
    Channel& c = channels_[ch];
    if (fade_frames > 0 && !c.paused) {
        if (c.fade_out_total > 0 && c.fade_out_left <= fade_frames) return;
        c.fade_out_total = c.fade_out_left = fade_frames;
        return;
    }
    c.playing = false;
}

void Mixer::set_volume(int ch, float volume) {
    if (valid(ch)) channels_[ch].volume = clamp_gain(volume);
}

void Mixer::pause(int ch) {
    if (valid(ch) && channels_[ch].playing) channels_[ch].paused = true;
}

void Mixer::resume(int ch) {
    if (valid(ch) && !all_paused_) channels_[ch].paused = false;
}

void Mixer::pause_all() {
    all_paused_ = true;
    for (Channel& c : channels_)
        if (c.playing) c.paused = true;
}

void Mixer::resume_all() {
    all_paused_ = false;
    for (Channel& c : channels_) c.paused = false;
}

bool Mixer::is_playing(int ch) const {
    return valid(ch) && channels_[ch].playing;
}

const SampleBufferPtr& Mixer::clip(int ch) const {
    static const SampleBufferPtr kNone;
    return valid(ch) ? channels_[ch].clip : kNone;
}

void Mixer::release_finished() {
    for (Channel& c : channels_)
        if (!c.playing) c.clip.reset();
}

float Mixer::current_gain(int ch) const {
    return is_playing(ch) ? channels_[ch].gain() : 0.0f;
}

int64_t Mixer::position(int ch) const {
    return is_playing(ch) ? channels_[ch].position : 0;
}

void Mixer::mix_channel(Channel& c, float* out, int frames) {
    const float* s = c.clip->samples.data();
    const int64_t length = c.clip->frames();
    for (int f = 0; f < frames && c.playing; ++f) {
        const float g = c.gain();
        out[2 * f] += s[2 * c.position] * g;
        out[2 * f + 1] += s[2 * c.position + 1] * g;
        if (c.fade_in_done < c.fade_in_total) ++c.fade_in_done;
        if (c.fade_out_total > 0 && --c.fade_out_left <= 0) c.playing = false;
        if (++c.position >= length) {
            if (c.loop)
                c.position = c.loop_start;
            else
                c.playing = false;
        }
    }
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    for (Channel& c : channels_)
        if (c.playing && !c.paused) mix_channel(c, out, frames);
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
