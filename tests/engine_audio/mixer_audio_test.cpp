// The SDL2_mixer device on SDL's dummy audio driver, which mixes in real time with no sound
// card: fades take their real time. Skipped where SDL has no audio at all.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include <SDL_mixer.h>

#include "engine/audio/mixer_audio.h"
#include "test_wav.h"

namespace {

using engine::AudioPlay;
using engine::MixerAudioDevice;

// Every test of this binary gets the dummy driver unless the caller chose one.
class DummyAudioDriver : public ::testing::Environment {
  public:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};
[[maybe_unused]] ::testing::Environment* const kDummyAudio =
    ::testing::AddGlobalTestEnvironment(new DummyAudioDriver);

class MixerFade : public ::testing::Test {
  protected:
    void SetUp() override {
        device = MixerAudioDevice::open(4);
        if (!device) GTEST_SKIP() << "no SDL audio driver";
        clip = device->load_clip("tone.wav", test_wav::pcm16(2.0));
        ASSERT_TRUE(clip);
    }
    // Runs the device's update until the channel stops or `limit_ms` of real time passed;
    // the real milliseconds it took.
    int wait_until_silent(int channel, int limit_ms) {
        const Uint64 start = SDL_GetTicks64();
        while (device->is_playing(channel) && SDL_GetTicks64() - start < Uint64(limit_ms)) {
            SDL_Delay(10);
            device->update(0.01);
        }
        return static_cast<int>(SDL_GetTicks64() - start);
    }

    std::unique_ptr<MixerAudioDevice> device;
    engine::AudioClipPtr clip;
};

TEST_F(MixerFade, StopWithAFadeKeepsPlayingThenEnds) {
    AudioPlay loop;
    loop.loop = true;
    ASSERT_TRUE(device->play(0, clip, loop));
    device->stop(0, 0.3f);
    EXPECT_TRUE(device->is_playing(0));  // fading, not cut
    EXPECT_EQ(device->clip_on(0), clip);
    wait_until_silent(0, 3000);
    EXPECT_FALSE(device->is_playing(0));
    EXPECT_EQ(device->clip_on(0), nullptr);

    // After a fade the channel plays again at the volume it is given.
    AudioPlay again;
    again.volume = 0.5f;
    ASSERT_TRUE(device->play(0, clip, again));
    EXPECT_TRUE(device->is_playing(0));
    device->stop(0);
    EXPECT_FALSE(device->is_playing(0));
}

TEST_F(MixerFade, StoppingEveryChannelAtOnceLeavesNothingPlaying) {
    AudioPlay loop;
    loop.loop = true;
    for (int ch = 0; ch < device->channel_count(); ++ch) ASSERT_TRUE(device->play(ch, clip, loop));
    device->pause(1);  // a paused channel cannot fade: it stops at once
    for (int ch = 0; ch < device->channel_count(); ++ch) device->stop(ch, ch == 0 ? 0.2f : 0);
    for (int ch = 1; ch < device->channel_count(); ++ch) EXPECT_FALSE(device->is_playing(ch)) << ch;
    wait_until_silent(0, 3000);
    EXPECT_FALSE(device->is_playing(0));
}

TEST_F(MixerFade, VolumeSetDuringAFadeInHoldsAfterIt) {
    AudioPlay fade_in;
    fade_in.loop = true;
    fade_in.fade_in_seconds = 0.2f;
    ASSERT_TRUE(device->play(2, clip, fade_in));
    device->set_volume(2, 0.25f);
    const Uint64 start = SDL_GetTicks64();
    while (SDL_GetTicks64() - start < 600) {
        SDL_Delay(10);
        device->update(0.01);
    }
    EXPECT_EQ(Mix_Volume(2, -1), MIX_MAX_VOLUME / 4);
    device->stop(2);
}

}  // namespace
