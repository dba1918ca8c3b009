#include <vector>

#include "fixture.h"

namespace tween_test {
namespace {

using tween::Clock;
using tween::Ease;

// A float tween on `clock` from 0 to 1 over one second, linear.
tween::Tween one_second(tween::TweenManager& m, float& v, Clock clock) {
    return m.to<float>([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f)
        .set_ease(Ease::Linear)
        .set_clock(clock);
}

TEST_F(TweenTest, GameTimeTweenMovesWithFramesAndCompletesOnTime) {
    float v = 0;
    int completions = 0;
    one_second(tweens, v, Clock::Game).on_complete([&] { ++completions; });
    frames(30);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    frames(29);
    EXPECT_LT(v, 1.0f);
    EXPECT_EQ(completions, 0);
    frames(1);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
    frames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(TweenTest, PauseFreezesGameTimeButNotRealTime) {
    float game = 0, real = 0, fixed = 0;
    bool real_done = false;
    one_second(tweens, game, Clock::Game);
    one_second(tweens, real, Clock::Real).on_complete([&] { real_done = true; });
    one_second(tweens, fixed, Clock::Fixed);
    world.time().time_scale = 0;
    run(2);
    EXPECT_FLOAT_EQ(game, 0.0f);
    EXPECT_FLOAT_EQ(fixed, 0.0f);
    EXPECT_FLOAT_EQ(real, 1.0f);
    EXPECT_TRUE(real_done);
    world.time().time_scale = 1;
    run(0.5);
    EXPECT_NEAR(game, 0.5f, 0.02f);
}

TEST_F(TweenTest, HalfTimeScaleHalvesGameTweenSpeed) {
    float v = 0;
    one_second(tweens, v, Clock::Game);
    world.time().time_scale = 0.5f;
    run(1);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
}

TEST_F(TweenTest, FixedTweenAdvancesOneStepPerFixedStep) {
    float v = 0;
    tweens.to<float>([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f)
        .set_ease(Ease::Linear)
        .set_clock(Clock::Fixed);
    // 0.05 s per frame: two or three fixed steps of 0.02 s each frame.
    std::vector<float> seen;
    for (int i = 0; i < 4 && v < 1; ++i) {
        world.frame(0.05);
        seen.push_back(v);
    }
    // Values only ever land on whole steps: 0.1 of the way per 0.02 s.
    for (float s : seen) EXPECT_NEAR(std::fmod(s * 10 + 1e-4f, 1.0f), 0.0f, 1e-3f) << s;
    EXPECT_NEAR(seen[0], 0.2f, 1e-4f);  // 0.05 s: two whole steps
    EXPECT_NEAR(seen[1], 0.5f, 1e-4f);  // 0.10 s: five steps
    EXPECT_FLOAT_EQ(seen[3], 1.0f);
}

TEST_F(TweenTest, DelayWaitsOnTheTweenClockBeforeReadingTheStart) {
    float v = 0;
    bool started = false;
    one_second(tweens, v, Clock::Game).set_delay(0.5f).on_start([&] { started = true; });
    run(0.25);
    v = 0.5f;  // moved by someone else during the delay: the tween starts from here
    EXPECT_FALSE(started);
    run(0.25);
    EXPECT_TRUE(started);
    run(0.5);
    EXPECT_NEAR(v, 0.75f, 0.01f);
}

TEST_F(TweenTest, ZeroDurationCompletesAtTheFirstUpdate) {
    float v = 0;
    bool done = false;
    tweens.to<float>([&] { return v; }, [&](float x) { v = x; }, 3.0f, 0).on_complete([&] {
        done = true;
    });
    EXPECT_FALSE(done);
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(v, 3.0f);
}

}  // namespace
}  // namespace tween_test
