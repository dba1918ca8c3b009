/*
 * Turns WAV bytes into float stereo buffers at one output rate, then sums the playing ones into an
 * output block. decode_wav() does the format and rate conversion up front, so mixing needs just a
 * gain and an add per sample. start() ties a buffer to a channel, whose shared state holds
 * position, gain and pause; mix() reads both and advances the position frame by frame. A playing
 * channel must have a buffer, since mix_channel() dereferences it unchecked.
 */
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
    // WAV samples are little-endian, and 8-bit ones are unsigned around 128: byte 0 gives -1, 128
    // gives 0, 255 gives about 0.992.
    switch (info.bits_per_sample) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
        case 24: {
            int32_t v = p[0] | p[1] << 8 | p[2] << 16;
            // Extends the sign of the 24-bit value by hand: 0xFFFFFF is 16777215, less 16777216
            // gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: {
            uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            // Format 3 is IEEE float; decode_wav() has already refused widths other than 32 bits.
            // NaN and infinity become silence here, because a NaN would pass through the final
            // clamp in mix().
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
    // Integer division leaves out an incomplete frame at the end of the data, so the loop below
    // reads whole frames only.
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
    // 100 frames at 22050 Hz become 200 at 44100 Hz, with a step of 0.5: output frame 3 reads
    // position 1.5, halfway between source frames 1 and 2. At least one frame is kept, as start()
    // refuses empty clips.
    const int64_t frames = std::max<int64_t>(1, source_frames * rate / info->sample_rate);
    out->samples.resize(static_cast<size_t>(frames) * 2);
    const double step = static_cast<double>(info->sample_rate) / rate;
    for (int64_t i = 0; i < frames; ++i) {
        const double at = static_cast<double>(i) * step;
        const int64_t a = std::min(static_cast<int64_t>(at), source_frames - 1);
        // The last source frame has no successor and blends with itself, holding its value.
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

Mixer::Mixer(int channels) : channels_(channels), clips_(channels_.size()) {}

bool Mixer::start(int ch, SampleBufferPtr clip, const MixPlay& play) {
    if (!channels_.valid(ch) || !clip || clip->frames() == 0) return false;
    if (!channels_.start(ch, clip->frames(), play.loop, play.volume, play.start_frame,
                         play.fade_in_frames))
        return false;
    // Assigned only after the channel accepts the start, so a refused one leaves the held buffer
    // alone.
    clips_[ch] = std::move(clip);
    return true;
}

void Mixer::stop(int ch, int64_t fade_frames) {
    channels_.stop(ch, fade_frames);
}

void Mixer::set_volume(int ch, float volume) {
    channels_.set_volume(ch, volume);
}

void Mixer::pause(int ch) {
    channels_.pause(ch);
}

void Mixer::resume(int ch) {
    channels_.resume(ch);
}

void Mixer::pause_all() {
    channels_.pause_all();
}

void Mixer::resume_all() {
    channels_.resume_all();
}

bool Mixer::is_playing(int ch) const {
    return channels_.is_playing(ch);
}

const SampleBufferPtr& Mixer::clip(int ch) const {
    // Gives the returned reference something lasting to point at when the channel is bad.
    static const SampleBufferPtr kNone;
    return channels_.valid(ch) ? clips_[ch] : kNone;
}

void Mixer::release_finished() {
    for (int ch = 0; ch < channels_.size(); ++ch)
        if (!channels_.is_playing(ch)) clips_[ch].reset();
}

float Mixer::current_gain(int ch) const {
    return channels_.valid(ch) ? channels_[ch].gain() : 0.0f;
}

int64_t Mixer::position(int ch) const {
    return channels_.is_playing(ch) ? channels_[ch].position : 0;
}

void Mixer::mix_channel(int ch, float* out, int frames) {
    SoundChannel<int64_t>& c = channels_[ch];
    const float* s = clips_[ch]->samples.data();
    const int64_t length = clips_[ch]->frames();
    // advance() can end the sound mid-block; the remaining frames then keep what other channels
    // added. Reading the gain per frame lets a fade move smoothly within a block.
    for (int f = 0; f < frames && c.playing; ++f) {
        const float g = c.gain();
        out[2 * f] += s[2 * c.position] * g;
        out[2 * f + 1] += s[2 * c.position + 1] * g;
        c.advance(1, length);
    }
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    // Channels add into the block, so it must start at zero; with nothing playing it stays silent.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    for (int ch = 0; ch < channels_.size(); ++ch)
        if (channels_.is_playing(ch) && !channels_[ch].paused) mix_channel(ch, out, frames);
    // Clamped once after the full sum: 0.8 + 0.7 - 0.9 gives 0.6, while clamping after each
    // channel would give 0.1.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
