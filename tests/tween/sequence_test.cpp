/*
 * Checks how sequences lay tweens, pauses and callbacks on one timeline, and how loops, easing,
 * clocks and nesting act on it. A test builds its sequence completely, steps simulated time with
 * run or frames, then compares node transforms, captured values and counters with figures worked
 * out from the timeline. Callbacks whose moment matters write a name and the game time into a
 * shared log, which is read back for order and time. Building has to come before the first step,
 * since a sequence that has started takes no more parts.
 */
#include <string>
#include <vector>

#include "fixture.h"

namespace tween_test {
namespace {

using engine::Vec3;
using tween::Ease;
using tween::LoopType;

class SequenceTest : public TweenTest {
  protected:
    // Game seconds at which `name` happened.
    void mark(const std::string& name) { log.push_back({name, world.time().time}); }
    // Returns the first time logged under the name. The -1 for a name that never fired lies far
    // from any expected time, so the comparison fails instead of passing by chance.
    double time_of(const std::string& name) const {
        for (auto& [n, t] : log)
            if (n == name) return t;
        return -1;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [n, t] : log) out.push_back(n);
        return out;
    }
    // Entries stay in the order the callbacks fired, which is what the order check relies on.
    std::vector<std::pair<std::string, double>> log;
    engine::Node& node = world.create_node("N");
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbacksRunInOrderAtTheirTimes) {
    auto s = tweens.sequence();
    s.append(tweens.move(node, {1, 0, 0}, 0.5f).set_ease(Ease::Linear))
        .join(tweens.scale(node, 2.f, 0.25f).set_ease(Ease::Linear))
        .append_interval(1)
        .append_callback([&] { mark("after interval"); })
        .append(tweens.move(node, {1, 1, 0}, 0.5f).set_ease(Ease::Linear))
        .prepend_callback([&] { mark("first"); })
        .insert_callback(0.25f, [&] { mark("quarter"); })
        .on_complete([&] { mark("complete"); });
    // 0.5 for the first move, 1 for the pause and 0.5 for the second move. The joined scale ends
    // inside the first move, and callbacks take no time.
    EXPECT_FLOAT_EQ(s.duration(), 2.0f);

    run(0.25);
    // The joined scale runs alongside the first move.
    expect_near(node.local_scale(), {2, 2, 2});
    expect_near(node.position(), {0.5f, 0, 0}, 0.02f);
    run(0.25);
    expect_near(node.position(), {1, 0, 0});
    // Brings the total to 1.75 s: the pause ended at 1.5, so the second move is half done and y is
    // 0.5.
    run(1.25);
    // The second move starts from where the first ended.
    expect_near(node.position(), {1, 0.5f, 0}, 0.02f);
    run(0.5);
    expect_near(node.position(), {1, 1, 0});

    EXPECT_EQ(names(),
              (std::vector<std::string>{"first", "quarter", "after interval", "complete"}));
    // A callback fires on the frame that reaches its time, so it may be logged up to one frame
    // away from it; the extra 1e-6 absorbs rounding.
    const double frame = kFrame + 1e-6;
    EXPECT_NEAR(time_of("first"), kFrame, 1e-6);  // at the first update
    EXPECT_NEAR(time_of("quarter"), 0.25, frame);
    EXPECT_NEAR(time_of("after interval"), 1.5, frame);
    EXPECT_NEAR(time_of("complete"), 2.0, frame);
    EXPECT_FALSE(s.is_active());
}

TEST_F(SequenceTest, InsertPlacesTweensAtAbsoluteTimes) {
    float a = 0, b = 0;
    auto s = tweens.sequence();
    s.insert(0.5f, tweens.to<float>([&] { return b; }, [&](float v) { b = v; }, 1.0f, 0.5f))
        .insert(0, tweens.to<float>([&] { return a; }, [&](float v) { a = v; }, 1.0f, 0.25f));
    // The duration is the latest end, 0.5 + 0.5, and not the sum of 0.5 and 0.25; the tweens are
    // also inserted in reverse order of time on purpose.
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);
    run(0.4);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    run(0.6);
    EXPECT_FLOAT_EQ(b, 1.0f);
}

