/*
 * Runs parse_wav on WAV bytes built in memory, so no sound files are needed. Well-formed input
 * must give back the format and length it was built with, and input cut off inside its samples is
 * still accepted, with the length cut to match. Damaged headers must give no result and an error
 * text. The damage is done at fixed offsets, which hold only while pcm16 writes a 12-byte RIFF
 * header, a 24-byte fmt chunk and then the data chunk.
 */
#include "engine/audio/wav.h"

#include <gtest/gtest.h>

#include "engine_audio/test_wav.h"

namespace {

using engine::parse_wav;

TEST(Wav, ReadsFormatAndLength) {
    struct Case {
        const char* what;
        std::string bytes;
        int channels, rate;
        double seconds;
    };
    // The size field says 3 and leaves out the pad byte, so the parser has to skip 8 + 3 + 1 = 12
    // bytes; without the pad it would look for "data" one byte early.
    std::string odd_list = "LIST";
    test_wav::put_u32(odd_list, 3);
    odd_list += "abc";
    odd_list.push_back('\0');  // pad byte of an odd-sized chunk
    const Case cases[] = {
        {"mono", test_wav::pcm16(0.5, 22050, 1), 1, 22050, 0.5},
        {"stereo", test_wav::pcm16(0.25, 44100, 2), 2, 44100, 0.25},
        {"odd chunk before data", test_wav::pcm16(0.1, 8000, 1, odd_list), 1, 8000, 0.1},
    };
    for (const Case& c : cases) {
        std::string error;
        auto info = parse_wav(c.bytes, &error);
        ASSERT_TRUE(info) << c.what << ": " << error;
        EXPECT_EQ(info->channels, c.channels) << c.what;
        EXPECT_EQ(info->sample_rate, c.rate) << c.what;
        EXPECT_EQ(info->bits_per_sample, 16) << c.what;
        EXPECT_NEAR(info->length_seconds(), c.seconds, 1e-3) << c.what;
    }
}

TEST(Wav, TruncatedDataIsClippedToTheFile) {
    std::string bytes = test_wav::pcm16(1.0, 10000, 1);
    // The file has 44 header bytes and 20000 of samples; half of 20044 leaves 9978 sample bytes,
    // or 4989 frames, about 0.499 s, while the header still claims 20000.
    bytes.resize(bytes.size() / 2);
    auto info = parse_wav(bytes);
    ASSERT_TRUE(info);
    EXPECT_LE(info->data_offset + info->data_bytes, bytes.size());
    EXPECT_NEAR(info->length_seconds(), 0.5, 0.01);
}

TEST(Wav, RejectsMalformedFiles) {
    const std::string good = test_wav::pcm16(0.1);
    // Overwrites bytes of a fresh copy in place, so the later offsets stay valid. Patches
    // containing zero bytes need an explicit length, or the string would end at the first zero.
    auto with = [&](size_t at, std::string patch) {
        std::string s = good;
        s.replace(at, patch.size(), patch);
        return s;
    };
    std::string huge_fmt = good;
    // Sizes are little-endian, so these four bytes make 0x7FFFFFFF, a value that overflows a
    // signed 32-bit sum once an offset is added.
    huge_fmt[16] = '\xFF';  // fmt chunk size far beyond the file
    huge_fmt[17] = '\xFF';
    huge_fmt[18] = '\xFF';
    huge_fmt[19] = '\x7F';
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short", "RIFF"},
        {"not riff", with(0, "RIFX")},
        {"not wave", with(8, "AVI ")},
        {"no fmt", good.substr(0, 12) + good.substr(36)},
        {"not pcm", with(20, std::string("\x02\x00", 2))},
        {"zero channels", with(22, std::string("\x00\x00", 2))},
        {"zero rate", with(24, std::string(4, '\0'))},
        {"12 bits", with(34, std::string("\x0C\x00", 2))},
        {"header only", good.substr(0, 36)},
        {"fmt size beyond file", huge_fmt},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_FALSE(parse_wav(bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

}  // namespace
