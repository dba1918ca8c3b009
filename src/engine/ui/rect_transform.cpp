#include "engine/ui/rect_transform.h"

#include <vector>

#include "engine/core/node.h"

namespace engine {

RectTransform* rect_of(const Node& node) {
    return node.get_component<RectTransform>();
}

RectTransform* RectTransform::parent_rect() const {
    Node* p = node().parent();
    return p ? rect_of(*p) : nullptr;
}

Vec2 RectTransform::size() const {
    const RectTransform* parent = parent_rect();
    return size_within(parent, parent ? parent->size() : Vec2{0, 0});
}

Vec2 RectTransform::size_within(const RectTransform* parent, Vec2 parent_size) const {
    if (!parent) return size_delta;
    return (anchor_max - anchor_min) * parent_size + size_delta;
}

UiRect RectTransform::rect() const {
    const Vec2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::stretch() {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    size_delta = {0, 0};
    anchored_position = {0, 0};
}

void RectTransform::set_size(int axis, float value) {
    const RectTransform* parent = parent_rect();
    const float span = parent ? (anchor_max[axis] - anchor_min[axis]) * parent->size()[axis] : 0;
    size_delta[axis] = value - span;
}

void RectTransform::apply() {
    const RectTransform* parent = parent_rect();
    apply_within(parent, parent ? parent->size() : Vec2{0, 0});
}

void RectTransform::apply_within(const RectTransform* parent, Vec2 parent_size) {
    Node& n = node();
    Vec3 local = n.local_position();
    // Someone moved the node since we laid it out: keep that move.
    if (applied_) anchored_position += Vec2(local.x, local.y) - last_written_;
    Vec2 pos = anchored_position;
    if (parent) {
        const UiRect pr{-parent->pivot.x * parent_size.x, -parent->pivot.y * parent_size.y,
                        parent_size.x, parent_size.y};
        const Vec2 amin = pr.min() + pr.size() * anchor_min;
        const Vec2 amax = pr.min() + pr.size() * anchor_max;
        pos += amin + (amax - amin) * pivot;
    }
    local.x = pos.x;
    local.y = pos.y;
    n.set_local_position(local);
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

Vec2 RectTransform::world_to_local(const Vec3& world) const {
    const Vec3 p = glm::inverse(node().world_matrix()) * Vec4(world, 1);
    return {p.x, p.y};
}

}  // namespace engine
