/*
 * Turns a node to the camera's rotation in a late-update draw system that lives from enabling to
 * disabling or destruction. When view_size is set, each turn is followed by a slide in the view
 * plane, measured in pixels and converted back to metres. The slide starts from a remembered local
 * position, which is put back on disabling.
 */
#include "engine/render/billboard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/system_order.h"
#include "engine/render/camera.h"

namespace engine {

void Billboard::face(const Camera& camera) {
    node().set_rotation(camera.node().rotation());
    if (view_size.x > 0 || view_size.y > 0) keep_in_view(camera);
}

void Billboard::keep_in_view(const Camera& camera) {
    Node& n = node();
    // The place is taken once per enabling, and each call starts from it again; otherwise one
    // frame's shift would be added to the next.
    if (!has_rest_) rest_ = n.local_position(), has_rest_ = true;
    n.set_local_position(rest_);
    const Vec3 centre = n.position();
    const Vec3 at = camera.world_to_screen_point(centre);
    if (at.z <= 0) return;  // behind the camera: nothing to keep
    const Vec3 right = camera.node().right(), up = camera.node().up();
    // Pixels per metre at the node's distance, along the screen's x and y.
    const float ppm_x = camera.world_to_screen_point(centre + right).x - at.x;
    const float ppm_y = camera.world_to_screen_point(centre + up).y - at.y;
    if (ppm_x <= 0 || ppm_y <= 0) return;
    const Vec3 scale = n.lossy_scale();
    const ViewRect& v = camera.viewport;
    // pixel_width() is v.width times the target's width, so the division gives the target's width
    // back and `left` is the view's edge in target pixels.
    const float left = v.x * camera.pixel_width() / std::max(v.width, 1e-6f);
    const float bottom = v.y * camera.pixel_height() / std::max(v.height, 1e-6f);
    // The shift (pixels) that brings [lo, hi] of one axis within [min, max], at most `limit`.
    auto shift = [&](float centre_px, float half, float min, float max) {
        // With half 50, margin 8 and min 0, a centre at 20 moves by 38 to 58. A centre at -30
        // would need 88 but gets 58, so it leaves the view.
        const float limit = half + view_margin;
        if (centre_px - half - view_margin < min)
            return std::min(min - (centre_px - half - view_margin), limit);
        if (centre_px + half + view_margin > max)
            return -std::min(centre_px + half + view_margin - max, limit);
        return 0.0f;
    };
    const float dx = shift(at.x, view_size.x * std::abs(scale.x) * 0.5f * ppm_x, left,
                           left + camera.pixel_width());
    const float dy = shift(at.y, view_size.y * std::abs(scale.y) * 0.5f * ppm_y, bottom,
                           bottom + camera.pixel_height());
    if (dx != 0 || dy != 0) n.set_position(centre + right * (dx / ppm_x) + up * (dy / ppm_y));
}

void Billboard::face_main_camera() {
    if (Camera* camera = Camera::main(world())) face(*camera);
}

void Billboard::on_enable() {
    if (system_ == 0)
        system_ = world().add_draw_system(
            Phase::LateUpdate, [this] { face_main_camera(); }, system_order::kBillboards);
    face_main_camera();
}

void Billboard::on_disable() {
    stop();
    if (has_rest_) node().set_local_position(rest_);  // shown again from where it belongs
    // Forgetting the place lets the next enabling pick up wherever the node has been put
    // meanwhile.
    has_rest_ = false;
}

void Billboard::on_destroy() {
    stop();
}

void Billboard::stop() {
    if (system_ != 0) world().remove_system(system_);
    system_ = 0;
}

}  // namespace engine
