// The tweens the manager makes for nodes, colours and alphas, and the position shake.
#include <algorithm>
#include <cmath>

#include "tween/data.h"
#include "tween/tween.h"

namespace tween {
namespace {

using engine::Color;
using engine::Node;
using engine::NodeRef;
using engine::Quat;
using engine::Vec3;

Vec3 position_of(const Node& n, Space space) {
    return space == Space::World ? n.position() : n.local_position();
}

void set_position_of(Node& n, Space space, const Vec3& p) {
    if (space == Space::World)
        n.set_position(p);
    else
        n.set_local_position(p);
}

// The node a driver writes to, or null once it is destroyed.
std::shared_ptr<Node> alive(const NodeRef& ref) {
    auto n = ref.lock();
    return n && !n->is_destroyed() ? n : nullptr;
}

// Writes the whole position on each apply, so of two such tweens on one node the one applied last
// wins. MoveAxisDriver is the one to combine.
class MoveDriver final : public detail::Driver {
  public:
    MoveDriver(NodeRef node, Vec3 end, Space space)
        : node_(std::move(node)), end_(end), space_(space) {}
    void capture() override {
        if (auto n = alive(node_)) start_ = position_of(*n, space_);
    }
    void apply(float p) override {
        if (auto n = alive(node_)) set_position_of(*n, space_, detail::lerp_value(start_, end_, p));
    }

  private:
    NodeRef node_;
    Vec3 start_{0};
    Vec3 end_;
    Space space_;
};

// Reads the position afresh on each apply and replaces a single component, so tweens on different
// axes of one node, or other code moving the remaining axes, do not undo each other.
class MoveAxisDriver final : public detail::Driver {
  public:
    MoveAxisDriver(NodeRef node, int axis, float end, Space space)
        : node_(std::move(node)), axis_(axis), end_(end), space_(space) {}
    void capture() override {
        if (auto n = alive(node_)) start_ = position_of(*n, space_)[axis_];
    }
    void apply(float p) override {
        if (auto n = alive(node_)) {
            Vec3 pos = position_of(*n, space_);
            pos[axis_] = detail::lerp_value(start_, end_, p);
            set_position_of(*n, space_, pos);
        }
    }

  private:
    NodeRef node_;
    int axis_;
    float start_ = 0;
    float end_;
    Space space_;
};

// Interpolates either between two quaternions or between two sets of Euler angles, depending on
// the mode. Both forms of the start are captured together, so apply only has to pick one.
class RotateDriver final : public detail::Driver {
  public:
    RotateDriver(NodeRef node, Vec3 end_degrees, RotateMode mode, Space space)
        : node_(std::move(node)), end_degrees_(end_degrees), mode_(mode), space_(space) {}
    void capture() override {
        auto n = alive(node_);
        if (!n) return;
        start_ = space_ == Space::World ? n->rotation() : n->local_rotation();
        // These are the angles converted back from the quaternion, which may differ from those
        // once used to set the rotation; the degree path starts from them.
        start_degrees_ = engine::euler_from_quat(start_);
        end_ = engine::quat_from_euler(end_degrees_);
    }
    void apply(float p) override {
        auto n = alive(node_);
        if (!n) return;
        Quat q;
        if (mode_ == RotateMode::Fast) {
            // Slerp takes the shorter arc (it flips the sign of one end when needed).
            q = glm::slerp(start_, end_, p);
        } else {
            // Interpolating the angles themselves keeps turns beyond the shorter arc: from 0 to
            // 360 degrees about one axis makes a full turn, where the quaternion path would hardly
            // move as both ends are the same rotation.
            q = engine::quat_from_euler(start_degrees_ + (end_degrees_ - start_degrees_) * p);
        }
        if (space_ == Space::World)
            n->set_rotation(q);
        else
            n->set_local_rotation(q);
    }

  private:
    NodeRef node_;
    Vec3 end_degrees_;
    RotateMode mode_;
    Space space_;
    Quat start_{1, 0, 0, 0};
    Quat end_{1, 0, 0, 0};
    Vec3 start_degrees_{0};
};

class ScaleDriver final : public detail::Driver {
  public:
    ScaleDriver(NodeRef node, Vec3 end) : node_(std::move(node)), end_(end) {}
    void capture() override {
        if (auto n = alive(node_)) start_ = n->local_scale();
    }
    void apply(float p) override {
        if (auto n = alive(node_)) n->set_local_scale(detail::lerp_value(start_, end_, p));
    }