TEST_F(SequenceTest, EmptySequenceCompletesAtOnceEvenWithInfiniteLoops) {
    int done = 0, called = 0;
    tweens.sequence().on_complete([&] { ++done; });
    // With no length, endless loops would never let time advance, so the sequence has to run its
    // callback once and complete.
    tweens.sequence().append_callback([&] { ++called; }).set_loops(-1).on_complete([&] { ++done; });
    frames(1);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(SequenceTest, LoopsRestartFromTheStartValues) {
    // The steering hint: up, left, right; three times, each time from the start.
    node.set_position({0, 0, 0});
    int callbacks = 0, completions = 0;
    auto s = tweens.sequence();
    s.append(tweens.move(node, {0, 1.5f, 0}, 0.5f))
        .append(tweens.move(node, {-1.5f, 1.5f, 0}, 0.5f))
        .append(tweens.move(node, {1.5f, 1.5f, 0}, 1.0f))
        .append_callback([&] { ++callbacks; })
        .set_loops(3)
        .on_complete([&] { ++completions; });
    // One loop lasts 0.5 + 0.5 + 1 = 2 s, so this stops right at the end of the first.
    run(2.0);
    EXPECT_EQ(callbacks, 1);
    // Just into the second loop: back near the start, rising again.
    frames(1);
    // Had the loop gone on from the end values, y would still be 1.5 and x 1.5.
    EXPECT_LT(node.position().y, 0.2f);
    EXPECT_NEAR(node.position().x, 0, 1e-4f);
    run(4.0);
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(completions, 1);
    expect_near(node.position(), {1.5f, 1.5f, 0});
}

TEST_F(SequenceTest, YoyoSequenceRunsBackAndItsCallbacksFireEachWay) {
    int hits = 0;
    auto s = tweens.sequence();
    s.append(tweens.move_axis(node, tween::Axis::X, 2, 1).set_ease(Ease::Linear))
        .insert_callback(0.5f, [&] { ++hits; })
        .set_loops(2, LoopType::Yoyo);
    // One second out and half a second back puts x at 1. The callback is passed at 0.5 s and again
    // at 1.5 s on the way back.
    run(1.5);
    EXPECT_NEAR(node.position().x, 1, 0.02f);
    EXPECT_EQ(hits, 2);
    run(0.5);
    EXPECT_NEAR(node.position().x, 0, 1e-4f);
    EXPECT_FALSE(s.is_active());
}

TEST_F(SequenceTest, SequenceEaseBendsTheTimeOfWhatItHolds) {
    // The pop effect: scale and move together, then a pause, the whole eased out cubically.
    node.set_local_scale({0, 0, 0});
    auto s = tweens.sequence();
    s.append(tweens.scale(node, 1.f, 2).set_ease(Ease::Linear))
        .join(tweens.move(node, {0, 1, 0}, 2).set_ease(Ease::Linear))
        .append_interval(0.2f)
        .set_ease(Ease::OutCubic)
        .set_clock(tween::Clock::Real);
    // Game time stands still from here, so any progress proves that the sequence follows the real
    // clock.
    world.time().time_scale = 0;
    run(1.1);  // half the sequence: out-cubic has done 7/8 of its timeline
    // Half way, out-cubic gives 1 - 0.5^3 = 0.875, so 1.925 of the 2.2 s timeline has passed and
    // the 2 s scale stands at about 0.96.
    const double seq_time = 0.875 * 2.2;
    EXPECT_NEAR(node.local_scale().x, seq_time / 2, 0.02);
    run(1.1);
    EXPECT_NEAR(node.position().y, 1, 1e-4f);
}

TEST_F(SequenceTest, NestedSequenceAndLoopingChild) {
    float v = 0;
    int inner_done = 0;
    auto inner = tweens.sequence();
    inner
        .append(tweens.to<float>([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                    .set_ease(Ease::Linear)
                    .set_loops(2))
        .on_complete([&] { ++inner_done; });
    auto outer = tweens.sequence();
    outer.append_interval(0.5f).append(inner).append_callback([&] { mark("end"); });
    // The pause of 0.5 plus two loops of 0.5 in the child; the child's loops count towards the
    // length of both sequences.
    EXPECT_FLOAT_EQ(outer.duration(), 1.5f);
    run(0.75);
    EXPECT_NEAR(v, 0.5f, 0.02f);
    run(0.5);
    EXPECT_NEAR(v, 0.5f, 0.02f);  // second loop of the child
    run(0.25);
    EXPECT_EQ(inner_done, 1);
    EXPECT_NEAR(time_of("end"), 1.5, kFrame + 1e-6);
}

TEST_F(SequenceTest, BuildingAfterStartOrWithAStartedTweenIsIgnored) {
    float v = 0;
    auto started = tweens.to<float>([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    auto s = tweens.sequence();
    s.append_interval(1);
    frames(1);
    // Created after the frame above, so this tween has not started itself: the append below is
    // refused only because the sequence has.
    auto fresh = tweens.to<float>([&] { return v; }, [&](float x) { v = x; }, 5.0f, 1.0f);
    s.append(fresh).append_interval(3);  // the sequence has started
    tweens.sequence().append(started);   // the tween has started
    EXPECT_FLOAT_EQ(s.duration(), 1.0f);
    EXPECT_TRUE(started.is_playing());
    EXPECT_TRUE(fresh.is_playing());  // still a tween of its own
}

}  // namespace
}  // namespace tween_test
