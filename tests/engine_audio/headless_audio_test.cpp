/*
 * Checks a playback device whose sounds move on only by the seconds handed to update(), so the
 * tests need no waiting and no sound card. The fixture gives a test its own device and two
 * generated clips; a test starts a clip on a numbered channel, steps time up to or past a boundary
 * and reads the channel's state back. The last test builds its own device and lets the world's
 * frames do the stepping, for as long as the hookup object lives.
 */
#include "engine/audio/headless_audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_hookup.h"
#include "engine/core/world.h"
#include "engine_audio/test_wav.h"

namespace {

using engine::AudioPlay;
using engine::HeadlessAudioDevice;

class HeadlessAudio : public ::testing::Test {
  protected:
    // Must stay declared before the clips, whose initialisers load through it. With four channels
    // the valid numbers are 0 to 3.
    HeadlessAudioDevice device{4};
    engine::AudioClipPtr half_second = device.load_clip("half.wav", test_wav::pcm16(0.5));
    engine::AudioClipPtr tenth = device.load_clip("tenth.wav", test_wav::pcm16(0.1));
};

TEST_F(HeadlessAudio, ClipLengthComesFromTheHeaderAndBadBytesGiveNoClip) {
    ASSERT_TRUE(half_second);
    EXPECT_EQ(half_second->name(), "half.wav");
    EXPECT_NEAR(half_second->length_seconds(), 0.5, 1e-3);
    // Undecodable bytes give a null clip rather than an exception, so callers have to test the
    // result.
    EXPECT_EQ(device.load_clip("bad.wav", "not a wav at all"), nullptr);
}

TEST_F(HeadlessAudio, OneShotEndsAfterItsLength) {
    ASSERT_TRUE(device.play(0, half_second, {}));
    EXPECT_TRUE(device.is_playing(0));
    EXPECT_EQ(device.clip_on(0), half_second);
    device.update(0.3);
    EXPECT_TRUE(device.is_playing(0));
    EXPECT_NEAR(device.channel(0).position_seconds, 0.3, 1e-9);
    // The two steps add up to 0.6 s, past the clip's 0.5 s. The channel then drops its clip, while
    // played() still keeps the name.
    device.update(0.3);
    EXPECT_FALSE(device.is_playing(0));
    EXPECT_EQ(device.clip_on(0), nullptr);
    EXPECT_EQ(device.played().back(), "half.wav");
}

TEST_F(HeadlessAudio, LoopWrapsToItsStartOffsetUntilStopped) {
    AudioPlay play;
    play.loop = true;
    play.start_seconds = 0.2f;
    ASSERT_TRUE(device.play(1, half_second, play));
    device.update(0.4);  // 0.2 + 0.4 = 0.6 -> wraps to 0.2 + 0.1
    EXPECT_TRUE(device.is_playing(1));
    EXPECT_NEAR(device.channel(1).position_seconds, 0.3, 1e-6);
    // Five more seconds, many times the 0.3 s stretch that loops, show that a loop has no end of
    // its own.
    for (int i = 0; i < 100; ++i) device.update(0.05);
    EXPECT_TRUE(device.is_playing(1));
    device.stop(1);
    EXPECT_FALSE(device.is_playing(1));
}

TEST_F(HeadlessAudio, StopWithFadeRampsDownThenStops) {
    AudioPlay play;
    play.loop = true;
    play.volume = 0.8f;
    ASSERT_TRUE(device.play(0, half_second, play));
    device.stop(0, 0.5f);
    EXPECT_TRUE(device.is_playing(0));
    device.update(0.25);
    // Half of the 0.5 s fade has passed, so half of the 0.8 volume is left.
    EXPECT_NEAR(device.channel(0).effective_volume(), 0.4f, 1e-5);
    device.stop(0, 2.0f);  // a longer fade never extends the running one
    // 0.25 + 0.26 = 0.51 s ends the first fade. Had the 2 s request replaced it, the channel would
    // still be playing here.
    device.update(0.26);
    EXPECT_FALSE(device.is_playing(0));
}

TEST_F(HeadlessAudio, FadeInRampsUpToTheVolume) {
    AudioPlay play;
    // The clip lasts only 0.5 s, so it has to loop to outlive its one-second fade.
    play.loop = true;
    play.fade_in_seconds = 1;
    ASSERT_TRUE(device.play(0, half_second, play));
    EXPECT_FLOAT_EQ(device.channel(0).effective_volume(), 0);
    device.update(0.25);
    EXPECT_NEAR(device.channel(0).effective_volume(), 0.25f, 1e-5);
    device.update(1);
    EXPECT_FLOAT_EQ(device.channel(0).effective_volume(), 1);
}

TEST_F(HeadlessAudio, VolumeIsClampedToZeroOne) {
    // Each pair is the volume asked for and the one stored. NaN has its own case because it
    // compares false with both limits, so a plain range check would let it through.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-1, 0}, {3, 1},
                                             {NAN, 0},     {0, 0},  {1, 1}};
    for (auto [in, out] : cases) {
        // Channel 0 never plays here: a volume is stored on an idle channel too. The play() below
        // takes the other way in, which must clamp alike.
        device.set_volume(0, in);
        EXPECT_FLOAT_EQ(device.channel(0).volume, out) << in;
        AudioPlay play;
        play.volume = in;
        ASSERT_TRUE(device.play(1, half_second, play));
        EXPECT_FLOAT_EQ(device.channel(1).volume, out) << in;
    }
}

