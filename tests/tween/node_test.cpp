// Tweens of node transforms, colours, alphas and whole numbers, and the position shake.
#include <cmath>
#include <vector>

#include "fixture.h"

namespace tween_test {
namespace {

using engine::Color;
using engine::Vec3;
using tween::Ease;

// Yaw of a node's world forward, in degrees -180..180.
float yaw_of(const engine::Node& n) {
    // Passing x before z makes yaw 0 face +z and yaw 90 face +x, so the result compares directly
    // with the y of the euler angles the tests set.
    const Vec3 f = n.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// The node sits under a parent so that world and local space can differ, and so that destroying
// the parent takes the node with it. The parent is declared first because members initialise in
// declaration order and the node's initialiser uses it.
class NodeTweenTest : public TweenTest {
  protected:
    engine::Node& parent = world.create_node("Parent");
    engine::Node& node = world.create_node("Child", &parent);
};

// Losing the node must count as a kill, not as a completion. The sequence holds nothing but tweens
// of that node, so it has to end as well.
TEST_F(NodeTweenTest, NodeDestroyedMidwayKillsTheTweenSilently) {
    int completions = 0, kills = 0, updates = 0;
    auto t = tweens.move(node, {4, 0, 0}, 1).on_complete([&] { ++completions; });
    t.on_kill([&] { ++kills; }).on_update([&] { ++updates; });
    auto s = tweens.sequence();
    s.append(tweens.scale(node, 3.f, 0.5f)).append(tweens.rotate(node, {0, 90, 0}, 0.5f));
    EXPECT_EQ(t.is_active(), true);
    run(0.25);
    // Taken while the node still lives; if the tween went on after the destroy, the count would
    // grow past this.
    const int updates_before = updates;
    parent.destroy();  // the child goes with it; its memory at the end of this frame
    run(0.5);
    EXPECT_FALSE(t.is_active());
    EXPECT_FALSE(s.is_active());
    EXPECT_EQ(updates, updates_before);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(tweens.active_count(), 0u);
}

TEST_F(NodeTweenTest, NodeTweensTargetTheirNode) {
    tweens.move(node, {1, 0, 0}, 1);
    tweens.scale(node, 2.f, 1);
    EXPECT_TRUE(tweens.is_tweening(&node));
    // No frame has run yet, so the end values checked below can come only from this call: passing
    // true finishes both tweens as they are killed, and the result is how many there were.
    EXPECT_EQ(tweens.kill(&node, true), 2);
    expect_near(node.position(), {1, 0, 0});
    expect_near(node.local_scale(), {2, 2, 2});
}

TEST_F(NodeTweenTest, LinkedValueTweenDiesWithItsNode) {
    float alpha = 0;
    // The getter and setter know nothing of the node; only set_link ties the tween's life to it.
    auto t = tweens.fade([&] { return alpha; }, [&](float a) { alpha = a; }, 1, 1).set_link(node);
    run(0.5);
    node.destroy();
    const float seen = alpha;
    run(1);
    EXPECT_FLOAT_EQ(alpha, seen);
    EXPECT_FALSE(t.is_active());
}

TEST_F(NodeTweenTest, WorldAndLocalMoves) {
    // With the parent at x 10, world x 12 is local x 2, and later local {0, 3, 0} is world {10, 3,
    // 0}.
    parent.set_position({10, 0, 0});
    tweens.move(node, {12, 0, 0}, 1).set_ease(Ease::Linear);
    run(1);
    expect_near(node.local_position(), {2, 0, 0});
    tweens.move(node, {0, 3, 0}, 1, tween::Space::Local);
    run(1);
    expect_near(node.position(), {10, 3, 0});
}

TEST_F(NodeTweenTest, AxisMoveLeavesTheOtherAxesToOthers) {
    node.set_local_position({0, 5, 0});
    // Only y may be written: storing a whole vector would put x and z back to 0 and lose the 7 and
    // 2 set half way.
    tweens.move_axis(node, tween::Axis::Y, -0.95f, 1, tween::Space::Local);
    run(0.5);
    node.set_local_position({7, node.local_position().y, 2});  // someone else moves x and z
    run(0.5);
    expect_near(node.local_position(), {7, -0.95f, 2});
}

TEST_F(NodeTweenTest, RotationTakesTheShortestWayUnlessToldToSpin) {
    node.set_euler_angles({0, 350, 0});
    // From 350 to 10 is 20 degrees forwards through 360, so half way is yaw 0; interpolating the
    // plain numbers would give 180 there.
    tweens.rotate(node, {0, 10, 0}, 1).set_ease(Ease::Linear);
    run(0.5);
    EXPECT_NEAR(yaw_of(node), 0, 0.5f);  // through 0, not through 180
    run(0.5);
    EXPECT_NEAR(yaw_of(node), 10, 1e-3f);

    node.set_euler_angles({0, 0, 0});
    std::vector<float> yaws;
    tweens.rotate(node, {0, 720, 0}, 1, tween::RotateMode::FastBeyond360)
        .set_ease(Ease::Linear)
        .on_update([&] { yaws.push_back(yaw_of(node)); });
    frames(6);  // 0.1 s: 72 degrees
    EXPECT_NEAR(yaw_of(node), 72, 0.5f);
    frames(54);
    EXPECT_NEAR(yaw_of(node), 0, 1e-2f);
    // Two full turns: the yaw wraps from +180 to -180 once per turn.
    int wraps = 0;
    // At 12 degrees a frame a wrap looks like 168 or 180 followed by a value near -180. The limits
    // of 90 keep a small sign change around yaw 0 from being counted.
    for (size_t i = 1; i < yaws.size(); ++i)
        if (yaws[i - 1] > 90 && yaws[i] < -90) ++wraps;
    EXPECT_EQ(wraps, 2);
}

TEST_F(NodeTweenTest, WobbleThereAndBackEndsWhereItStarted) {
    const Vec3 e{10, 20, 0};
    node.set_euler_angles(e);
    const engine::Quat start = node.rotation();
    auto s = tweens.sequence();
    s.append(tweens.rotate(node, e + Vec3{8, 0, -6}, 0.2f)).append(tweens.rotate(node, e, 0.2f));
    run(0.5);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1 and
    // only its size matters.
    EXPECT_NEAR(std::abs(glm::dot(node.rotation(), start)), 1.f, 1e-5f);
}

TEST_F(NodeTweenTest, ColourAlphaAndWholeNumbers) {
    Color c{1, 0.5f, 0, 1};
    // Only alpha belongs to this tween; the other channels have to be read afresh on each update,
    // or the green set half way would be overwritten.
    tweens.fade_color([&] { return c; }, [&](Color x) { c = x; }, 0, 1).set_ease(Ease::Linear);
    run(0.5);
    EXPECT_NEAR(c.a, 0.5f, 0.01f);
    c.g = 0.25f;  // colour changed by someone else: kept
    run(0.5);
    EXPECT_EQ(c, (Color{1, 0.25f, 0, 0}));

    tweens.color([&] { return c; }, [&](Color x) { c = x; }, Color{0, 0, 1, 1}, 0.2f);
    run(0.2);
    EXPECT_EQ(c, (Color{0, 0, 1, 1}));

    std::vector<int> counts;
    tweens.value(0, 7, 0.5f, [&](int n) { counts.push_back(n); });
    run(0.5);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 7);
    // Some 30 frames share 8 whole numbers, so repeats are expected; only a step backwards is
    // wrong.
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i - 1], counts[i]);
}

