#pragma once
// MeshDeformation: dents the mesh of a MeshRenderer where something hit it, and repairs it.
//
// An impact at a world point pushes the vertices within `max_radius` of that point along the
// impact direction, by depth = impact speed × kDepthPerSpeed / hardness, falling off linearly
// to 0 at the radius. No vertex ever moves more than `max_vertex_movement` from where it
// started, however many impacts add up. The first dent gives the renderer its own copy of the
// mesh (a shared mesh is never changed) and repair() puts the original positions back.
//
// A radius or movement of 0 means "automatic": 0.3 of the mesh's largest extent for the
// radius and a tenth of its smallest extent for the movement, so a component added with
// zeros still dents sensibly. Lengths are metres in the target node's frame; speeds m/s.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer;

class MeshDeformation : public Component {
  public:
    // Metres of dent per m/s of impact speed at hardness 1.
    static constexpr float kDepthPerSpeed = 0.01f;

    // Higher is harder: 100 hardly dents, 0.2 dents deeply. Values <= 0 count as 0.01.
    float hardness = 1;
    float max_radius = 0;           // metres; 0 = automatic (see above)
    float max_vertex_movement = 0;  // metres; 0 = automatic
    float min_impact_speed = 0.5f;  // m/s; slower touches leave no mark

    // The renderer whose mesh dents (on any node; by default the first MeshRenderer on this
    // node or below it, looked up at the first impact).
    void set_target(MeshRenderer* renderer);
    MeshRenderer* target() const;

    // Dents the mesh at `world_point`, pushing along `world_direction` (need not be unit;
    // zero pushes towards the mesh's centre). Returns how many vertices moved.
    int deform(const Vec3& world_point, const Vec3& world_direction, float impact_speed);
    // Puts every vertex back where it was before the first dent.
    void repair();
    // Whether any vertex is away from its original place.
    bool is_deformed() const { return deformed_; }
    // The radius and movement in use for the current mesh (the automatic ones for 0).
    float effective_radius() const;
    float effective_movement() const;

  private:
    // Makes the renderer's mesh our own copy and remembers its positions; false without one.
    bool prepare();
    static void recompute_normals(Mesh& mesh);

    NodeRef target_node_;
    bool has_target_ = false;
    MeshPtr mesh_;                // our own copy, the one the renderer draws
    std::vector<Vec3> original_;  // positions before the first dent
    Bounds original_bounds_;
    bool deformed_ = false;
};

}  // namespace engine
