/*
 * Reads the header of a RIFF/WAVE file held in memory. After checking the outer signature, the
 * parser walks the chunks, taking the format fields from the fmt chunk and the place and size of
 * the samples from the data chunk, which must come later and ends the walk. The collected values
 * are range-checked only after the walk, so a returned result has passed those checks. The sample
 * bytes themselves are not looked at.
 */
#include "engine/audio/wav.h"

#include <cstdint>

namespace engine {

namespace {

// Little-endian: bytes 44 AC 00 00 (hex) give 44100. The casts through unsigned char keep bytes
// from 0x80 up from sign-extending. The caller must ensure that four bytes exist at `at`.
uint32_t read_u32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint16_t read_u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                                 static_cast<unsigned char>(b[at + 1]) << 8);
}

std::optional<WavInfo> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

double WavInfo::length_seconds() const {
    const double frame_bytes = static_cast<double>(channels) * (bits_per_sample / 8);
    // Fewer than 8 bits per sample makes the frame size 0, so this also guards the division below.
    if (sample_rate <= 0 || frame_bytes <= 0) return 0;
    // The integer division drops a partial last frame: 10 bytes of 16-bit stereo (4 per frame)
    // count as 2 frames.
    return static_cast<double>(data_bytes / static_cast<size_t>(frame_bytes)) / sample_rate;
}

std::optional<WavInfo> parse_wav(std::string_view b, std::string* error) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
        return fail(error, "not a RIFF/WAVE file");
    WavInfo info;
    bool have_fmt = false;
    size_t at = 12;
    // Chunks: 4-byte id, 4-byte size, payload padded to an even size.
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const size_t size = read_u32(b, at + 4);
        const size_t body = at + 8;
        // The loop condition keeps `body` within the file, so this cannot wrap below zero.
        const size_t available = b.size() - body;
        if (id == "fmt ") {
            if (size < 16 || available < 16) return fail(error, "fmt chunk too short");
            info.format = read_u16(b, body);
            info.channels = read_u16(b, body + 2);
            // A rate too large for an int turns negative here and is refused by the range check at
            // the end.
            info.sample_rate = static_cast<int>(read_u32(b, body + 4));
            info.bits_per_sample = read_u16(b, body + 14);
            // WAVE_FORMAT_EXTENSIBLE keeps the real format in its sub-format GUID.
            if (info.format == 0xFFFE && size >= 26 && available >= 26)
                info.format = read_u16(b, body + 24);
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt) return fail(error, "data chunk before fmt chunk");
            info.data_offset = body;
            info.data_bytes = size < available ? size : available;  // a truncated file
            break;
        }
        // A chunk that runs past the end has nothing after it; stopping also keeps `at` from
        // moving beyond the file.
        if (size > available) break;
        // An odd size skips its padding byte too: a 5-byte payload advances by 6.
        at = body + size + (size & 1);
    }
    if (!have_fmt) return fail(error, "no fmt chunk");
    // Zero can mean "not found" because a payload never starts before byte 20.
    if (info.data_offset == 0) return fail(error, "no data chunk");
    if (info.format != 1 && info.format != 3) return fail(error, "not PCM");
    if (info.channels < 1 || info.channels > 8) return fail(error, "bad channel count");
    if (info.sample_rate < 1000 || info.sample_rate > 384000) return fail(error, "bad sample rate");
    if (info.bits_per_sample != 8 && info.bits_per_sample != 16 && info.bits_per_sample != 24 &&
        info.bits_per_sample != 32)
        return fail(error, "bad bits per sample");
    return info;
}

}  // namespace engine
