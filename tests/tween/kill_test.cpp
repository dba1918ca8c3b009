// Killing, completing, pausing: by handle and by target, also from inside callbacks.
#include <vector>

#include "fixture.h"

namespace tween_test {
namespace {

using tween::Ease;

class KillTest : public TweenTest {
  protected:
    // The getter and setter hold `v` by reference, so the float must outlive every update of the
    // tween. Being linear, a tween from 0 stands at end * elapsed / seconds, which the expected
    // values below rely on.
    tween::Tween value_tween(float& v, float end = 1, float seconds = 1) {
        return tweens.to<float>([&v] { return v; }, [&v](float x) { v = x; }, end, seconds)
            .set_ease(Ease::Linear);
    }
    // Only the addresses serve, as keys for the calls by target; the values are not used.
    int owner_a = 0, owner_b = 0;  // two targets
};

TEST_F(KillTest, KillByTargetWithAndWithoutCompleting) {
    struct Case {
        bool complete;
        float value_after;
        int completions;
    };
    for (const Case c : {Case{false, 0.5f, 0}, Case{true, 1.0f, 1}}) {
        SCOPED_TRACE(c.complete);
        float a = 0, b = 0, other = 0;
        int completions = 0, kills = 0;
        value_tween(a).set_target(&owner_a).on_complete([&] { ++completions; }).on_kill([&] {
            ++kills;
        });
        auto seq = tweens.sequence();
        seq.append(value_tween(b)).set_target(&owner_a);
        value_tween(other).set_target(&owner_b);
        run(0.5);
        EXPECT_TRUE(tweens.is_tweening(&owner_a));
        // The count is 2 because the lone tween and the sequence carry the target; the tween
        // inside the sequence is not counted, though it is stopped or finished with it.
        EXPECT_EQ(tweens.kill(&owner_a, c.complete), 2);
        EXPECT_FALSE(tweens.is_tweening(&owner_a));
        EXPECT_FALSE(seq.is_active());
        EXPECT_NEAR(a, c.value_after, 0.01f);
        EXPECT_NEAR(b, c.value_after, 0.01f);
        EXPECT_EQ(completions, c.completions);
        // on_kill runs once in both cases, also when the tween was completed first.
        EXPECT_EQ(kills, 1);
        run(0.25);
        EXPECT_NEAR(a, c.value_after, 0.01f);  // no longer moves
        EXPECT_NEAR(other, 0.75f, 0.01f);      // other targets go on
        // `other` still has a quarter second to go and writes to a float of this pass, so it must
        // be gone before the next pass starts.
        tweens.kill_all();
    }
}

TEST_F(KillTest, CompletingASequenceRunsTheCallbacksItSkips) {
    std::vector<int> order;
    float v = 0;
    auto s = tweens.sequence();
    s.append_callback([&] { order.push_back(1); })
        .append(value_tween(v, 5))
        .append_callback([&] { order.push_back(2); })
        .on_complete([&] { order.push_back(3); });
    // No frame has run, so the completion itself has to run both callbacks in order, take the
    // tween to 5, and only then report its own end.
    s.complete();  // before it ever ran
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(v, 5.0f);
    EXPECT_FALSE(s.is_active());
}

TEST_F(KillTest, InfiniteLoopsNeverCompleteButCanBeKilled) {
    float v = 0;
    bool completed = false;
    auto t =
        value_tween(v).set_loops(-1).set_target(&owner_a).on_complete([&] { completed = true; });
    // Three whole loops and a quarter of the fourth: 3.25 s leaves v at 0.25.
    run(3.25);
    EXPECT_NEAR(v, 0.25f, 0.02f);
    // An endless tween has no end to jump to: completing leaves it active and counts 0. Killing
    // with completion still removes it and counts 1, but on_complete stays silent.
    t.complete();
    EXPECT_EQ(tweens.complete(&owner_a), 0);
    EXPECT_TRUE(t.is_active());
    EXPECT_EQ(tweens.kill(&owner_a, true), 1);
    EXPECT_FALSE(t.is_active());
    EXPECT_FALSE(completed);
}

TEST_F(KillTest, SequenceKilledFromItsOwnCallback) {
    float v = 0;
    int after = 0, completions = 0, kills = 0;
    tween::Sequence s = tweens.sequence();
    // The kill comes at 0.5 s, when the next callback is due at the very same time. Neither that
    // callback nor the tween to 9 may run, so v stays at 1.
    s.append(value_tween(v, 1, 0.5f))
        .append_callback([&] { s.kill(); })
        .append_callback([&] { ++after; })
        .append(value_tween(v, 9, 0.5f))
        .on_complete([&] { ++completions; })
        .on_kill([&] { ++kills; });
    run(1.5);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(KillTest, CallbacksMayKillCompleteAndMakeAnyTween) {
    // One tween's update kills the whole target group, both earlier and later in the list;
    // another completes its own sequence; a third makes a new tween.
    float early = 0, late = 0, maker = 0, made = 0, seq_v = 0;
    int made_count = 0;
    value_tween(early).set_target(&owner_a);
    tween::Tween killer = value_tween(late);
    killer.set_target(&owner_a).on_update([&] {
        // `late` passes 0.25 after 15 or 16 frames, so `early` stops at 0.25 or 0.267, both within
        // the tolerance below.
        if (late > 0.25f) tweens.kill(&owner_a);
    });
    value_tween(late, 1, 2).set_target(&owner_a);
    tween::Sequence s = tweens.sequence();
    // Completing at 0.1 s runs the appended callback early, giving the first count; the tween made
    // at about 0.1 s ends near 0.6 s and gives the second.
    s.append(value_tween(seq_v, 1, 1))
        .insert_callback(0.1f, [&] { s.complete(); })
        .append_callback([&] { ++made_count; });
    value_tween(maker, 1, 0.1f).on_complete([&] {
        value_tween(made, 1, 0.5f).on_complete([&] { ++made_count; });
    });
    run(1);
    EXPECT_NEAR(early, 0.27f, 0.02f);
    EXPECT_FLOAT_EQ(seq_v, 1.0f);
    EXPECT_FLOAT_EQ(made, 1.0f);
    EXPECT_EQ(made_count, 2);
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(KillTest, CompletingItsOwnTargetFromItsUpdateFinishesEveryTweenOnce) {
    float a = 0, b = 0;
    int completions = 0;
    auto count = [&] { ++completions; };
    tween::Tween first = value_tween(a, 2);
    // `a` gains 2 per second and passes 0.5 after about a quarter second. The kill then completes
    // the tween whose update is still running as well as `b`, and each may count only once.
    first.set_target(&owner_a).on_complete(count).on_update([&] {
        if (a > 0.5f) tweens.kill(&owner_a, true);
    });
    value_tween(b, 3).set_target(&owner_a).on_complete(count);
    run(0.5);
    EXPECT_FLOAT_EQ(a, 2.0f);
    EXPECT_FLOAT_EQ(b, 3.0f);
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(first.is_active());
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(KillTest, KillInsideOnCompleteAndOnKillIsHarmless) {
    float v = 0;
    int kills = 0;
    tween::Tween t = value_tween(v, 1, 0.1f);
    // Both callbacks call back into a tween that is already ending. on_kill must not set itself
    // off again through either kill, or `kills` would pass 1.
    t.on_complete([&] { t.kill(true); }).on_kill([&] {
        ++kills;
        t.kill();
        tweens.kill_all(true);
    });
    run(0.5);
    EXPECT_EQ(kills, 1);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(KillTest, CallbackThatReplacesItselfKeepsRunning) {
    float v = 0;
    int first = 0, second = 0;
    tween::Tween t = value_tween(v);
    t.on_update([&] {
        ++first;
        // This replaces the stored callback while its own body is running, so the running one must
        // stay alive until it returns. The new one first runs in the next frame: one call of the
        // first, then two of the second.
        t.on_update([&] { ++second; });
    });
    frames(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(KillTest, PauseAndPlayByHandleAndTarget) {
    float v = 0;
    tween::Tween t = value_tween(v).set_target(&owner_a);
    run(0.25);
    t.pause();
    EXPECT_FALSE(t.is_playing());
    EXPECT_TRUE(t.is_active());
    // A paused tween is still active but no longer counts as tweening its target.
    EXPECT_FALSE(tweens.is_tweening(&owner_a));
    run(0.5);
    EXPECT_NEAR(v, 0.25f, 0.01f);
    EXPECT_EQ(tweens.play(&owner_a), 1);
    // Play resumes from 0.25 without catching up on the paused half second, so another quarter
    // second gives 0.5.
    run(0.25);
    EXPECT_NEAR(v, 0.5f, 0.01f);
    EXPECT_EQ(tweens.pause(&owner_a), 1);
    run(1);
    EXPECT_NEAR(v, 0.5f, 0.01f);
}

TEST_F(KillTest, HandlesOfGoneTweensAreInert) {
    float v = 0;
    tween::Tween t = value_tween(v, 1, 0.1f);
    run(0.5);
    EXPECT_FALSE(t.is_active());
    // The tween ended by itself at 0.1 s. Setting loops or playing through the old handle must not
    // revive it, and completing or killing must not reach the new on_complete, which would fail
    // the test.
    t.set_loops(-1).on_complete([] { FAIL(); }).play();
    t.complete();
    t.kill(true);
    tween::Tween empty;
    empty.kill();
    EXPECT_FALSE(empty.is_active());
    EXPECT_EQ(t.duration(), 0.f);
    run(0.5);
    EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(KillTest, TweensMadeDuringAnUpdateFirstMoveAtTheNextOne) {
    float v = 0, w = 0;
    // The zero-length tween ends in the first frame and makes the second in the middle of that
    // update. `w` must wait for the next frame and then move by one frame's share, 1/60.
    value_tween(v, 1, 0).on_complete([&] { value_tween(w, 1, 1); });
    frames(1);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FLOAT_EQ(w, 0.0f);
    frames(1);
    EXPECT_NEAR(w, 1 / 60.f, 1e-4f);
}

}  // namespace
}  // namespace tween_test
