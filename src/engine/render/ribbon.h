#pragma once
// Colour gradients and camera-facing ribbons: the geometry shared by lines and trails.
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

// A colour along 0..1 from colour keys and alpha keys (each sorted by time, clamped at the
// ends). With no keys it is opaque white.
struct Gradient {
    struct ColorKey {
        Color color;
        float time = 0;
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
    };
    std::vector<ColorKey> color_keys;
    std::vector<AlphaKey> alpha_keys;

    Color evaluate(float t) const;
    static Gradient solid(Color c) { return {{{c, 0}}, {{c.a, 0}}}; }
};

// A float along 0..1 from (time, value) keys, linear between them, clamped at the ends.
// With no keys it is 1.
struct Curve {
    std::vector<Vec2> keys;
    float evaluate(float t) const;
};

enum class LineTextureMode {
    Stretch = 0,  // the texture spans the whole line once
    Tile = 1,     // the texture repeats once every metre along the line
};

struct RibbonPoint {
    Vec3 position;  // world
    float width;    // metres
    Color color;
};

// Appends a ribbon through `points` that faces `eye` (a camera position) to `mesh`
// (world-space vertices). `corner_vertices` extra vertices round each bend; `length_u`
// gives each point's u texture coordinate (same size as points).
void build_ribbon(const std::vector<RibbonPoint>& points, const std::vector<float>& length_u,
                  const Vec3& eye, const Vec3& view_forward, bool orthographic, int corner_vertices,
                  Mesh& mesh);

}  // namespace engine
