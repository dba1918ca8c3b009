#pragma once
// A trail left behind a moving node: while `emitting`, the node's position is recorded
// each frame it has moved `min_vertex_distance`; each point lives `time` seconds of game
// time. Drawn like a line from the node (length 0) to the oldest point (length 1).
#include "engine/render/render_component.h"
#include "engine/render/ribbon.h"

namespace engine {

class TrailRenderer : public RenderComponent {
  public:
    TrailRenderer();

    float time = 1;                           // seconds of game time a point lives
    float start_width = 0.2f, end_width = 0;  // metres, at the head and the tail
    Gradient color;                           // over the length, head to tail
    float min_vertex_distance = 0.1f;         // metres
    bool emitting = true;                     // off: no new points; the old ones fade out
    bool autodestruct = false;                // destroys the node once empty and not emitting
    // The ribbon lies level (its width across the world's horizontal, facing up) instead of
    // turning to the camera: marks on the ground, such as tyre marks.
    bool lie_flat = false;

    struct Point {
        Vec3 position;
        double born;  // game time
    };
    const std::vector<Point>& points() const { return points_; }
    void clear() { points_.clear(); }
    // Records and ages points at game time `now` (the late-update hook calls it).
    void step(double now);

    Mesh build_mesh(const ViewInfo& view) const;
    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;

  protected:
    void on_enable() override;
    void on_late_update() override;

  private:
    std::vector<Point> points_;  // oldest first
    double now_ = 0;
};

}  // namespace engine