  private:
    NodeRef node_;
    Vec3 start_{1};
    Vec3 end_;
};

// Captures just the alpha and fetches the current colour again on each apply, so red, green and
// blue may be changed by something else while the fade runs.
class AlphaDriver final : public detail::Driver {
  public:
    AlphaDriver(std::function<Color()> getter, std::function<void(Color)> setter, float end)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}
    void capture() override {
        if (getter_) start_ = getter_().a;
    }
    void apply(float p) override {
        // Both functions are needed here, as the colour has to be read before it can be written
        // back.
        if (!getter_ || !setter_) return;
        Color c = getter_();
        c.a = detail::lerp_value(start_, end_, p);
        setter_(c);
    }

  private:
    std::function<Color()> getter_;
    std::function<void(Color)> setter_;
    float start_ = 1;
    float end_;
};

// A uniform random number in [0, 1) from the top 24 bits, the same on every platform
// (the standard distributions are not).
float unit_random(std::mt19937& rng) {
    // Dropping 8 of the 32 bits leaves 24, which a float holds exactly; dividing by 2^24 therefore
    // never rounds up to 1.
    return static_cast<float>(rng() >> 8) / 16777216.f;
}

// Picks points in the cube from -1 to 1 and keeps those inside the unit ball, since normalising
// points from the corners would favour the diagonals. Very short vectors are rejected because
// their direction is imprecise. About half the cube lies in the ball, so 16 tries seldom fail; the
// x axis is the fallback that bounds the loop.
Vec3 random_direction(std::mt19937& rng) {
    for (int i = 0; i < 16; ++i) {
        // The braces matter: they fix left-to-right evaluation, so the same seed gives the same x,
        // y and z with every compiler.
        Vec3 v{unit_random(rng) * 2 - 1, unit_random(rng) * 2 - 1, unit_random(rng) * 2 - 1};
        const float len = glm::length(v);
        if (len > 0.05f && len <= 1) return v / len;
    }
    return {1, 0, 0};
}

// Offsets from the start position at evenly spaced times; the first and last are zero.
std::vector<Vec3> shake_points(std::mt19937& rng, float seconds, float strength, int vibrato,
                               float randomness, bool fade_out) {
    // `vibrato` counts moves per second: 10 over 0.5 seconds gives 5 moves, hence 6 points of
    // which 4 are displaced. At least 2 moves are needed for one displaced point between the two
    // zero ends.
    const int moves = std::max(2, static_cast<int>(static_cast<float>(vibrato) * seconds));
    const float spread = glm::radians(std::clamp(randomness, 0.f, 180.f));
    // All points start as zero and the loop below skips the first and the last, which is what
    // brings the node back to where it began.
    std::vector<Vec3> points(static_cast<size_t>(moves) + 1, Vec3{0});
    Vec3 dir = random_direction(rng);
    for (int i = 1; i < moves; ++i) {
        if (i > 1) {
            // Back the other way, turned by up to `randomness` about a random perpendicular.
            Vec3 axis = glm::cross(dir, random_direction(rng));
            // A random direction parallel to `dir` gives a cross product near zero, which cannot
            // be normalised, so a fixed vector stands in.
            if (glm::length(axis) < 1e-4f) axis = glm::cross(dir, Vec3{0, 1, 0.5f});
            const float angle = (unit_random(rng) * 2 - 1) * spread;
            // The axis is perpendicular to `dir`, so the angle is exactly the deviation from a
            // straight reversal. A randomness of 0 therefore shakes along a single line.
            dir = glm::normalize(glm::angleAxis(angle, glm::normalize(axis)) * -dir);
        }
        // Fading: the first move is full strength, later ones shrink towards the end.
        const float size =
            fade_out ? strength * static_cast<float>(moves - i + 1) / moves : strength;
        // With fading and 5 moves the sizes are 5/5, 4/5, 3/5 and 2/5 of the strength, and the
        // closing zero point completes the decay.
        points[static_cast<size_t>(i)] = dir * size;
    }
    return points;
}

// Walks a node along a list of offsets that is drawn when the tween starts. The random generator
// is the manager's, held by reference, so it must outlive the driver, and the order in which
// shakes start decides which numbers each one gets.
class ShakeDriver final : public detail::Driver {
  public:
    ShakeDriver(NodeRef node, std::mt19937& rng, float seconds, float strength, int vibrato,
                float randomness, bool fade_out)
        : node_(std::move(node)),
          rng_(rng),
          seconds_(seconds),
          strength_(strength),
          vibrato_(vibrato),
          randomness_(randomness),
          fade_out_(fade_out) {}
    void capture() override {
        auto n = alive(node_);
        if (!n) return;
        start_ = n->local_position();
        // Drawn here and not in the constructor, so a shake that never starts uses up no random
        // numbers. Later loops of the tween replay the same points.
        points_ = shake_points(rng_, seconds_, strength_, vibrato_, randomness_, fade_out_);
    }
    void apply(float p) override {
        auto n = alive(node_);
        // The list stays empty when the node was already gone at capture; without this test the
        // size arithmetic below would wrap around.
        if (!n || points_.size() < 2) return;
        const float segments = static_cast<float>(points_.size() - 1);
        // Clamped because an overshooting ease set by the caller would otherwise index outside the
        // list.
        const float x = std::clamp(p, 0.f, 1.f) * segments;
        // At p = 1 with 6 points x is 5, and the limit of 4 selects the last segment with a
        // fraction of 1 instead of reading past the end.
        const size_t i = std::min(static_cast<size_t>(x), points_.size() - 2);
        const Vec3 offset =
            detail::lerp_value(points_[i], points_[i + 1], x - static_cast<float>(i));
        // Offsets are added to the captured position, not to the current one, so they do not
        // accumulate; a move made by other code during the shake is overwritten.
        n->set_local_position(start_ + offset);
    }

