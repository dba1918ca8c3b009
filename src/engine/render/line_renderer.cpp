/*
 * Turns a row of points into a ribbon that faces the camera, rebuilt for each view. collect calls
 * build_mesh, which measures the distance along the points, derives width, colour and texture
 * position from it, and hands these to build_ribbon. A mesh without indices adds no draw item.
 */
#include "engine/render/line_renderer.h"

#include "engine/core/node.h"

namespace engine {

LineRenderer::LineRenderer() {
    set_shared_material(std::make_shared<Material>("Line"));
}

void LineRenderer::set_color(Color start, Color end) {
    color.color_keys = {{start, 0}, {end, 1}};
    color.alpha_keys = {{start.a, 0}, {end.a, 1}};
}

Mesh LineRenderer::build_mesh(const ViewInfo& view) const {
    Mesh m;
    if (positions.size() < 2) return m;
    std::vector<Vec3> world = positions;
    if (loop) world.push_back(world.front());
    if (!use_world_space)
        for (Vec3& p : world) p = node().transform_point(p);
    std::vector<float> dist(world.size(), 0);
    for (size_t i = 1; i < world.size(); ++i)
        dist[i] = dist[i - 1] + glm::length(world[i] - world[i - 1]);
    float total = dist.back();
    std::vector<RibbonPoint> pts(world.size());
    std::vector<float> u(world.size());
    for (size_t i = 0; i < world.size(); ++i) {
        // Points that all coincide have no length to divide by. With gaps of 1 and 3, the middle
        // point gets t = 1 / 4 = 0.25.
        float t = total > 0 ? dist[i] / total : 0;
        pts[i] = {world[i], start_width + (end_width - start_width) * t, color.evaluate(t)};
        u[i] = texture_mode == LineTextureMode::Tile ? dist[i] : t;
    }
    build_ribbon(pts, u, view.position, view.forward, view.orthographic, corner_vertices, m);
    return m;
}

void LineRenderer::collect(const ViewInfo& view, std::vector<DrawItem>& out) {
    Mesh m = build_mesh(view);
    if (m.indices.empty()) return;
    DrawItem item = make_item(std::make_shared<Mesh>(std::move(m)));
    item.model = Mat4(1);  // vertices are already in world space
    // Tiled u counts world units and runs past 1. The flag is set on the texture itself, not on
    // this line alone.
    if (texture_mode == LineTextureMode::Tile)
        if (TexturePtr t = item.material->main_texture()) t->repeat = true;
    out.push_back(std::move(item));
}

}  // namespace engine
