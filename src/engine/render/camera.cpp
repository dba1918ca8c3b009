/*
 * Finds a world's cameras and converts points between world, viewport and screen space. Look-ups
 * go through a per-world list that is rebuilt when the structure version changes. The conversions
 * chain through viewport space and share half_extent_at and the pixel rect, so each direction
 * undoes the other for points in front of the camera.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// An inactive node ends the descent, as nothing below it can be active in the hierarchy. Parents
// come before their children, which gives the tree order.
void collect_cameras(Node& node, std::vector<Camera*>& out) {
    if (!node.active_in_hierarchy()) return;
    for (Camera* c : node.get_components<Camera>())
        if (c->enabled()) out.push_back(c);
    for (Node* child : node.children()) collect_cameras(*child, out);
}

// The active and enabled cameras in tree order, kept while the world's structure stands
// (cameras coming, going, switched or moved in the tree all move its version). Billboards
// ask for the main camera every frame.
struct KeptCameras {
    uint64_t version = 0;
    // Tells a list that was never filled from one built at version 0.
    bool known = false;
    std::vector<Camera*> cameras;
};

// The reference is to the cached list itself, which the next call after a structure change
// refills, so it should not be held across such changes.
const std::vector<Camera*>& cameras_in_tree_order(World& world) {
    KeptCameras& kept = world.cache<KeptCameras>();
    if (!kept.known || kept.version != world.structure_version()) {
        kept.cameras.clear();
        for (Node* root : world.root_nodes()) collect_cameras(*root, kept.cameras);
        kept.version = world.structure_version();
        kept.known = true;
    }
    return kept.cameras;
}

}  // namespace

std::vector<Camera*> Camera::all(World& world) {
    // Sorting works on a copy, because main() relies on the cached list staying in tree order.
    std::vector<Camera*> out = cameras_in_tree_order(world);
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main(World& world) {
    for (Camera* c : cameras_in_tree_order(world))
        if (c->is_main) return c;
    return nullptr;
}

void Camera::on_created() {
    if (target_texture) target_texture->set_render_target(true);
}

int Camera::target_width() const {
    if (target_texture) return target_texture->width();
    return node().world().screen().width;
}

int Camera::target_height() const {
    if (target_texture) return target_texture->height();
    return node().world().screen().height;
}

float Camera::pixel_x() const {
    return viewport.x * static_cast<float>(target_width());
}
float Camera::pixel_y() const {
    return viewport.y * static_cast<float>(target_height());
}
float Camera::pixel_width() const {
    return viewport.width * static_cast<float>(target_width());
}
float Camera::pixel_height() const {
    return viewport.height * static_cast<float>(target_height());
}

float Camera::aspect() const {
    float w = pixel_width(), h = pixel_height();
    if (w <= 0 || h <= 0) return 1;
    return w / h;
}

Mat4 Camera::view_matrix() const {
    // Inverse of the camera's rigid transform; scale would distort the projection.
    Mat4 rot = glm::mat4_cast(glm::conjugate(node().rotation()));
    // This multiplies the translation in on the right, so a point is first moved relative to the
    // camera and then rotated into its axes.
    return glm::translate(rot, -node().position());
}

Mat4 Camera::projection_matrix() const {
    // Near stays above zero and far beyond near, since the projection divides by their difference
    // and, in perspective, by depth.
    float n = std::max(near_clip, 1e-4f);
    float f = std::max(far_clip, n + 1e-3f);
    if (orthographic) {
        float h = orthographic_size, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(glm::radians(field_of_view), aspect(), n, f);
}

// At 60 degrees and distance 10 the half height is 10 × tan(30°), about 5.77; an aspect of 2 makes
// the half width about 11.55.
Vec2 Camera::half_extent_at(float distance) const {
    float h =
        orthographic ? orthographic_size : distance * std::tan(glm::radians(field_of_view) * 0.5f);
    return {h * aspect(), h};
}

Vec3 Camera::world_to_viewport_point(const Vec3& world) const {
    Vec3 cam = Vec3(view_matrix() * Vec4(world, 1));
    // The absolute depth keeps the extents positive behind the camera too, so the mirroring is
    // left to the sign flip below. At depth 0 a perspective extent is 0, and the guards put the
    // point at the view's centre, 0.5.
    Vec2 half = half_extent_at(std::abs(cam.z));
    float sx = half.x > 0 ? cam.x / half.x : 0;
    float sy = half.y > 0 ? cam.y / half.y : 0;
    if (!orthographic && cam.z < 0) sx = -sx, sy = -sy;  // mirrored behind the camera
    return {(sx + 1) * 0.5f, (sy + 1) * 0.5f, cam.z};
}

Vec3 Camera::viewport_to_world_point(const Vec3& vp) const {
    Vec2 half = half_extent_at(vp.z);
    Vec3 cam{(vp.x * 2 - 1) * half.x, (vp.y * 2 - 1) * half.y, vp.z};
    return node().position() + node().rotation() * cam;
}

Vec3 Camera::viewport_to_screen_point(const Vec3& vp) const {
    return {pixel_x() + vp.x * pixel_width(), pixel_y() + vp.y * pixel_height(), vp.z};
}

Vec3 Camera::screen_to_viewport_point(const Vec3& s) const {
    float w = pixel_width(), h = pixel_height();
    // An empty view gives 0 instead of dividing by zero.
    return {w > 0 ? (s.x - pixel_x()) / w : 0, h > 0 ? (s.y - pixel_y()) / h : 0, s.z};
}

Vec3 Camera::world_to_screen_point(const Vec3& world) const {
    return viewport_to_screen_point(world_to_viewport_point(world));
}

Vec3 Camera::screen_to_world_point(const Vec3& screen) const {
    return viewport_to_world_point(screen_to_viewport_point(screen));
}

// In perspective the ray runs from the camera's position through the near-plane point, so
// near_clip must be above 0: at 0 both points coincide and there is no direction to normalise.
// Orthographic rays are all parallel to forward.
CameraRay Camera::viewport_point_to_ray(const Vec2& vp) const {
    CameraRay ray;
    ray.origin = viewport_to_world_point({vp.x, vp.y, near_clip});
    if (orthographic) {
        ray.direction = node().forward();
    } else {
        ray.direction = glm::normalize(ray.origin - node().position());
    }
    return ray;
}

CameraRay Camera::screen_point_to_ray(const Vec2& screen) const {
    Vec3 vp = screen_to_viewport_point({screen.x, screen.y, 0});
    return viewport_point_to_ray({vp.x, vp.y});
}

}  // namespace engine
