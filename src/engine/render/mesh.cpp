/*
 * Builds and repairs triangle meshes held as parallel vertex arrays plus index triples. The shape
 * functions fill a new mesh through add_quad and add_triangle, or write the arrays directly where
 * normals are smooth, then pass it through finish for its bounds and dirty mark. rounded_box is
 * built on extrude, and from_json picks a shape function by name. Triangles run clockwise seen
 * from outside, and the flat normals depend on that order: reversing the corners turns the normal
 * inwards.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

Bounds Bounds::transformed(const Mat4& m) const {
    Bounds out;
    if (empty()) return out;
    // The centre moves with the matrix; the half size spreads over the new axes by the
    // absolute values of the matrix (the same box as moving all eight corners).
    Vec3 c = Vec3(m * Vec4(center(), 1)), h = (max - min) * 0.5f, e{0};
    // A quarter turn about Y takes half sizes (1, 2, 3) to (3, 2, 1). Without the absolute values,
    // an axis that turns negative would shrink the box or invert it.
    for (int col = 0; col < 3; ++col) e += glm::abs(Vec3(m[col])) * h[col];
    out.min = c - e;
    out.max = c + e;
    return out;
}

void Mesh::recalculate_bounds() {
    bounds = Bounds{};
    for (const Vec3& p : positions) bounds.encapsulate(p);
}

// Brings the vertex arrays to the length of positions, filling gaps with defaults and cutting
// extras, then drops indices that cannot be drawn. Positions and bounds stay as they are.
void Mesh::make_consistent() {
    size_t n = positions.size();
    normals.resize(n, kUp);
    colors.resize(n, Rgba8());
    uvs.resize(n, Vec2(0));
    // Cuts off an unfinished triangle at the end: 8 indices become 8 / 3 * 3 = 6.
    indices.resize(indices.size() / 3 * 3);
    bool bad = std::any_of(indices.begin(), indices.end(), [n](uint32_t i) { return i >= n; });
    if (bad) {
        // One bad index drops its whole triangle, so the later ones stay aligned in threes.
        // Without a bad index the array is not copied.
        std::vector<uint32_t> kept;
        for (size_t t = 0; t + 2 < indices.size(); t += 3)
            if (indices[t] < n && indices[t + 1] < n && indices[t + 2] < n)
                kept.insert(kept.end(), indices.begin() + t, indices.begin() + t + 3);
        indices = std::move(kept);
    }
    mark_dirty();
}

// Adds three vertices of its own, so neighbouring triangles keep separate flat normals. The vertex
// arrays must have equal lengths on entry, or the new normal, colour and uv land on other
// vertices. Bounds and the dirty mark are left to the caller.
void Mesh::add_triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    // Corners in a line or on one point give a cross product near zero; up stands in for a
    // division by zero.
    n = len > 1e-12f ? n / len : kUp;
    uint32_t base = static_cast<uint32_t>(positions.size());
    for (const Vec3* p : {&a, &b, &c}) {
        positions.push_back(*p);
        normals.push_back(n);
        colors.push_back(color);
    }
    uvs.insert(uvs.end(), {Vec2(0, 1), Vec2(0, 0), Vec2(1, 1)});
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

// The corners go round the edge, and the quad is split along a-c. The one normal comes from a, b
// and c, so d should lie in their plane.
void Mesh::add_quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                    const Color& color) {
    Vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    n = len > 1e-12f ? n / len : kUp;
    uint32_t base = static_cast<uint32_t>(positions.size());
    for (const Vec3* p : {&a, &b, &c, &d}) {
        positions.push_back(*p);
        normals.push_back(n);
        colors.push_back(color);
    }
    uvs.insert(uvs.end(), {Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Mesh::reserve(size_t vertices, size_t triangleIndices) {
    positions.reserve(vertices);
    normals.reserve(vertices);
    colors.reserve(vertices);
    uvs.reserve(vertices);
    indices.reserve(triangleIndices);
}

void Mesh::append(const Mesh& other, const Mat4& m) {
    uint32_t base = static_cast<uint32_t>(positions.size());
    // Normals need the inverse transpose to stay perpendicular under uneven scale. With scale (2,
    // 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before normalizing; the plain matrix would
    // tilt it to (2, 1, 0).
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    // Bounds start afresh in a mesh without vertices. Otherwise they must already enclose the
    // present ones, as just the new points are added below.
    if (base == 0) bounds = Bounds{};
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(Vec3(m * Vec4(other.positions[i], 1)));
        bounds.encapsulate(positions.back());
        // Vertices lacking a normal get up as it stands, not turned by the matrix.
        Vec3 n = i < other.normals.size() ? nm * other.normals[i] : kUp;
        normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : kUp);
        colors.push_back(i < other.colors.size() ? other.colors[i] : Rgba8());
        uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2(0));
    }
    // Shifts the indices past the vertices that were here before: with 24 present, index 2 becomes
    // 26.
    for (uint32_t i : other.indices) indices.push_back(base + i);
    mark_dirty();
}

namespace meshes {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

MeshPtr finish(MeshPtr m) {
    m->recalculate_bounds();
    m->mark_dirty();
    return m;
}

// Signed area of an outline in the XZ plane (positive: counter-clockwise seen from +Y
// with x right and z up the page).
float signed_area(const std::vector<Vec2>& pts) {
    // Shoelace sum: the unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, so the area
    // is 1; in reverse order it is -1.
    float a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec2& p = pts[i];
        const Vec2& q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a * 0.5f;
}

// Needs a, b, c counter-clockwise, so that inside is the non-negative side of each edge. A point
// on an edge counts as inside, which stops triangulate from cutting an ear that touches another
// vertex.
bool inside_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
    float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
}

// Ear clipping of a counter-clockwise outline; returns index triples.
std::vector<int> triangulate(const std::vector<Vec2>& pts) {
    std::vector<int> idx(pts.size()), out;
    for (size_t i = 0; i < pts.size(); ++i) idx[i] = static_cast<int>(i);
    int guard = static_cast<int>(pts.size() * pts.size()) + 8;
    // Each pass cuts one ear and removes one vertex. An outline of 5 points takes two passes and
    // leaves three vertices, giving 3 triangles in all.
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i],
                ic = idx[(i + 1) % idx.size()];
            Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            // A straight corner gives 0 and is skipped as well, since its triangle would have no
            // area.
            if ((b - a).x * (c - a).y - (b - a).y * (c - a).x <= 0) continue;  // reflex
            bool ear = true;
            for (int j : idx)
                if (j != ia && j != ib && j != ic && inside_triangle(pts[j], a, b, c)) {
                    ear = false;
                    break;
                }
            if (!ear) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Removing the tip changes the corners on both sides of it, so the scan starts again
            // from the front.
            idx.erase(idx.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // degenerate outline: cap what we have as a fan
    }
    // After a full run this adds the last triangle from the three vertices left.
    for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
    return out;
}

}  // namespace

MeshPtr box(const Vec3& size, const Color& color) {
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    Vec3 c[8];
    // Bits 0, 1 and 2 of i choose the positive side in x, y and z: corner 5 (binary 101) is (+x,
    // -y, +z).
    for (int i = 0; i < 8; ++i) c[i] = {i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
    // Each face clockwise seen from outside (left-handed frame).
    m->add_quad(c[0], c[2], c[3], c[1], color);  // -Z
    m->add_quad(c[5], c[7], c[6], c[4], color);  // +Z
    m->add_quad(c[4], c[6], c[2], c[0], color);  // -X
    m->add_quad(c[1], c[3], c[7], c[5], color);  // +X
    m->add_quad(c[2], c[6], c[7], c[3], color);  // +Y
    m->add_quad(c[4], c[0], c[1], c[5], color);  // -Y
    return finish(m);
}

MeshPtr plane(const Vec2& size, const Color& color) {
    auto m = std::make_shared<Mesh>();
    // The plane lies at y = 0 and faces up; size.y is its depth along Z.
    float x = size.x * 0.5f, z = size.y * 0.5f;
    m->add_quad({-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, color);
    // Texture coordinates span the plane once.
    m->uvs = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    return finish(m);
}

MeshPtr cylinder(float radius, float height, int segments, const Color& color) {
    auto m = std::make_shared<Mesh>();
    int n = std::clamp(segments, 3, 256);
    float y0 = -height * 0.5f, y1 = height * 0.5f;
    auto ring = [&](int i) {
        // The wrap makes the last side end on exactly the same point as the first begins, which
        // closes the seam. The u coordinate below is not wrapped, so it still reaches 1 there.
        float a = 2 * kPi * static_cast<float>(i % n) / static_cast<float>(n);
        return Vec2(std::cos(a), std::sin(a));
    };
    for (int i = 0; i < n; ++i) {
        Vec2 p = ring(i), q = ring(i + 1);
        Vec3 a{p.x * radius, y0, p.y * radius}, b{q.x * radius, y0, q.y * radius};
        Vec3 at{a.x, y1, a.z}, bt{b.x, y1, b.z};
        // Side quad with smooth normals.
        uint32_t base = static_cast<uint32_t>(m->positions.size());
        // Written directly because add_quad would give the side one flat normal; here each edge
        // gets its radial direction, shared with the next side.
        m->positions.insert(m->positions.end(), {a, at, bt, b});
        Vec3 na{p.x, 0, p.y}, nb{q.x, 0, q.y};
        m->normals.insert(m->normals.end(), {na, na, nb, nb});
        m->colors.insert(m->colors.end(), 4, Rgba8(color));
        float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
        m->uvs.insert(m->uvs.end(), {{u0, 1}, {u0, 0}, {u1, 0}, {u1, 1}});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        // The caps take the rim in opposite orders, so one normal points up and the other down.
        // Their own vertices keep the rim sharp.
        m->add_triangle({0, y1, 0}, bt, at, color);  // top cap
        m->add_triangle({0, y0, 0}, a, b, color);    // bottom cap
    }
    return finish(m);
}

MeshPtr wedge(const Vec3& size, const Color& color) {
    auto m = std::make_shared<Mesh>();
    Vec3 h = size * 0.5f;
    // Six corners suffice: the top is a single edge at the back (-Z), and the slope falls from it
    // to the bottom front edge.
    Vec3 bl{-h.x, -h.y, -h.z}, br{h.x, -h.y, -h.z}, fl{-h.x, -h.y, h.z}, fr{h.x, -h.y, h.z};
    Vec3 tl{-h.x, h.y, -h.z}, tr{h.x, h.y, -h.z};
    m->add_quad(bl, tl, tr, br, color);  // back wall (-Z)
    m->add_quad(tl, fl, fr, tr, color);  // slope
    m->add_quad(fl, bl, br, fr, color);  // bottom
    m->add_triangle(fl, tl, bl, color);  // -X side
    m->add_triangle(br, tr, fr, color);  // +X side
    return finish(m);
}

MeshPtr sphere(float radius, int segments, const Color& color) {
    auto m = std::make_shared<Mesh>();
    int n = std::clamp(segments, 4, 128), rings = std::max(2, n / 2);
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings, phi = v * kPi;
        // Runs to n inclusive: the first column is repeated with u = 1, so the texture does not
        // run backwards across the seam. 16 segments give 8 rings and 9 x 17 = 153 vertices.
        for (int s = 0; s <= n; ++s) {
            float u = static_cast<float>(s) / n, th = u * 2 * kPi;
            // A unit vector, so it serves both as the normal and, times the radius, as the
            // position.
            Vec3 d{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            m->positions.push_back(d * radius);
            m->normals.push_back(d);
            m->colors.push_back(color);
            m->uvs.push_back({u, v});
        }
    }
    uint32_t row = static_cast<uint32_t>(n + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < n; ++s) {
            // b lies one ring below a. With 17 vertices in a row, r = 1 and s = 2 give a = 19 and
            // b = 36. At the poles a row shrinks to a point, so one of the two triangles has
            // practically no area.
            uint32_t a = r * row + s, b = a + row;
            m->indices.insert(m->indices.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    return finish(m);
}

MeshPtr rounded_box(const Vec3& size, float radius, const Color& color) {
    // Rounds just the four upright edges. The limit keeps neighbouring arcs from overlapping: a 2
    // x 1 footprint with radius 0.8 gets 0.5.
    float r = std::clamp(radius, 0.0f, std::min(size.x, size.z) * 0.5f);
    float x = size.x * 0.5f, z = size.z * 0.5f;
    std::vector<Vec2> outline;
    // Four bevelled corners, two steps each.
    const Vec2 corners[4] = {{x, z}, {-x, z}, {-x, -z}, {x, -z}};
    for (int c = 0; c < 4; ++c) {
        float start = kPi * 0.5f * static_cast<float>(c);
        // Moves the arc's centre inwards by r on both axes; for corner 1 at (-x, z) that is (-x +
        // r, z - r). Corners run counter-clockwise, so corner c's arc starts at c x 90 degrees.
        Vec2 centre = corners[c] - Vec2(c == 0 || c == 3 ? r : -r, c < 2 ? r : -r);
        for (int k = 0; k <= 2; ++k) {
            float a = start + kPi * 0.25f * static_cast<float>(k);
            outline.push_back(centre + Vec2(std::cos(a), std::sin(a)) * r);
        }
    }
    MeshPtr m = extrude(outline, size.y, color);
    // extrude stands the shape on y = 0; this centres it on the origin, and finish must then run
    // again because the bounds have moved.
    for (Vec3& p : m->positions) p.y -= size.y * 0.5f;
    return finish(m);
}

MeshPtr extrude(const std::vector<Vec2>& outline_in, float height, const Color& color) {
    auto m = std::make_shared<Mesh>();
    // Too few points give an empty mesh, not null.
    if (outline_in.size() < 3) return finish(m);
    std::vector<Vec2> pts = outline_in;
    // Both the outward-facing sides and triangulate need counter-clockwise order, so outlines
    // given either way round work.
    if (signed_area(pts) < 0) std::reverse(pts.begin(), pts.end());
    size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        Vec2 p = pts[i], q = pts[(i + 1) % n];
        Vec3 a{p.x, 0, p.y}, b{q.x, 0, q.y};
        m->add_quad(a, a + Vec3(0, height, 0), b + Vec3(0, height, 0), b, color);
    }
    std::vector<int> tris = triangulate(pts);
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
        Vec2 a = pts[tris[t]], b = pts[tris[t + 1]], c = pts[tris[t + 2]];
        // The top swaps b and c against the bottom, so that it faces up.
        m->add_triangle({a.x, height, a.y}, {c.x, height, c.y}, {b.x, height, b.y}, color);
        m->add_triangle({a.x, 0, a.y}, {b.x, 0, b.y}, {c.x, 0, c.y}, color);
    }
    return finish(m);
}

// Returns null with `error` set on bad input. Keys are checked and read before the shape name is
// matched, so a bad key is reported ahead of an unknown shape.
MeshPtr from_json(const Json& d, std::string& error) {
    if (!d.is_object() || !d.contains("shape") || !d["shape"].is_string()) {
        error = "a mesh needs a \"shape\"";
        return nullptr;
    }
    std::string shape = d["shape"];
    Color color = Color::white();
    Vec3 size{1, 1, 1}, offset{0, 0, 0};
    float radius = 0.5f, height = 1;
    int segments = 16;
    std::vector<Vec2> points;
    static const char* const known[] = {"shape",  "color",  "offset",   "size",
                                        "radius", "height", "segments", "points"};
    // A misspelt key is an error. A known key that the shape does not use, such as "radius" on a
    // box, is still parsed but has no effect.
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (std::find_if(std::begin(known), std::end(known),
                         [&](const char* k) { return it.key() == k; }) == std::end(known)) {
            error = "unknown mesh key \"" + it.key() + "\"";
            return nullptr;
        }
    }
    // A missing key counts as success and leaves the default in place; a failed read gets the
    // key's name put before its message.
    auto read = [&](const char* key, auto& out) {
        if (!d.contains(key)) return true;
        if (read_json_value(d[key], out, error)) return true;
        error = std::string("mesh \"") + key + "\": " + error;
        return false;
    };
    Vec2 size2{1, 1};
    bool flat = shape == "plane";
    if (!read("color", color) || !read("offset", offset) || !read("radius", radius) ||
        !read("height", height) || !read("segments", segments) || !read("points", points))
        return nullptr;
    // A plane takes a two-part size, the other shapes a three-part one.
    if (!(flat ? read("size", size2) : read("size", size))) return nullptr;

    MeshPtr m;
    if (shape == "box")
        m = box(size, color);
    else if (shape == "plane")
        m = plane(size2, color);
    else if (shape == "cylinder")
        m = cylinder(radius, height, segments, color);
    else if (shape == "wedge")
        m = wedge(size, color);
    else if (shape == "sphere")
        m = sphere(radius, segments, color);
    else if (shape == "rounded_box")
        m = rounded_box(size, radius, color);
    else if (shape == "extrude") {
        // Reported here because extrude itself would quietly return an empty mesh.
        if (points.size() < 3) {
            error = "an extruded mesh needs at least 3 \"points\"";
            return nullptr;
        }
        m = extrude(points, height, color);
    } else {
        error = "unknown mesh shape \"" + shape + "\"";
        return nullptr;
    }
    // The shape function computed the bounds before this move, so they are computed again.
    if (offset != Vec3(0)) {
        for (Vec3& p : m->positions) p += offset;
        m->recalculate_bounds();
    }
    return m;
}

}  // namespace meshes
}  // namespace engine