TEST_F(HeadlessAudio, PausedChannelsDoNotAdvance) {
    ASSERT_TRUE(device.play(0, tenth, {}));
    ASSERT_TRUE(device.play(1, tenth, {}));
    device.pause(0);
    // Twice the clip's length ends channel 1, while the paused channel 0 keeps its place and still
    // counts as playing.
    device.update(0.2);
    EXPECT_TRUE(device.is_playing(0));
    EXPECT_FALSE(device.is_playing(1));
    device.resume(0);
    device.update(0.2);
    EXPECT_FALSE(device.is_playing(0));

    // While everything is paused, a new sound starts paused too and resumes with the rest.
    device.pause_all();
    // The start is accepted during the pause, and a whole second then passes without using up the
    // 0.1 s clip.
    ASSERT_TRUE(device.play(2, tenth, {}));
    device.update(1);
    EXPECT_TRUE(device.is_playing(2));
    device.resume_all();
    device.update(1);
    EXPECT_FALSE(device.is_playing(2));
}

TEST_F(HeadlessAudio, RefusesBadRequests) {
    auto mono = test_wav::pcm16(0.1);
    engine::HeadlessAudioDevice other(1);
    auto foreign = other.load_clip("x.wav", mono);
    AudioPlay late;
    // Lies past the end of the 0.1 s clip, so play() must refuse it instead of starting a sound
    // that is already over.
    late.start_seconds = 0.2f;
    EXPECT_FALSE(device.play(-1, tenth, {}));
    // One past the last channel of this four-channel device.
    EXPECT_FALSE(device.play(4, tenth, {}));
    EXPECT_FALSE(device.play(0, nullptr, {}));
    EXPECT_FALSE(device.play(0, tenth, late));
    EXPECT_TRUE(device.play(0, foreign, {}));  // same backend: fine
    // Calls on channels that do not exist are ignored.
    device.stop(17, 1);
    device.set_volume(-3, 1);
    device.pause(99);
    EXPECT_FALSE(device.is_playing(99));
}

TEST_F(HeadlessAudio, ChannelsAreReservedUntilReleased) {
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) got.push_back(device.acquire_channel());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    // With every channel reserved the answer is -1, a number that play() refuses.
    EXPECT_EQ(device.acquire_channel(), -1);
    // Reserving and playing are separate: the channel was already taken by acquire_channel(), and
    // release_channel() has to undo both.
    ASSERT_TRUE(device.play(2, half_second, {}));
    device.release_channel(2);
    EXPECT_FALSE(device.is_playing(2));  // a released channel goes silent
    EXPECT_EQ(device.free_channel_count(), 1);
    EXPECT_EQ(device.acquire_channel(), 2);
}

TEST(AudioHookup, TheWorldsRealClockDrivesTheDevice) {
    engine::World world;
    HeadlessAudioDevice device(2);
    auto clip = device.load_clip("c.wav", test_wav::pcm16(0.5));
    {
        engine::AudioHookup hookup(world, device);
        EXPECT_EQ(world.service<engine::AudioDevice>(), &device);
        ASSERT_TRUE(device.play(0, clip, {}));
        world.time().time_scale = 0;  // a game pause does not stop sounds
        // 29 frames of 1/60 s make about 0.483 s, just short of the clip's 0.5 s; two more make
        // about 0.517 s. Stopping short of frame 30 keeps the check off the exact boundary, where
        // rounding would decide.
        for (int i = 0; i < 29; ++i) world.frame(1.0 / 60);
        EXPECT_TRUE(device.is_playing(0));
        for (int i = 0; i < 2; ++i) world.frame(1.0 / 60);
        EXPECT_FALSE(device.is_playing(0));
    }
    // Leaving the block destroyed the hookup, which withdrew the service. The device was declared
    // outside the block, so it is still there to be played on.
    EXPECT_EQ(world.service<engine::AudioDevice>(), nullptr);
    ASSERT_TRUE(device.play(0, clip, {}));
    world.frame(1.0);  // unhooked: the device no longer advances
    EXPECT_TRUE(device.is_playing(0));
}

}  // namespace
