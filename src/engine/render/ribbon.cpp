/*
 * Evaluates keyed colour and value ramps, and turns a line of points into flat quads that face the
 * viewer. Both evaluate methods clamp outside their keys and otherwise blend between the two keys
 * around t. The ribbon builder first drops coincident points, then walks the segments, remembering
 * the end side and edge vertices of the last one so that the next can close the bend between them.
 */
#include "engine/render/ribbon.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color Gradient::evaluate(float t) const {
    Color c = Color::white();
    if (!color_keys.empty()) {
        if (t <= color_keys.front().time) {
            c = color_keys.front().color;
        } else if (t >= color_keys.back().time) {
            c = color_keys.back().color;
        } else {
            // The first key at or after t ends the search, which is why keys must be sorted. Two
            // keys at the same time make a hard step: that exact time takes the earlier key,
            // anything just after it blends from the later one.
            for (size_t i = 1; i < color_keys.size(); ++i)
                if (t <= color_keys[i].time) {
                    const auto &a = color_keys[i - 1], &b = color_keys[i];
                    float span = b.time - a.time;
                    c = lerp(a.color, b.color, span > 0 ? (t - a.time) / span : 1);
                    break;
                }
        }
    }
    float alpha = 1;
    if (!alpha_keys.empty()) {
        if (t <= alpha_keys.front().time) {
            alpha = alpha_keys.front().alpha;
        } else if (t >= alpha_keys.back().time) {
            alpha = alpha_keys.back().alpha;
        } else {
            for (size_t i = 1; i < alpha_keys.size(); ++i)
                if (t <= alpha_keys[i].time) {
                    const auto &a = alpha_keys[i - 1], &b = alpha_keys[i];
                    float span = b.time - a.time;
                    float f = span > 0 ? (t - a.time) / span : 1;
                    alpha = a.alpha + (b.alpha - a.alpha) * f;
                    break;
                }
        }
    }
    // Alpha comes from its own keys and replaces whatever the colour keys carried, so colour keys
    // without alpha keys give an opaque result.
    c.a = alpha;
    return c;
}

float Curve::evaluate(float t) const {
    if (keys.empty()) return 1;
    if (t <= keys.front().x) return keys.front().y;
    if (t >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].x) {
            float span = keys[i].x - keys[i - 1].x;
            // With keys (0, 1) and (0.5, 3), t = 0.25 gives f = 0.5 and a value of 2.
            float f = span > 0 ? (t - keys[i - 1].x) / span : 1;
            return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * f;
        }
    // Reached when no comparison holds, as with a NaN t.
    return keys.back().y;
}

namespace {

Vec3 side_of(const Vec3& p, const Vec3& dir, const Vec3& eye, const Vec3& fwd, bool ortho) {
    // Orthographic rays are parallel, so one direction serves all points; in perspective it
    // differs from point to point.
    Vec3 to_eye = ortho ? -fwd : eye - p;
    Vec3 s = glm::cross(dir, to_eye);
    float len = glm::length(s);
    if (len < 1e-6f) {  // looking along the line: any perpendicular will do
        // The reference axis changes for steep lines because the cross product with a parallel
        // axis is zero. For a unit dir below the 0.9 limit the result is at least about 0.43 long,
        // so the division is sound.
        s = glm::cross(dir, std::abs(dir.y) < 0.9f ? kUp : kRight);
        len = glm::length(s);
    }
    return s / len;
}

void add_vertex(Mesh& m, const Vec3& p, const Color& c, Vec2 uv, const Vec3& n) {
    m.positions.push_back(p);
    m.colors.push_back(c);
    m.uvs.push_back(uv);
    m.normals.push_back(n);
}

}  // namespace

