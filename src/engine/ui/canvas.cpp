/*
 * Places root canvases over their camera's view and answers what a canvas or group inherits from
 * the nodes above it. Nested canvases pass questions about camera, scale and sorting up the parent
 * chain. fit_to_camera combines the camera's size with the scaler's factor, writes the node and
 * its rect, and remembers the result to skip repeated work. The group queries share one upward
 * walk and differ in how they combine values.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

Node* resolve_node_path(Node& from, const std::string& path) {
    if (path.empty()) return nullptr;
    // Only a leading dot segment makes a path relative; "Panel/Fill" is looked up by the world
    // instead.
    if (!path.starts_with("./") && !path.starts_with("../") && path != "." && path != "..")
        return from.world().find(path);
    Node* at = &from;
    size_t pos = 0;
    // "../Fill" steps to the parent first, then to its child Fill. Empty and "." parts stay put,
    // so "." returns the starting node, and going above a root gives nullptr.
    while (pos < path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(pos, slash - pos);
        if (part == "..") {
            at = at->parent();
        } else if (!part.empty() && part != ".") {
            at = at->find_child(part);
        }
        if (!at) return nullptr;
        pos = slash + 1;
    }
    return at;
}

void Canvas::set_render_camera(Camera* camera) {
    camera_node_ = camera ? camera->node().ref() : NodeRef{};
    // The path is dropped so that render_camera cannot bring back an old camera, even after a null
    // one was set here.
    camera_path.clear();
}

Canvas* Canvas::parent_canvas() const {
    // The search starts one node up, so a canvas does not find itself.
    Node* p = node().parent();
    return p ? p->get_component_in_parent<Canvas>() : nullptr;
}

Canvas& Canvas::root_canvas() {
    Canvas* c = this;
    while (Canvas* p = c->parent_canvas()) c = p;
    return *c;
}

Camera* Canvas::render_camera() const {
    if (Canvas* p = parent_canvas()) return p->render_camera();
    auto cam = camera_node_.lock();
    // The path is resolved only while the stored reference does not lock, and the found node is
    // then cached. A camera that appears later is found by a later call.
    if (!cam && !camera_path.empty()) {
        if (Node* n = resolve_node_path(node(), camera_path)) {
            camera_node_ = n->ref();
            cam = camera_node_.lock();
        }
    }
    // A node can still be referenced after it was destroyed, so that is checked separately.
    if (!cam || cam->is_destroyed()) return nullptr;
    return cam->get_component<Camera>();
}

int Canvas::effective_sorting_order() const {
    Canvas* p = parent_canvas();
    // The nearest override wins: under a root of order 5, a child overriding with 8 gives 8 to the
    // plain canvases below it.
    if (!p || override_sorting) return sorting_order;
    return p->effective_sorting_order();
}

float Canvas::scale_factor() const {
    const Canvas* c = this;
    while (const Canvas* p = c->parent_canvas()) c = p;
    // The scaler is read from the root, so one on a nested canvas has no effect here.
    const CanvasScaler* scaler = c->node().get_component<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1;
    const Camera* cam = c->render_camera();
    const Screen& s = c->node().world().screen();
    const float w = cam ? cam->pixel_width() : static_cast<float>(s.width);
    const float h = cam ? cam->pixel_height() : static_cast<float>(s.height);
    return scaler->scale_factor_for(w, h);
}

void Canvas::on_created() {
    world().cache<WorldCanvases>().all.push_back(this);
}

void Canvas::on_destroy() {
    // The list holds raw pointers, so each canvas must leave it before it goes away.
    std::erase(world().cache<WorldCanvases>().all, this);
}

void Canvas::fit_to_camera() {
    if (!is_root()) return;
    Camera* cam = render_camera();
    if (!cam) return;
    RectTransform& rt = node().get_or_add_component<RectTransform>();
    const float factor = scale_factor();
    // Example: a 1440x2560 camera and factor 2 give a 720x1280 canvas. If the view is 12.8 world
    // units high at plane_distance, the scale is 12.8 / 1280 = 0.01.
    const Vec2 size{cam->pixel_width() / factor, cam->pixel_height() / factor};
    Node& n = node();
    const Node& cn = cam->node();
    const float world_height = cam->half_extent_at(plane_distance).y * 2;
    const float scale = size.y > 0 ? world_height / size.y : 1;
    const Vec3 position = cn.position() + cn.forward() * plane_distance;
    const Quat rotation = cn.rotation();
    // Undo any parent scale so the canvas gets exactly `scale` in world space.
    Vec3 parent_scale{1, 1, 1};
    if (Node* p = n.parent()) parent_scale = p->lossy_scale();
    // Under a parent scaled by 2, a wanted scale of 0.01 becomes a local 0.005.
    const Vec3 local_scale = Vec3(scale) / parent_scale;
    // The same fit as last time, and nobody moved the canvas since: nothing to write, so
    // nothing below it is laid out again.
    if (fitted_ && fitted_->size == size && fitted_->position == position &&
        fitted_->rotation == rotation && fitted_->local_scale == local_scale &&
        fitted_->transform_version == n.transform_version())
        return;
    n.set_position(position);
    n.set_rotation(rotation);
    n.set_local_scale(local_scale);
    // Centred on the camera; a root rect's anchored position is its node's place.
    rt.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.set_pivot({0.5f, 0.5f});
    rt.set_size_delta(size);
    // Read after set_position, because the local position depends on the world position just
    // written.
    rt.set_anchored_position({n.local_position().x, n.local_position().y});
    rt.apply();
    // The version is taken after all writes, so this method's own changes do not look like
    // somebody moving the canvas.
    fitted_ = Fit{size, position, rotation, local_scale, n.transform_version()};
}

float CanvasScaler::scale_factor_for(float width, float height) const {
    if (mode == CanvasScaleMode::ConstantPixelSize) return constant_scale_factor;
    if (width <= 0 || height <= 0 || reference_resolution.x <= 0 || reference_resolution.y <= 0)
        return 1;
    // Blending logarithms treats doubling and halving as equal opposites: at match 0.5, twice the
    // reference width and half its height give 1 and -1, so factor 1, where a plain average would
    // give 1.25.
    const float log_w = std::log2(width / reference_resolution.x);
    const float log_h = std::log2(height / reference_resolution.y);
    const float m = std::clamp(match_width_or_height, 0.0f, 1.0f);
    return std::exp2(log_w + (log_h - log_w) * m);
}

namespace {

template <class F>
void for_each_group(const Node& node, F&& f) {
    for (const Node* n = &node; n; n = n->parent()) {
        bool stop = false;
        for (CanvasGroup* g : n->get_components<CanvasGroup>()) {
            // A disabled group is skipped whole, including its ignore_parent_groups.
            if (!g->enabled()) continue;
            f(*g);
            stop = stop || g->ignore_parent_groups;
        }
        // Checked after the node's last group, so groups sharing a node all count before the walk
        // ends.
        if (stop) return;
    }
}

}  // namespace

float CanvasGroup::alpha_of(const Node& node) {
    float a = 1;
    // Alpha 0.5 under a group of 0.8 that ignores its parents gives 0.4, whatever lies above. With
    // no groups the result is 1.
    for_each_group(node, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::interactable_of(const Node& node) {
    bool on = true;
    for_each_group(node, [&](const CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::blocks_raycasts_of(const Node& node) {
    bool on = true;
    for_each_group(node, [&](const CanvasGroup& g) { on = on && g.blocks_raycasts; });
    return on;
}

}  // namespace engine