TEST_F(NodeTweenTest, ShakeMovesAroundTheStartAndEndsThere) {
    node.set_local_position({0, 0, -10});
    float farthest = 0;
    int moved = 0;
    tweens.shake_position(node, 0.5f, 0.1f, 10, 90).on_update([&] {
        const float d = glm::length(node.local_position() - Vec3{0, 0, -10});
        farthest = std::max(farthest, d);
        if (d > 1e-4f) ++moved;
    });
    run(0.6);
    EXPECT_EQ(node.local_position(), (Vec3{0, 0, -10}));  // exactly back
    EXPECT_GT(moved, 10);
    EXPECT_LE(farthest, 0.1f + 1e-5f);
    EXPECT_GT(farthest, 0.02f);
}

TEST_F(NodeTweenTest, ShakeFadeOutShrinksTheMovesAndNoFadeKeepsThem) {
    // Returns the largest distance from the origin seen between two times, counted in frames since
    // the shake began. The update callback refers to locals of this call, so the run of 1.1 s has
    // to outlast the 1 s shake before returning.
    auto farthest_in = [&](bool fade_out, double from, double to) {
        node.set_local_position({0, 0, 0});
        double now = 0;
        float farthest = 0;
        tweens.shake_position(node, 1, 1, 20, 90, fade_out).on_update([&] {
            now += kFrame;
            if (now >= from && now <= to)
                farthest = std::max(farthest, glm::length(node.local_position()));
        });
        run(1.1);
        return farthest;
    };
    EXPECT_GT(farthest_in(true, 0, 0.3), 2 * farthest_in(true, 0.7, 1.0));
    EXPECT_GT(farthest_in(false, 0.7, 0.95), 0.9f);
}

TEST_F(NodeTweenTest, ShakeIsRepeatableFromTheSeed) {
    // Seeding and resetting the position before each shake leaves the seed as the one difference
    // between the recorded paths.
    auto path = [&](uint32_t seed) {
        tweens.seed(seed);
        node.set_local_position({0, 0, 0});
        std::vector<Vec3> out;
        tweens.shake_position(node, 0.2f, 1, 30, 45, false).on_update([&] {
            out.push_back(node.local_position());
        });
        run(0.3);
        return out;
    };
    const auto a = path(3), b = path(3), c = path(4);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace tween_test