  private:
    NodeRef node_;
    std::mt19937& rng_;
    float seconds_, strength_;
    int vibrato_;
    float randomness_;
    bool fade_out_;
    Vec3 start_{0};
    std::vector<Vec3> points_;
};

}  // namespace

Tween TweenManager::color(std::function<Color()> getter, std::function<void(Color)> setter,
                          Color end, float seconds) {
    return to<Color>(std::move(getter), std::move(setter), end, seconds);
}

Tween TweenManager::fade(std::function<float()> getter, std::function<void(float)> setter,
                         float end, float seconds) {
    return to<float>(std::move(getter), std::move(setter), end, seconds);
}

// No node is known here, so neither a target nor a link is set. What the two functions refer to
// must stay valid while the tween runs, unless the caller adds a link with set_link.
Tween TweenManager::fade_color(std::function<Color()> getter, std::function<void(Color)> setter,
                               float end_alpha, float seconds) {
    return add(std::make_unique<AlphaDriver>(std::move(getter), std::move(setter), end_alpha),
               seconds);
}

Tween TweenManager::move(Node& node, const Vec3& end, float seconds, Space space) {
    return add_on_node(std::make_unique<MoveDriver>(node.ref(), end, space), seconds, node);
}

// The axis value is used directly as an index into Vec3, so the enumerators of Axis must keep the
// order of the components.
Tween TweenManager::move_axis(Node& node, Axis axis, float end, float seconds, Space space) {
    return add_on_node(
        std::make_unique<MoveAxisDriver>(node.ref(), static_cast<int>(axis), end, space), seconds,
        node);
}

Tween TweenManager::rotate(Node& node, const Vec3& end_degrees, float seconds, RotateMode mode,
                           Space space) {
    return add_on_node(std::make_unique<RotateDriver>(node.ref(), end_degrees, mode, space),
                       seconds, node);
}

Tween TweenManager::scale(Node& node, const Vec3& end, float seconds) {
    return add_on_node(std::make_unique<ScaleDriver>(node.ref(), end), seconds, node);
}

Tween TweenManager::scale(Node& node, float uniform_end, float seconds) {
    return scale(node, Vec3{uniform_end}, seconds);
}

Tween TweenManager::shake_position(Node& node, float seconds, float strength, int vibrato,
                                   float randomness, bool fade_out) {
    Tween t = add_on_node(std::make_unique<ShakeDriver>(node.ref(), rng_, seconds, strength,
                                                        vibrato, randomness, fade_out),
                          seconds, node);
    // The points are evenly spaced in progress, so only a linear ease plays them at an even pace;
    // the default OutQuad would crowd the moves at the beginning.
    t.set_ease(Ease::Linear);
    return t;
}

}  // namespace tween