void build_ribbon(const std::vector<RibbonPoint>& pts, const std::vector<float>& u, const Vec3& eye,
                  const Vec3& fwd, bool ortho, int corner_vertices, Mesh& m) {
    // Drop points that sit on their predecessor: they have no direction.
    std::vector<size_t> keep;
    // Distance is measured from the last kept point, not the previous one, so tiny steps add up:
    // with points 0.000004 apart, the fourth is the next one kept.
    for (size_t i = 0; i < pts.size(); ++i)
        if (keep.empty() || glm::length(pts[i].position - pts[keep.back()].position) > 1e-5f)
            keep.push_back(i);
    // Too few distinct points leave the mesh exactly as it was.
    if (keep.size() < 2) return;
    int corners = std::clamp(corner_vertices, 0, 32);
    // Each segment is its own quad; bends are filled by a fan around the joint.
    Vec3 prev_side{0};
    uint32_t prev_left = 0, prev_right = 0;
    for (size_t k = 0; k + 1 < keep.size(); ++k) {
        const RibbonPoint &a = pts[keep[k]], &b = pts[keep[k + 1]];
        float ua = u[keep[k]], ub = u[keep[k + 1]];
        Vec3 dir = glm::normalize(b.position - a.position);
        Vec3 sa = side_of(a.position, dir, eye, fwd, ortho);
        Vec3 n = ortho ? -fwd : glm::normalize(eye - a.position);
        uint32_t base = static_cast<uint32_t>(m.positions.size());
        if (k > 0) {
            // Joint: the outer side of the bend opens a gap between the previous segment's
            // end edge and this one's start edge; a fan around the joint closes it with
            // `corners` extra steps. The inner side already overlaps and gets nothing, so a
            // translucent line is not blended twice there.
            float turn = glm::dot(dir, prev_side);  // > 0: bends toward +side
            // A bend toward +side opens its gap on the other side, so sign is -1 and the fan
            // starts from the previous right edge with v = 1; otherwise it starts from the left
            // with v = 0.
            float sign = turn > 0 ? -1.0f : 1.0f;
            // The second test catches sides that differ without a bend, as the view direction
            // changes along a line. A joint with neither gets no fan.
            if (std::abs(turn) > 1e-4f || glm::length(prev_side - sa) > 1e-4f) {
                uint32_t centre = base;
                add_vertex(m, a.position, a.color, {ua, 0.5f}, n);
                uint32_t last = sign > 0 ? prev_left : prev_right;
                // One corner vertex gives two triangles, at f = 0.5 and f = 1. The last step lands
                // on sa, meeting the start edge of the coming quad.
                for (int c = 1; c <= corners + 1; ++c) {
                    float f = static_cast<float>(c) / static_cast<float>(corners + 1);
                    Vec3 mixed = glm::mix(prev_side, sa, f);
                    // In a hairpin the two sides nearly cancel out halfway, and normalising that
                    // would divide by almost zero.
                    Vec3 s = glm::length(mixed) > 1e-4f ? glm::normalize(mixed) : sa;
                    uint32_t idx = static_cast<uint32_t>(m.positions.size());
                    add_vertex(m, a.position + s * sign * a.width * 0.5f, a.color,
                               {ua, sign > 0 ? 0.0f : 1.0f}, n);
                    m.indices.insert(m.indices.end(), {centre, last, idx});
                    last = idx;
                }
                // The fan has added vertices, so the quad's first index must be taken again.
                base = static_cast<uint32_t>(m.positions.size());
            }
        }
        Vec3 sb = side_of(b.position, dir, eye, fwd, ortho);
        add_vertex(m, a.position + sa * a.width * 0.5f, a.color, {ua, 0}, n);
        add_vertex(m, a.position - sa * a.width * 0.5f, a.color, {ua, 1}, n);
        add_vertex(m, b.position + sb * b.width * 0.5f, b.color, {ub, 0}, n);
        add_vertex(m, b.position - sb * b.width * 0.5f, b.color, {ub, 1}, n);
        // The vertices are a-left, a-right, b-left, b-right; both triangles share the diagonal
        // from a-right to b-left.
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        prev_side = sb;
        prev_left = base + 2;
        prev_right = base + 3;
    }
    m.dynamic = true;
    m.recalculate_bounds();
}

}  // namespace engine
