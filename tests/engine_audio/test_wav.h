#pragma once
// Builds WAV file bytes for tests: 16-bit PCM of a quiet sine, or any format around given
// sample bytes.
#include <cmath>
#include <cstdint>
#include <string>

namespace test_wav {

inline void put_u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void put_u16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// A WAV of `seconds` at `rate` with `channels`; `extra_chunk` goes between fmt and data.
inline std::string pcm16(double seconds, int rate = 22050, int channels = 1,
                         const std::string& extra_chunk = {}) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            put_u16(data, static_cast<uint16_t>(static_cast<int16_t>(
                              1000 * std::sin(f * 2 * 3.14159265 * 440 / rate))));
    std::string s = "RIFF";
    put_u32(s, static_cast<uint32_t>(4 + 24 + extra_chunk.size() + 8 + data.size()));
    s += "WAVEfmt ";
    put_u32(s, 16);
    put_u16(s, 1);
    put_u16(s, static_cast<uint16_t>(channels));
    put_u32(s, static_cast<uint32_t>(rate));
    put_u32(s, static_cast<uint32_t>(rate * channels * 2));
    put_u16(s, static_cast<uint16_t>(channels * 2));
    put_u16(s, 16);
    s += extra_chunk;
    s += "data";
    put_u32(s, static_cast<uint32_t>(data.size()));
    s += data;
    return s;
}

// A WAV of format `format` (1 integer PCM, 3 float) around the raw sample bytes `data`.
inline std::string wav(int format, int bits, int channels, int rate, const std::string& data) {
    std::string s = "RIFF";
    put_u32(s, static_cast<uint32_t>(4 + 24 + 8 + data.size()));
    s += "WAVEfmt ";
    put_u32(s, 16);
    put_u16(s, static_cast<uint16_t>(format));
    put_u16(s, static_cast<uint16_t>(channels));
    put_u32(s, static_cast<uint32_t>(rate));
    put_u32(s, static_cast<uint32_t>(rate * channels * bits / 8));
    put_u16(s, static_cast<uint16_t>(channels * bits / 8));
    put_u16(s, static_cast<uint16_t>(bits));
    s += "data";
    put_u32(s, static_cast<uint32_t>(data.size()));
    s += data;
    return s;
}

}  // namespace test_wav
