#pragma once
// Meshes: triangle lists with per-vertex positions, normals, colours and uvs, in the local
// space of the node that draws them (metres). Builders make the procedural shapes the game
// is made of; shapes are flat-shaded where they have edges, for a clean low-poly look.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json_value.h"
#include "engine/core/math.h"

namespace engine {

// An axis-aligned box. An empty box has min > max.
struct Bounds {
    Vec3 min{1e30f, 1e30f, 1e30f};
    Vec3 max{-1e30f, -1e30f, -1e30f};
    bool empty() const { return min.x > max.x; }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return empty() ? Vec3(0) : max - min; }
    void encapsulate(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void encapsulate(const Bounds& b) {
        if (b.empty()) return;
        encapsulate(b.min);
        encapsulate(b.max);
    }
    // The bounds of this box moved by `m` (an affine transform).
    Bounds transformed(const Mat4& m) const;
};

// A vertex colour packed in four normalized bytes (RGBA): the precision the screen shows,
// a quarter of four floats. Scenery meshes hold hundreds of thousands of vertices, so their
// colours are kept this way on the CPU and handed to the GPU as they are.
struct Rgba8 {
    uint8_t v[4] = {255, 255, 255, 255};
    constexpr Rgba8() = default;
    // Each channel clamped to 0..1 and rounded to the nearest of 256 steps.
    constexpr Rgba8(const Color& c) : v{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)} {}
    constexpr operator Color() const {
        return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    }
    friend constexpr bool operator==(const Rgba8&, const Rgba8&) = default;

  private:
    static constexpr uint8_t to_byte(float x) {
        // NaN and below zero give 0; the comparisons are written so NaN fails the first.
        return x > 0 ? (x < 1 ? static_cast<uint8_t>(x * 255.0f + 0.5f) : 255) : 0;
    }
};

class Mesh {
  public:
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;      // unit length, one per position
    std::vector<Rgba8> colors;      // one per position
    std::vector<Vec2> uvs;          // one per position; v = 0 at the texture's top row
    std::vector<uint32_t> indices;  // triangles, three per face
    Bounds bounds;

    // Rebuilt each frame (lines, particles, trails, text): the GPU backend streams it
    // instead of keeping buffers.
    bool dynamic = false;

    // Recomputes `bounds` from the positions.
    void recalculate_bounds();
    // Fills missing normals, colours and uvs with defaults so every array has one entry
    // per position, and drops indices that point past the last vertex.
    void make_consistent();
    size_t vertex_count() const { return positions.size(); }
    size_t triangle_count() const { return indices.size() / 3; }

    // GPU buffers are re-uploaded when the version changes; call after editing.
    void mark_dirty() { ++version_; }
    uint64_t version() const { return version_; }

    // Appends one triangle with a flat normal (from the winding a, b, c seen from the
    // side the normal points to, clockwise in the engine's left-handed frame).
    void add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color);
    // A flat quad a-b-c-d (in order around it), as two triangles.
    void add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Color& color);
    // Appends another mesh moved by `m`; the bounds grow to hold its vertices.
    void append(const Mesh& other, const Mat4& m = Mat4(1));
    // Room for this many vertices (every array) and indices in all, so that a mesh built
    // from many parts holds no more than it needs and is never copied while it grows.
    void reserve(size_t vertices, size_t triangleIndices);

  private:
    uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

namespace meshes {

// A box of `size` metres centred on the origin.
MeshPtr box(const Vec3& size, const Color& color);
// A plane of size.x by size.y metres in the XZ plane, facing +Y, centred on the origin.
MeshPtr plane(const Vec2& size, const Color& color);
// A cylinder standing on Y, centred on the origin, smooth sides and flat caps.
MeshPtr cylinder(float radius, float height, int segments, const Color& color);
// A ramp: bottom size.x by size.z, full height size.y at -Z sloping to 0 at +Z.
MeshPtr wedge(const Vec3& size, const Color& color);
// A UV sphere of `radius`, smooth-shaded.
MeshPtr sphere(float radius, int segments, const Color& color);
// A box with its vertical edges bevelled by `radius` (a cheap rounded look).
MeshPtr rounded_box(const Vec3& size, float radius, const Color& color);
// A 2D profile (x, z points around its outline, either winding) extruded up Y from 0 to
// `height`, with flat caps. Concave outlines are capped by ear clipping.
MeshPtr extrude(const std::vector<Vec2>& outline, float height, const Color& color);

// Builds a mesh from a description, e.g. {"shape":"box","size":[1,1,1],"color":"#FF8800"}.
// Shapes and their keys (all but "shape" optional):
//   box (size [x,y,z]), plane (size [x,z]), cylinder (radius, height, segments),
//   wedge (size), sphere (radius, segments), rounded_box (size, radius),
//   extrude (points [[x,z]...], height).
// Every shape takes "color" and "offset" [x,y,z] (added to every position).
// Returns nullptr with `error` set when the description does not fit.
MeshPtr from_json(const Json& description, std::string& error);

}  // namespace meshes
}  // namespace engine
