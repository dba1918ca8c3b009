// The SDL audio device on SDL's dummy driver, which mixes in real time with no sound card.
// Skipped where SDL has no audio at all.
#include "engine/audio/sdl_audio.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/audio/headless_audio.h"
#include "engine_audio/test_wav.h"

namespace {

using engine::AudioPlay;
using engine::SdlAudioDevice;

class SdlAudio : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        device = SdlAudioDevice::open(4);
        if (!device) GTEST_SKIP() << "no SDL audio driver";
        clip = device->load_clip("tone.wav", test_wav::pcm16(0.5));
        ASSERT_TRUE(clip);
    }
    // Runs the device's update until the channel stops or `limit_ms` of real time passed.
    void wait_until_silent(int channel, int limit_ms) {
        const Uint64 start = SDL_GetTicks64();
        while (device->is_playing(channel) && SDL_GetTicks64() - start < Uint64(limit_ms)) {
            SDL_Delay(5);
            device->update(0.005);
        }
    }

    std::unique_ptr<SdlAudioDevice> device;
    engine::AudioClipPtr clip;
};

TEST_F(SdlAudio, LoadsWavClipsAndRefusesOthers) {
    EXPECT_STREQ(device->backend_name(), "sdl");
    EXPECT_NEAR(clip->length_seconds(), 0.5, 0.01);
    EXPECT_EQ(device->load_clip("bad.wav", "garbage"), nullptr);

    engine::HeadlessAudioDevice other(1);
    EXPECT_FALSE(device->play(0, other.load_clip("h.wav", test_wav::pcm16(0.1)), {}));
    EXPECT_FALSE(device->play(0, nullptr, {}));
    EXPECT_FALSE(device->play(4, clip, {}));
    AudioPlay late;
    late.start_seconds = 0.6f;
    EXPECT_FALSE(device->play(0, clip, late));
    EXPECT_FALSE(device->is_playing(0));
}

TEST_F(SdlAudio, OneShotEndsOnTheAudioThreadAndLoopsGoOn) {
    auto short_clip = device->load_clip("blip.wav", test_wav::pcm16(0.05));
    ASSERT_TRUE(device->play(0, short_clip, {}));
    AudioPlay loop;
    loop.loop = true;
    ASSERT_TRUE(device->play(1, short_clip, loop));
    EXPECT_EQ(device->clip_on(0), short_clip);
    wait_until_silent(0, 3000);
    EXPECT_FALSE(device->is_playing(0));
    EXPECT_EQ(device->clip_on(0), nullptr);
    EXPECT_TRUE(device->is_playing(1));
    EXPECT_EQ(device->clip_on(1), short_clip);

    // Paused, a one-shot waits however long it takes.
    ASSERT_TRUE(device->play(2, short_clip, {}));
    device->pause(2);
    SDL_Delay(120);
    EXPECT_TRUE(device->is_playing(2));
    device->resume(2);
    wait_until_silent(2, 3000);
    EXPECT_FALSE(device->is_playing(2));

    device->stop(1);
    EXPECT_FALSE(device->is_playing(1));
}

TEST_F(SdlAudio, FadeOutStopsAfterItsTimeEvenWhenMuted) {
    AudioPlay loop;
    loop.loop = true;
    loop.volume = 0;
    ASSERT_TRUE(device->play(0, clip, loop));
    device->stop(0, 0.1f);
    EXPECT_TRUE(device->is_playing(0));  // fading, not cut
    wait_until_silent(0, 3000);
    EXPECT_FALSE(device->is_playing(0));

    // A channel plays again at the volume it is given after a fade.
    AudioPlay again;
    again.loop = true;
    again.volume = 0.5f;
    ASSERT_TRUE(device->play(0, clip, again));
    EXPECT_FLOAT_EQ(device->current_gain(0), 0.5f);
    device->stop(0);
    EXPECT_FALSE(device->is_playing(0));

    // A released channel goes silent.
    const int channel = device->acquire_channel();
    ASSERT_TRUE(device->play(channel, clip, again));
    device->release_channel(channel);
    EXPECT_FALSE(device->is_playing(channel));
}

}  // namespace
