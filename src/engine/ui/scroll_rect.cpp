/*
 * Moves a content rect inside a viewport by dragging, by inertia after release, or to a normalized
 * position. These routes all end in scroll_by(), which passes the move through clamp_offset() and
 * lays the content out at once, so the next measurement sees the new place. bounds() supplies both
 * rectangles in the viewport's local space. `dragging_` decides who is in control: while it is
 * set, inertia and the clamp during layout stand still.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* ScrollRect::content() const {
    Node* n = resolve_node_path(node(), content_path);
    return n ? rect_of(*n) : nullptr;
}

RectTransform* ScrollRect::viewport() const {
    Node* n = viewport_path.empty() ? &node() : resolve_node_path(node(), viewport_path);
    return n ? rect_of(*n) : nullptr;
}

bool ScrollRect::bounds(UiRect& c, UiRect& v) {
    RectTransform* content_rt = content();
    RectTransform* view_rt = viewport();
    if (!content_rt || !view_rt) return false;
    // Lays out the content and its chain of parent rects first, so a viewport in that chain is
    // current before its matrix is used below.
    const auto corners = content_rt->world_corners();
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vec3& w : corners) {
        const Vec2 p = view_rt->world_to_local(w);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    c = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    v = view_rt->rect();
    return true;
}

// The part of `delta` (viewport units) that keeps the content covering the viewport; a
// content smaller than the viewport is held at its top-left.
Vec2 ScrollRect::clamp_offset(Vec2 delta) {
    UiRect c, v;
    if (!bounds(c, v)) return {0, 0};
    Vec2 out = delta;
    if (!horizontal) out.x = 0;
    if (!vertical) out.y = 0;
    // x: content.left <= view.left and content.right >= view.right.
    const float min_x = (c.width <= v.width) ? v.x - c.x : v.x + v.width - (c.x + c.width);
    const float max_x = v.x - c.x;
    // Content 300 wide at -50 in a viewport 0..200 may move between -50 and 50. Narrower content
    // has equal limits, which pins it to the left edge. A locked axis asks for 0 but is still
    // pulled back into range.
    out.x = std::clamp(out.x, std::min(min_x, max_x), max_x);
    // y: content.top >= view.top and content.bottom <= view.bottom.
    const float top_gap = v.y + v.height - (c.y + c.height);  // > 0: a gap at the top
    const float min_y = top_gap;
    const float max_y = (c.height <= v.height) ? top_gap : v.y - c.y;
    // Content 300 high at -100 in a viewport 0..200 touches the top, so it may move up by 0 to
    // 100. If it is shorter than the viewport, both limits equal the top gap.
    out.y = std::clamp(out.y, min_y, std::max(min_y, max_y));
    return out;
}

void ScrollRect::scroll_by(Vec2 delta) {
    RectTransform* content_rt = content();
    if (!content_rt) return;
    const Vec2 d = clamp_offset(delta);
    // Viewport units equal content-parent units when the content sits in the viewport,
    // the usual layout.
    content_rt->set_anchored_position(content_rt->anchored_position() + d);
    content_rt->apply();
}

void ScrollRect::layout_node() {
    // A zero move still closes gaps. When nothing has to shift, the anchored position stays equal
    // and no new layout is queued.
    if (!dragging_) scroll_by({0, 0});  // keep clamped after content size changes
}

Vec2 ScrollRect::normalized_position() {
    UiRect c, v;
    if (!bounds(c, v)) return {0, 0};
    const float sx = c.width - v.width, sy = c.height - v.height;
    // x runs from 0 at the left to 1 at the right, y from 0 at the bottom to 1 at the top. Content
    // that fits reports 0 and 1, matching the top-left corner where it is held.
    return {sx > 0 ? (v.x - c.x) / sx : 0, sy > 0 ? (v.y - c.y) / sy : 1};
}

void ScrollRect::set_normalized_position(Vec2 p) {
    UiRect c, v;
    if (!bounds(c, v)) return;
    const float sx = std::max(0.0f, c.width - v.width), sy = std::max(0.0f, c.height - v.height);
    const Vec2 want{v.x - sx * p.x, v.y - sy * p.y};
    scroll_by({want.x - c.x, want.y - c.y});
}

void ScrollRect::on_begin_drag(const PointerEvent&) {
    dragging_ = true;
    velocity_ = {0, 0};
}

void ScrollRect::on_drag(const PointerEvent& e) {
    const Canvas* canvas = node().get_component_in_parent<Canvas>();
    const float factor = canvas ? canvas->scale_factor() : 1;
    // Turns screen pixels into canvas units: 30 pixels at scale 2 are 15 units. The lower bound
    // avoids a division by zero.
    const Vec2 d = e.delta / std::max(1e-6f, factor);
    scroll_by(d);
    const float dt = world().time().unscaled_delta_time;
    // Averaging with the previous speed smooths uneven frames. The speed follows the requested
    // move, not the clamped one, and a zero time step is skipped.
    if (dt > 0) velocity_ = glm::mix(velocity_, d / dt, 0.5f);
}

void ScrollRect::on_end_drag(const PointerEvent&) {
    dragging_ = false;
}

void ScrollRect::on_update() {
    if (dragging_ || !inertia) return;
    const float dt = world().time().unscaled_delta_time;
    if (glm::length(velocity_) < 1) {
        velocity_ = {0, 0};
        return;
    }
    // The rate is the share of speed kept per second, whatever the frame rate: 0.25 over half a
    // second leaves 0.5.
    velocity_ *= std::pow(deceleration_rate, dt);
    const Vec2 want = velocity_ * dt;
    const Vec2 got = clamp_offset(want);
    // A shortened move means an edge or a locked axis, so that axis stops while the other may
    // glide on.
    if (std::abs(got.x - want.x) > 1e-3f) velocity_.x = 0;
    if (std::abs(got.y - want.y) > 1e-3f) velocity_.y = 0;
    scroll_by(got);
}

}  // namespace engine
