#pragma once
// Reading the header of a RIFF/WAVE file: the format and the length of its sample data,
// without decoding it. The headless audio device uses it for a clip's length; the SDL
// device's decoder (mixer.h) reads the samples it points at.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct WavInfo {
    int format = 0;           // 1 = integer PCM, 3 = float PCM (others are rejected)
    int channels = 0;         // 1 mono, 2 stereo, ...
    int sample_rate = 0;      // frames per second
    int bits_per_sample = 0;  // 8, 16, 24 or 32
    size_t data_bytes = 0;    // size of the sample data (clipped to what the file holds)
    size_t data_offset = 0;   // where the sample data starts in the file

    // Length of the sound in seconds.
    double length_seconds() const;
};

// Parses the header. On a malformed or unsupported file returns nullopt and sets `error`
// (when given) to a short reason. Never reads outside `bytes`.
std::optional<WavInfo> parse_wav(std::string_view bytes, std::string* error = nullptr);

}  // namespace engine
