// The software mixer and its WAV decoder, driven frame by frame (no audio thread).
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine_audio/test_wav.h"

namespace {

using engine::decode_wav;
using engine::Mixer;
using engine::MixPlay;
using engine::SampleBuffer;
using engine::SampleBufferPtr;

// Output rate of the decoder tests and source rate of all their clips but the 22050 Hz one, so
// only that one is resampled.
constexpr int kRate = 44100;

// Packs samples as 16-bit WAV data. The cast through int16_t keeps a negative value's two's
// complement bits when it becomes unsigned.
std::string le16(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) test_wav::put_u16(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
    return s;
}

std::string le_float(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) {
        uint32_t bits;
        // Copies the bits unchanged, so a NaN reaches the decoder as a NaN.
        std::memcpy(&bits, &v, sizeof bits);
        test_wav::put_u32(s, bits);
    }
    return s;
}

TEST(DecodeWav, EveryPcmFormatBecomesFloatStereoAtTheOutputRate) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<float> samples;  // interleaved left, right
    };
    // Integer samples are divided by their full scale: 16384 / 32768 = 0.5 and -32768 gives -1.
    // Byte strings holding zeros are built with an explicit length, since a plain C string would
    // end at the first zero. At 22050 Hz two frames become four, read at source positions 0, 0.5,
    // 1 and 1.5: that gives 0, 0.25 and 0.5, and the last position, with no later frame to blend
    // towards, holds 0.5.
    const Case cases[] = {
        {"16-bit mono goes to both sides",
         test_wav::wav(1, 16, 1, kRate, le16({16384, -32768})),
         {0.5f, 0.5f, -1, -1}},
        {"16-bit stereo keeps its sides",
         test_wav::wav(1, 16, 2, kRate, le16({16384, -16384})),
         {0.5f, -0.5f}},
        {"8-bit is unsigned",
         test_wav::wav(1, 8, 1, kRate, std::string("\xC0\x00", 2)),
         {0.5f, 0.5f, -1, -1}},
        {"24-bit",
         test_wav::wav(1, 24, 1, kRate, std::string("\x00\x00\x40\x00\x00\xC0", 6)),
         {0.5f, 0.5f, -0.5f, -0.5f}},
        {"32-bit integers",
         test_wav::wav(1, 32, 1, kRate, std::string("\x00\x00\x00\x40", 4)),
         {0.5f, 0.5f}},
        {"32-bit floats, the unplayable silenced",
         test_wav::wav(3, 32, 1, kRate, le_float({0.25f, NAN, 7.0f})),
         {0.25f, 0.25f, 0, 0, 1, 1}},
        {"four channels keep the first two",
         test_wav::wav(1, 16, 4, kRate, le16({16384, -16384, 32767, 32767})),
         {0.5f, -0.5f}},
        {"22.05 kHz is resampled linearly",
         test_wav::wav(1, 16, 1, 22050, le16({0, 16384})),
         {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        std::string error;
        SampleBufferPtr b = decode_wav(c.bytes, kRate, &error);
        ASSERT_TRUE(b) << c.what << ": " << error;
        EXPECT_EQ(b->rate, kRate) << c.what;
        // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(b->samples.size(), c.samples.size()) << c.what;
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_NEAR(b->samples[i], c.samples[i], 1e-4) << c.what << " sample " << i;
    }
}

TEST(DecodeWav, RefusesWhatItCannotPlay) {
    // The arguments of wav() are format tag, bits, channels, rate and data; tag 3 means floats. In
    // the last case a 16-bit stereo frame needs four bytes and the data has two.
    const std::pair<const char*, std::string> cases[] = {
        {"not a wav", "garbage bytes"},
        {"16-bit floats", test_wav::wav(3, 16, 1, kRate, le16({1, 2}))},
        {"no samples", test_wav::wav(1, 16, 1, kRate, "")},
        {"half a frame", test_wav::wav(1, 16, 2, kRate, le16({1}))},
    };
    for (const auto& [what, bytes] : cases) {
        std::string error;
        EXPECT_EQ(decode_wav(bytes, kRate, &error), nullptr) << what;
        // A refusal must also leave a reason in the error string.
        EXPECT_FALSE(error.empty()) << what;
    }
}

// A clip whose frame i holds the value (i + 1) / 100 on both sides, so the output names
// the frame that was played.
SampleBufferPtr ramp(int frames) {
    auto b = std::make_shared<SampleBuffer>();
    b->rate = kRate;
    for (int i = 0; i < frames; ++i) {
        // Counting from 1 keeps the first frame at 0.01, so it can't be mistaken for silence.
        b->samples.push_back((i + 1) / 100.0f);
        b->samples.push_back((i + 1) / 100.0f);
    }
    return b;
}

// Suits tests of gain, where the position in the clip must not matter. Zero frames give an empty
// clip, which start() refuses.
SampleBufferPtr constant(int frames, float value) {
    auto b = std::make_shared<SampleBuffer>();
    b->rate = kRate;
    b->samples.assign(static_cast<size_t>(frames) * 2, value);
    return b;
}

// The left samples of the next `frames` frames.
std::vector<float> mix_left(Mixer& m, int frames) {
    // The 9 lies outside the output range, so a frame that mix() failed to overwrite would show up
    // in the result.
    std::vector<float> out(static_cast<size_t>(frames) * 2, 9.0f);
    m.mix(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) left.push_back(out[static_cast<size_t>(i) * 2]);
    return left;
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "frame " << i;
}

TEST(Mixer, OneShotPlaysEachFrameOnceThenEnds) {
    Mixer m(2);
    ASSERT_TRUE(m.start(0, ramp(4), {}));
    expect_near(mix_left(m, 3), {0.01f, 0.02f, 0.03f});
    EXPECT_TRUE(m.is_playing(0));  // one frame left
    // The clip ends inside this block: its last frame plays and the rest of the block is filled
    // with silence.
    expect_near(mix_left(m, 3), {0.04f, 0, 0});
    EXPECT_FALSE(m.is_playing(0));
    // The samples stay held until the caller's thread lets go of them.
    EXPECT_TRUE(m.clip(0));
    // Ending a sound in mix() doesn't drop its samples; this separate call does, so they are not
    // let go during mixing.
    m.release_finished();
    EXPECT_FALSE(m.clip(0));
}

TEST(Mixer, LoopRepeatsFromItsStartOffsetUntilStopped) {
    Mixer m(1);
    MixPlay play;
    play.loop = true;
    play.start_frame = 2;
    ASSERT_TRUE(m.start(0, ramp(4), play));
    // Starting at frame 2 of 4 leaves frames 2 and 3, heard as 0.03 and 0.04. The wrap returns to
    // the offset and not to frame 0.
    expect_near(mix_left(m, 6), {0.03f, 0.04f, 0.03f, 0.04f, 0.03f, 0.04f});
    EXPECT_TRUE(m.is_playing(0));
    m.stop(0);
    EXPECT_FALSE(m.is_playing(0));
    expect_near(mix_left(m, 2), {0, 0});
}

TEST(Mixer, StartOffsetMustLieInsideTheClip) {
    Mixer m(1);
    MixPlay play;
    play.start_frame = 3;  // the last frame
    ASSERT_TRUE(m.start(0, ramp(4), play));
    expect_near(mix_left(m, 2), {0.04f, 0});
    play.start_frame = 4;  // just past it
    EXPECT_FALSE(m.start(0, ramp(4), play));
    EXPECT_FALSE(m.start(0, nullptr, {}));
    // An empty clip has no frame to start on, so even offset 0 is refused.
    EXPECT_FALSE(m.start(0, constant(0, 0), {}));
    EXPECT_FALSE(m.start(1, ramp(4), {}));
    EXPECT_FALSE(m.start(-1, ramp(4), {}));
}

TEST(Mixer, FadesRampTheGain) {
    Mixer m(1);
    MixPlay play;
    play.loop = true;
    play.fade_in_frames = 4;
    ASSERT_TRUE(m.start(0, constant(8, 1), play));
    // With a constant clip of 1 the output is the gain itself. Frame n of the fade gets n / 4, so
    // the first frame is silent and full gain arrives at frame 4.
    expect_near(mix_left(m, 6), {0, 0.25f, 0.5f, 0.75f, 1, 1});

    m.stop(0, 4);
    m.stop(0, 100);  // a longer fade never lengthens the running one
    // 1 and then 0.75 are the steps of the four-frame fade; one of 100 frames would have given
    // 0.99 second.
    expect_near(mix_left(m, 2), {1, 0.75f});
    EXPECT_TRUE(m.is_playing(0));
    m.stop(0, 1);  // a shorter one takes over
    EXPECT_NEAR(m.current_gain(0), 1.0f, 1e-6);
    // A one-frame fade plays a single frame before silence, and the channel has ended by the end
    // of this block.
    expect_near(mix_left(m, 2), {1, 0});
    EXPECT_FALSE(m.is_playing(0));
}

TEST(Mixer, VolumeScalesAndHoldsThroughAFadeIn) {
    Mixer m(1);
    MixPlay play;
    play.loop = true;
    play.volume = 0.5f;
    play.fade_in_frames = 2;
    ASSERT_TRUE(m.start(0, constant(8, 0.8f), play));
    // 0.8 x 0.5 volume is 0.4 at full gain; the second of the two fade frames has half of that,
    // 0.2.
    expect_near(mix_left(m, 2), {0, 0.2f});
    m.set_volume(0, 0.25f);  // during the fade: the fade ends at the new volume
    // Again 0.2, but now from 0.8 x 0.25 at full gain.
    expect_near(mix_left(m, 2), {0.2f, 0.2f});
    m.set_volume(0, 7);  // clamped to 1
    expect_near(mix_left(m, 1), {0.8f});
}

TEST(Mixer, PausedChannelsHoldTheirPlace) {
    Mixer m(2);
    ASSERT_TRUE(m.start(0, ramp(4), {}));
    expect_near(mix_left(m, 1), {0.01f});
    m.pause(0);
    expect_near(mix_left(m, 3), {0, 0, 0});
    EXPECT_TRUE(m.is_playing(0));
    m.resume(0);
    // The three silent frames used up none of the clip, so frame 1 comes next.
    expect_near(mix_left(m, 1), {0.02f});

    // A paused channel cannot fade out: it stops at once.
    m.pause(0);
    m.stop(0, 100);
    // Paused channels make no progress, so a fade of 100 frames would never finish.
    EXPECT_FALSE(m.is_playing(0));

    // While everything is paused, a new sound waits with the rest.
    m.pause_all();
    ASSERT_TRUE(m.start(1, ramp(4), {}));
    m.resume(1);  // one channel cannot leave a pause of everything
    expect_near(mix_left(m, 2), {0, 0});
    m.resume_all();
    // The first frame is heard only now, so the wait cost the new sound nothing.
    expect_near(mix_left(m, 1), {0.01f});
}

TEST(Mixer, ChannelsAddUpAndTheSumIsClamped) {
    Mixer m(3);
    ASSERT_TRUE(m.start(0, constant(4, 0.3f), {}));
    ASSERT_TRUE(m.start(1, constant(2, 0.3f), {}));
    // Channel 1 has two frames and channel 0 four, so the third frame is channel 0 alone.
    expect_near(mix_left(m, 3), {0.6f, 0.6f, 0.3f});
    // Channel 0 still has a frame left here; starting on a busy channel replaces its sound.
    ASSERT_TRUE(m.start(0, constant(4, 0.8f), {}));
    ASSERT_TRUE(m.start(2, constant(4, -0.9f), {}));
    ASSERT_TRUE(m.start(1, constant(4, -0.9f), {}));
    expect_near(mix_left(m, 1), {-1});
}

}  // namespace
