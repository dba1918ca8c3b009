/*
 * Computes a node's size and local x, y from its anchors, pivot and parent rectangle, and queues a
 * new layout when one of these inputs changes. The setters only store a value and call
 * layout_changed(); positions are written by apply_within(), which apply() and apply_chain() lead
 * to. Moves made directly on the node are found by comparing its local position with
 * `last_written_`, so whatever writes that position during layout must update both.
 */
#include "engine/ui/rect_transform.h"

#include <vector>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

RectTransform* rect_of(const Node& node) {
    return node.get_component<RectTransform>();
}

// Looks at the direct parent only: a plain node in between ends the chain, and the rect below it
// is laid out as a root.
RectTransform* RectTransform::parent_rect() const {
    Node* p = node().parent();
    return p ? rect_of(*p) : nullptr;
}

Vec2 RectTransform::size() const {
    const RectTransform* parent = parent_rect();
    return size_within(parent, parent ? parent->size() : Vec2{0, 0});
}

// With anchors 0.25..0.75 in a parent 200 wide and a size delta of -10, the width is 0.5 * 200 -
// 10 = 90.
Vec2 RectTransform::size_within(const RectTransform* parent, Vec2 parent_size) const {
    if (!parent) return size_delta_;
    return (anchor_max_ - anchor_min_) * parent_size + size_delta_;
}

UiRect RectTransform::rect() const {
    const Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// Adds what the node moved since the last layout: stored 0, last written 10 and a local x of 15
// give 5. Before the first layout there is nothing to compare with, so the stored value stands
// alone.
Vec2 RectTransform::anchored_position() const {
    if (!applied_ || !node_or_null()) return anchored_position_;
    const Vec3& local = node().local_position();
    return anchored_position_ + Vec2(local.x, local.y) - last_written_;
}

void RectTransform::set_anchor_min(Vec2 v) {
    if (v == anchor_min_) return;
    anchor_min_ = v;
    layout_changed();
}

void RectTransform::set_anchor_max(Vec2 v) {
    if (v == anchor_max_) return;
    anchor_max_ = v;
    layout_changed();
}

void RectTransform::set_pivot(Vec2 v) {
    if (v == pivot_) return;
    pivot_ = v;
    layout_changed();
}

void RectTransform::set_size_delta(Vec2 v) {
    if (v == size_delta_) return;
    size_delta_ = v;
    layout_changed();
}

void RectTransform::set_anchored_position(Vec2 v) {
    // Must be read before `last_written_` changes, since it includes the node's own move. If a
    // tween took the node from 10 to 15, setting 5 queues nothing, as the node is already there,
    // while setting 0 queues a layout that returns it to 10.
    const Vec2 before = anchored_position();
    if (applied_ && node_or_null()) {
        const Vec3& local = node().local_position();
        last_written_ = {local.x, local.y};  // the node's own move is replaced, not added
    }
    anchored_position_ = v;
    if (v != before) layout_changed();
}

void RectTransform::layout_changed() {
    Node* n = node_or_null();
    if (!n || is_destroyed()) return;  // a rect not in the tree yet is laid out when it comes
    if (UiSystem* ui = n->world().service<UiSystem>()) ui->queue_layout(*this);
}

void RectTransform::on_destroy() {
    if (!layout_queued_) return;
    // The UI system's queue refers to this rect, so a queued one has to be taken out before it
    // goes away.
    if (UiSystem* ui = world().service<UiSystem>()) ui->forget_layout(*this);
}

void RectTransform::stretch() {
    set_anchors({0, 0}, {1, 1});
    set_size_delta({0, 0});
    set_anchored_position({0, 0});
}

void RectTransform::set_size(int axis, float value) {
    const RectTransform* parent = parent_rect();
    const float span = parent ? (anchor_max_[axis] - anchor_min_[axis]) * parent->size()[axis] : 0;
    Vec2 delta = size_delta_;
    // For anchors spanning 100 units of the parent, a wanted size of 150 stores a delta of 50. The
    // result holds for the parent's present size; if that changes later, a stretched rect changes
    // with it.
    delta[axis] = value - span;
    set_size_delta(delta);
}

void RectTransform::apply() {
    const RectTransform* parent = parent_rect();
    apply_within(parent, parent ? parent->size() : Vec2{0, 0});
}

void RectTransform::apply_within(const RectTransform* parent, Vec2 parent_size) {
    Node& n = node();
    Vec3 local = n.local_position();
    // Someone moved the node since we laid it out: keep that move.
    if (applied_) anchored_position_ += Vec2(local.x, local.y) - last_written_;
    Vec2 pos = anchored_position_;
    if (parent) {
        const UiRect pr{-parent->pivot_.x * parent_size.x, -parent->pivot_.y * parent_size.y,
                        parent_size.x, parent_size.y};
        // The parent's rect is measured from its pivot, which is the origin of the child's local
        // space. A parent 200 wide with pivot 0.5 starts at -100, so anchors 0..1 span -100..100
        // and a child pivot of 0.25 has its reference point at -50.
        const Vec2 amin = pr.min() + pr.size() * anchor_min_;
        const Vec2 amax = pr.min() + pr.size() * anchor_max_;
        pos += amin + (amax - amin) * pivot_;
    }
    // Written only when it moves: a write marks the world transforms below as changed.
    if (local.x != pos.x || local.y != pos.y) {
        local.x = pos.x;
        local.y = pos.y;
        n.set_local_position(local);
    }
    // Recorded even when nothing was written, so that the next call sees a difference only if the
    // node was moved in between.
    last_written_ = pos;
    applied_ = true;
}

void RectTransform::apply_chain() {
    std::vector<RectTransform*> chain;
    for (RectTransform* r = this; r; r = r->parent_rect()) chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->apply();
}

std::array<Vec3, 4> RectTransform::world_corners() {
    apply_chain();
    const UiRect r = rect();
    const Node& n = node();
    return {n.transform_point({r.x, r.y, 0}), n.transform_point({r.x, r.y + r.height, 0}),
            n.transform_point({r.x + r.width, r.y + r.height, 0}),
            n.transform_point({r.x + r.width, r.y, 0})};
}

// Uses the world matrix as it stands and lays nothing out, so callers that need current positions
// apply the chain first. The 1 in the fourth component makes the node's translation count.
Vec2 RectTransform::world_to_local(const Vec3& world) const {
    const Vec3 p = glm::inverse(node().world_matrix()) * Vec4(world, 1);
    return {p.x, p.y};
}

}  // namespace engine
