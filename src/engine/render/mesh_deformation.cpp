/*
 * Moves the vertices of a renderer's mesh on impact and can undo it. deform() has prepare() swap
 * the renderer's mesh for a private copy and store its positions and bounds, then shifts vertices
 * of that copy. The stored positions anchor the movement limit and are what repair() writes back.
 * Both deform() and repair() end by rebuilding normals and bounds and raising the mesh version, so
 * that the GPU buffers are uploaded again.
 */
#include "engine/render/mesh_deformation.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh_renderer.h"

namespace engine {

void MeshDeformation::set_target(MeshRenderer* renderer) {
    if (renderer == this->target()) return;
    // Must run while original_ still belongs to the old mesh; once both are cleared below, its
    // dents can no longer be undone.
    repair();
    target_node_ = renderer ? renderer->node().ref() : NodeRef{};
    // Kept apart from target_node_ so that a chosen target whose node is gone gives null instead
    // of falling back to the search below this node.
    has_target_ = renderer != nullptr;
    mesh_.reset();
    original_.clear();
}

MeshRenderer* MeshDeformation::target() const {
    if (has_target_) {
        auto n = target_node_.lock();
        return n && !n->is_destroyed() ? n->get_component<MeshRenderer>() : nullptr;
    }
    return node_or_null() ? node().get_component_in_children<MeshRenderer>(true) : nullptr;
}

float MeshDeformation::effective_radius() const {
    if (max_radius > 0) return max_radius;
    const Vec3 s = original_bounds_.size();
    return 0.3f * std::max({s.x, s.y, s.z});
}

float MeshDeformation::effective_movement() const {
    if (max_vertex_movement > 0) return max_vertex_movement;
    const Vec3 s = original_bounds_.size();
    return 0.1f * std::min({s.x, s.y, s.z});
}

bool MeshDeformation::prepare() {
    MeshRenderer* r = target();
    if (!r || !r->mesh) return false;
    // Still our copy: taking original_ again here would store dented positions as the undented
    // ones.
    if (r->mesh == mesh_) return true;
    // A mesh we have not seen: take a private copy so that other cars keep theirs.
    mesh_ = std::make_shared<Mesh>(*r->mesh);
    mesh_->make_consistent();
    mesh_->recalculate_bounds();
    mesh_->mark_dirty();
    r->mesh = mesh_;
    original_ = mesh_->positions;
    original_bounds_ = mesh_->bounds;
    deformed_ = false;
    return true;
}

int MeshDeformation::deform(const Vec3& world_point, const Vec3& world_direction,
                            float impact_speed) {
    if (!std::isfinite(impact_speed) || impact_speed < min_impact_speed) return 0;
    if (!prepare()) return 0;
    MeshRenderer* r = target();
    const Mat4 to_local = glm::inverse(r->node().world_matrix());
    const Vec3 p = Vec3(to_local * Vec4(world_point, 1));
    Vec3 dir = Vec3(to_local * Vec4(world_direction, 0));
    if (glm::length(dir) < 1e-6f) dir = original_bounds_.center() - p;
    if (glm::length(dir) < 1e-6f) return 0;
    dir = glm::normalize(dir);

    const float radius = effective_radius();
    const float movement = effective_movement();
    // A flat mesh has a smallest extent of 0, so its automatic movement is 0 and it does not dent.
    if (radius <= 0 || movement <= 0) return 0;
    // With hardness 1, a 2 x 1 x 4 box hit at 5 m/s gets depth 0.05 (limit 0.1); a vertex 0.6 from
    // the point, half the radius of 1.2, moves 0.025.
    const float depth =
        std::min(movement, impact_speed * kDepthPerSpeed / std::max(hardness, 0.01f));

    int moved = 0;
    for (size_t i = 0; i < mesh_->positions.size(); ++i) {
        Vec3& v = mesh_->positions[i];
        const float d = glm::length(v - p);
        if (d >= radius) continue;
        Vec3 next = v + dir * (depth * (1 - d / radius));
        // Never further than the movement limit from the vertex's original place.
        const Vec3 offset = next - original_[i];
        const float len = glm::length(offset);
        if (len > movement) next = original_[i] + offset * (movement / len);
        if (next != v) {
            v = next;
            ++moved;
        }
    }
    if (moved == 0) return 0;
    recompute_normals(*mesh_);
    mesh_->recalculate_bounds();
    mesh_->mark_dirty();
    deformed_ = true;
    return moved;
}

void MeshDeformation::repair() {
    if (!mesh_ || !deformed_) return;
    mesh_->positions = original_;
    recompute_normals(*mesh_);
    mesh_->recalculate_bounds();
    mesh_->mark_dirty();
    deformed_ = false;
}

void MeshDeformation::recompute_normals(Mesh& mesh) {
    // Face normals summed per vertex: a flat-shaded mesh (vertices not shared between faces)
    // stays flat, a smooth one stays smooth.
    std::vector<Vec3> sum(mesh.positions.size(), Vec3(0));
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= sum.size() || b >= sum.size() || c >= sum.size()) continue;
        // Left unnormalized, so larger faces weigh more in a shared vertex's normal.
        const Vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a],
                                  mesh.positions[c] - mesh.positions[a]);
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    mesh.normals.resize(mesh.positions.size());
    for (size_t i = 0; i < sum.size(); ++i)
        if (glm::length(sum[i]) > 1e-12f) mesh.normals[i] = glm::normalize(sum[i]);
}

}  // namespace engine
