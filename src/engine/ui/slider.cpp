/*
 * Maps a value in a range to a fraction and shows it by moving the anchors of the fill and handle
 * rects. Pointer presses and drags run the other way: the screen point becomes a point on the
 * slider's plane, then a fraction along its axis, then a value. Both ways end in set_value, which
 * cleans the value, lays the rects out and tells the listeners, in that order.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Slider::clamp_value(float v) const {
    const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
    // NaN would pass through std::clamp and then differ from itself in set_value, so it becomes
    // the low end, as infinities do.
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return whole_numbers ? std::round(v) : v;
}

void Slider::set_value(float v, bool notify) {
    v = clamp_value(v);
    if (v == value_) return;
    value_ = v;
    layout_node();
    if (!notify) return;
    const auto copy = listeners_;
    for (const auto& l : copy)
        if (l) l(value_);
}

void Slider::set_range(float min, float max) {
    min_value = min;
    max_value = max;
    set_value(value_);
}

float Slider::normalized_value() const {
    const float span = max_value - min_value;
    return span == 0 ? 0 : std::clamp((value_ - min_value) / span, 0.0f, 1.0f);
}

void Slider::layout_node() {
    // A template sets the value before the slider is on its node; the UI lays it out later.
    if (!node_or_null()) return;
    const float f = normalized_value();
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = horizontal ? 0 : 1;
    if (Node* n = resolve_node_path(node(), fill_rect_path))
        if (RectTransform* fill = rect_of(*n)) {
            Vec2 min{0, 0}, max{1, 1};
            // The fill is anchored to the end where the value starts: at 0.3 it spans 0 to 0.3, or
            // 0.7 to 1 when reversed. The other axis stays fully stretched.
            min[axis] = reversed ? 1 - f : 0;
            max[axis] = reversed ? 1 : f;
            fill->set_anchors(min, max);
            fill->apply();
        }
    if (Node* n = resolve_node_path(node(), handle_rect_path))
        if (RectTransform* handle = rect_of(*n)) {
            const float at = reversed ? 1 - f : f;
            Vec2 min = handle->anchor_min(), max = handle->anchor_max();
            min[axis] = max[axis] = at;
            handle->set_anchors(min, max);
            handle->apply();
        }
}

void Slider::set_from_pointer(const PointerEvent& e) {
    if (!is_interactable() || !e.camera) return;
    RectTransform& rt = node().get_or_add_component<RectTransform>();
    const CameraRay ray = e.camera->screen_point_to_ray(e.position);
    const Mat4 inv = glm::inverse(node().world_matrix());
    // The ray is taken into the node's space, w being 1 for the point and 0 for the direction, and
    // met with the plane z = 0. This keeps the hit right for a rotated or scaled slider.
    const Vec3 o = inv * Vec4(ray.origin, 1), d = inv * Vec4(ray.direction, 0);
    if (std::abs(d.z) < 1e-9f) return;
    const float t = -o.z / d.z;
    const Vec2 local{o.x + d.x * t, o.y + d.y * t};
    const UiRect r = rt.rect();
    const bool horizontal =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    // With r.x = -100 and width 200, a hit at 50 gives 0.75. A rect without size gives 0 instead
    // of dividing by it.
    float f = horizontal ? (r.width > 0 ? (local.x - r.x) / r.width : 0)
                         : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom)
        f = 1 - f;
    set_normalized_value(std::clamp(f, 0.0f, 1.0f));
}

void Slider::on_pointer_down(const PointerEvent& e) {
    Selectable::on_pointer_down(e);
    set_from_pointer(e);
}

void Slider::on_drag(const PointerEvent& e) {
    set_from_pointer(e);
}

}  // namespace engine
