#pragma once
// A line through points, drawn as a ribbon that turns to face the camera. Width, colour
// and alpha vary along the line's length (0 at the first point, 1 at the last); the
// texture can be stretched over the line or tiled along it.
#include "engine/render/render_component.h"
#include "engine/render/ribbon.h"

namespace engine {

class LineRenderer : public RenderComponent {
  public:
    LineRenderer();

    std::vector<Vec3> positions;  // metres; world space, or node-local without use_world_space
    bool use_world_space = true;
    float start_width = 0.1f, end_width = 0.1f;  // metres
    Gradient color;                              // over the length
    LineTextureMode texture_mode = LineTextureMode::Stretch;
    int corner_vertices = 0;  // extra vertices rounding each bend
    bool loop = false;        // joins the last point back to the first

    void set_position_count(size_t n) { positions.resize(n, Vec3(0)); }
    size_t position_count() const { return positions.size(); }
    void set_position(size_t i, const Vec3& p) {
        if (i < positions.size()) positions[i] = p;
    }
    void set_color(Color start, Color end);

    // The ribbon as seen from `view` (world-space vertices).
    Mesh build_mesh(const ViewInfo& view) const;
    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;
};

}  // namespace engine
