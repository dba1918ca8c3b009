/*
 * Records where a node has been and draws those points as a ribbon that tapers and changes colour
 * along its length. Each late update first expires old points and then may add one; drawing only
 * reads the list, adding the node's present position as the head.
 */
#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {

TrailRenderer::TrailRenderer() {
    set_draw_only();
    set_shared_material(std::make_shared<Material>("Line"));
}

void TrailRenderer::on_enable() {
    // A trail starts where the node is now, not where it was when last disabled.
    points_.clear();
    now_ = world().time().time;
}

void TrailRenderer::on_late_update() {
    step(world().time().time);
    // Checked after the step, so the trail goes in the same update that expires its last point.
    if (autodestruct && !emitting && points_.empty()) node().destroy();
}

void TrailRenderer::step(double now) {
    now_ = now;
    std::erase_if(points_, [&](const Point& p) { return now - p.born >= time; });
    if (!emitting) return;
    Vec3 here = node().position();
    // Distance is measured from the last recorded point, not the last frame, so slow movement adds
    // up until it earns a point.
    if (points_.empty() || glm::length(here - points_.back().position) >= min_vertex_distance)
        points_.push_back({here, now});
}

Mesh TrailRenderer::build_mesh(const ViewInfo& view) const {
    Mesh m;
    std::vector<Vec3> path;  // head first
    // The live head keeps the ribbon attached to the node between recorded points. Once emitting
    // stops, the newest recorded point is the head.
    if (emitting) path.push_back(node().position());
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) path.push_back(it->position);
    if (path.size() < 2) return m;
    std::vector<float> dist(path.size(), 0);
    for (size_t i = 1; i < path.size(); ++i)
        dist[i] = dist[i - 1] + glm::length(path[i] - path[i - 1]);
    float total = dist.back();
    std::vector<RibbonPoint> pts(path.size());
    std::vector<float> u(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // A node that has stood still gives a path of zero length, hence the guard. Otherwise, a
        // point 1 m along a 4 m path has t = 0.25, and widths 0.2 to 0 give 0.15 there.
        float t = total > 0 ? dist[i] / total : 0;
        pts[i] = {path[i], start_width + (end_width - start_width) * t, color.evaluate(t)};
        u[i] = t;
    }
    if (lie_flat)  // as seen from straight above: the width runs level across the trail
        build_ribbon(pts, u, view.position, -kUp, true, 0, m);
    else
        build_ribbon(pts, u, view.position, view.forward, view.orthographic, 0, m);
    return m;
}

void TrailRenderer::collect(const ViewInfo& view, std::vector<DrawItem>& out) {
    Mesh m = build_mesh(view);
    if (m.indices.empty()) return;
    DrawItem item = make_item(std::make_shared<Mesh>(std::move(m)));
    // The path holds positions already recorded along the way; the node's own transform would drag
    // the old points along with it.
    item.model = Mat4(1);
    out.push_back(std::move(item));
}

}  // namespace engine
