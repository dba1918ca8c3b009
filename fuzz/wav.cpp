// Sound files as the SDL audio device decodes them (packaged or downloaded). A decoded clip
// must be float stereo at the asked rate, every sample finite and within -1..1, and as long
// as the header's data says once resampled.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/mixer.h"
#include "engine/audio/wav.h"
#include "fuzz_support.h"

void fuzz_one(std::string_view input) {
    for (int rate : {44100, 22050, 48000}) {
        const engine::SampleBufferPtr clip = engine::decode_wav(input, rate);
        if (!clip) continue;
        const auto info = engine::parse_wav(input);
        if (!info || clip->rate != rate || clip->samples.size() % 2 != 0) std::abort();
        const int64_t source_frames = static_cast<int64_t>(
            info->data_bytes / (static_cast<size_t>(info->bits_per_sample / 8) * info->channels));
        const int64_t expected =
            info->sample_rate == rate
                ? source_frames
                : std::max<int64_t>(1, source_frames * rate / info->sample_rate);
        if (clip->frames() != expected) std::abort();
        for (float s : clip->samples)
            if (!std::isfinite(s) || s < -1.0f || s > 1.0f) std::abort();
    }
}
