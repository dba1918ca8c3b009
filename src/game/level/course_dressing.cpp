/*
 * Turns a level's node tree into scenery in three stages: CourseLayout::Read boils the nodes down
 * to ground rectangles and points, PlanDressing turns those into lists of painted lines, pavement
 * strips and props, and BuildMeshes makes nodes and meshes of the lists. The first two stages
 * create no nodes, so a plan exists even where nothing is drawn. The random choices come from one
 * sequence seeded by the level's name, so the number and order of draws matter: one extra draw can
 * change everything placed after it. Build must run before BuildMeshes, which reads the stored
 * layout and plan.
 */
#include "game/level/course_dressing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics.h"
#include "platform/render.h"

namespace game {

namespace {

using engine::Bounds;
using engine::Color;
using engine::Mat4;
using engine::Vec3;

constexpr const char* kPropsFolder = "Assets/MainGame/Models/Props/";
constexpr const char* kPavementTexture = "Assets/MainGame/Textures/World/pavement.png";
constexpr float kLineWidth = 0.12f;   // bay lines, metres
constexpr float kMarkingY = 0.013f;   // just above the pad and its old stripes
constexpr float kPavementY = 0.004f;  // above the grass, below the pad's edge
constexpr float kSkyRadius = 300;
const Color kPaint{0.96f, 0.96f, 0.93f, 1};
const Color kSkyTop{0.36f, 0.70f, 0.93f, 1};
const Color kDefaultHorizon{0.75f, 0.90f, 0.97f, 1};

GroundRect RectOf(const Bounds& b) {
    return {b.min.x, b.min.z, b.max.x, b.max.z};
}

GroundRect Union(const GroundRect& a, const GroundRect& b) {
    return {std::min(a.minX, b.minX), std::min(a.minZ, b.minZ), std::max(a.maxX, b.maxX),
            std::max(a.maxZ, b.maxZ)};
}

// What a subtree shows and blocks on the ground: its meshes, sprites and box colliders.
// Lines, particles, trails and text change from frame to frame and are left out.
void AddBounds(const engine::Node& n, Bounds& out, bool withPositions) {
    const Mat4 m = n.world_matrix();
    for (auto* r : n.get_components<engine::MeshRenderer>())
        if (r->mesh) out.encapsulate(r->mesh->bounds.transformed(m));
    for (auto* s : n.get_components<engine::SpriteRenderer>()) {
        std::vector<engine::DrawItem> items;
        s->collect(engine::ViewInfo{}, items);
        for (const engine::DrawItem& d : items)
            if (d.mesh) out.encapsulate(d.mesh->bounds.transformed(d.model));
    }
    for (auto* c : n.get_components<engine::BoxCollider>()) {
        // Centre and size are in the node's own space. Boxing the transformed corners gives the
        // enclosing upright box, so a turned collider claims somewhat more ground than it covers.
        Bounds local;
        local.encapsulate(c->center() - c->size() * 0.5f);
        local.encapsulate(c->center() + c->size() * 0.5f);
        out.encapsulate(local.transformed(m));
    }
    if (withPositions) out.encapsulate(n.position());  // a shuttle's end points
    for (const engine::Node* child : n.children()) AddBounds(*child, out, withPositions);
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A small repeatable random sequence (xorshift), so a level always gets the same dressing.
class Random {
  public:
    // Xorshift can never leave a state of 0, so a zero seed is swapped for another value.
    explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {  // [0, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // 24 bits fit a float exactly, so the largest result is just under 1 and never rounds up
        // to it.
        return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x1000000);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }

  private:
    uint32_t state;
};

// Points every `spacing` metres along the sides of `r`, each with the outward normal of
// its side and the side's direction.
struct EdgePoint {
    float x, z, nx, nz;
    bool alongX;  // the side runs along X
};
// Divides each side into equal slots and puts a point in the middle of each, moved along the side
// by up to `jitter` metres. A 30 m side at spacing 14 gets 2 points, at 7.5 m and 22.5 m before
// jitter, so on sides longer than the spacing the slots are never shorter than it. Every point
// uses up one random number, even with a jitter of 0.
std::vector<EdgePoint> Perimeter(const GroundRect& r, float spacing, Random& random, float jitter) {
    std::vector<EdgePoint> out;
    auto side = [&](float x0, float z0, float x1, float z1, float nx, float nz) {
        const float length = std::hypot(x1 - x0, z1 - z0);
        const int n = std::max(1, static_cast<int>(length / spacing));
        for (int i = 0; i < n; ++i) {
            float t = (i + 0.5f) / n + random.Range(-jitter, jitter) / length;
            t = std::clamp(t, 0.0f, 1.0f);
            out.push_back({x0 + (x1 - x0) * t, z0 + (z1 - z0) * t, nx, nz, z0 == z1});
        }
    };
    side(r.minX, r.minZ, r.maxX, r.minZ, 0, -1);
    side(r.maxX, r.minZ, r.maxX, r.maxZ, 1, 0);
    side(r.maxX, r.maxZ, r.minX, r.maxZ, 0, 1);
    side(r.minX, r.maxZ, r.minX, r.minZ, -1, 0);
    return out;
}

// Degrees of yaw that turn a model's +Z toward (dx, dz).
float YawToward(float dx, float dz) {
    // The x part goes first in atan2, so +Z is 0 degrees and +X is 90: a lamp on the minX side
    // passes (1, 0) and is turned by 90.
    return glm::degrees(std::atan2(dx, dz));
}

// Cuts [a0, a1] by the blocked intervals; returns what is left.
std::vector<std::pair<float, float>> Subtract(float a0, float a1,
                                              std::vector<std::pair<float, float>> blocked) {
    // Sorting by start lets one pass do the work, with `at` marking how far the range is settled.
    // Cutting [0, 10] by {2, 4} and {3, 6} leaves {0, 2} and {6, 10}.
    std::sort(blocked.begin(), blocked.end());
    std::vector<std::pair<float, float>> free;
    float at = a0;
    for (auto [b0, b1] : blocked) {
        if (b1 <= at) continue;
        if (b0 >= a1) break;
        if (b0 > at) free.push_back({at, b0});
        at = std::max(at, b1);
    }
    if (at < a1) free.push_back({at, a1});
    return free;
}

void LaneDashes(const CourseLayout& layout, std::vector<GroundRect>& out) {
    using namespace dressing;
    for (const GroundRect& s : layout.stripes) {
        // The longer side is taken as the stripe's direction: a runs along it and c across it, so
        // the same code serves both headings.
        const bool alongZ = s.Depth() >= s.Width();
        const float a0 = alongZ ? s.minZ : s.minX, a1 = alongZ ? s.maxZ : s.maxX;
        const float c0 = alongZ ? s.minX : s.minZ, c1 = alongZ ? s.maxX : s.maxZ;
        std::vector<std::pair<float, float>> blocked;
        for (const GroundRect& lot : layout.lots) {
            const GroundRect l = lot.Grown(kLotMargin);
            const float l0 = alongZ ? l.minX : l.minZ, l1 = alongZ ? l.maxX : l.maxZ;
            if (l0 < c1 && c0 < l1)
                blocked.push_back(alongZ ? std::pair{l.minZ, l.maxZ} : std::pair{l.minX, l.maxX});
        }
        for (auto [f0, f1] : Subtract(a0, a1, blocked)) {
            // Each free stretch starts with a fresh dash. The last one is cut at the end of the
            // stretch, and a remainder under half a metre gets no paint.
            for (float t = f0; t + 0.5f <= f1; t += kDash + kGap) {
                const float e = std::min(t + kDash, f1);
                out.push_back(alongZ ? GroundRect{c0, t, c1, e} : GroundRect{t, c0, e, c1});
            }
        }
    }
}

bool NearSpawn(const CourseLayout& layout, const GroundRect& r, float radius) {
    return layout.hasSpawn && r.Distance(layout.spawnX, layout.spawnZ) < radius;
}

void BayLines(const CourseLayout& layout, std::vector<GroundRect>& out) {
    using namespace dressing;
    for (const GroundRect& pad : layout.pads) {
        const bool alongZ = pad.Depth() >= pad.Width();
        const float width = alongZ ? pad.Width() : pad.Depth();
        if (width < kMinBayPadWidth) continue;
        // The lines take 28% of the width on each side, at most 4.5 m, which keeps a lane between
        // the two rows: a 20 m pad reaches the cap and has 10.3 m left between them after the 0.35
        // m edges.
        const float depth = std::min(4.5f, width * 0.28f);
        const float a0 = alongZ ? pad.minZ : pad.minX, a1 = alongZ ? pad.maxZ : pad.maxX;
        const float e0 = alongZ ? pad.minX : pad.minZ, e1 = alongZ ? pad.maxX : pad.maxZ;
        for (float a = a0 + 1.5f; a <= a1 - 1.5f; a += kBayPitch) {
            for (int side = 0; side < 2; ++side) {
                const float from = side == 0 ? e0 + 0.35f : e1 - 0.35f - depth;
                const float to = from + depth;
                const GroundRect line =
                    alongZ ? GroundRect{from, a - kLineWidth / 2, to, a + kLineWidth / 2}
                           : GroundRect{a - kLineWidth / 2, from, a + kLineWidth / 2, to};
                auto hits = [&](const std::vector<GroundRect>& rects, float margin) {
                    return std::any_of(rects.begin(), rects.end(), [&](const GroundRect& r) {
                        return r.Grown(margin).Overlaps(line);
                    });
                };
                // A line that touches a grown lot or obstacle, or comes within 3 m of the spawn
                // point, is left out whole rather than shortened.
                if (hits(layout.lots, kLotMargin) || hits(layout.obstacles, 0.4f) ||
                    NearSpawn(layout, line, 3.0f))
                    continue;
                out.push_back(line);
            }
        }
    }
}

// Builds a ring of four strips that do not overlap: the minZ and maxZ strips run the full outer
// width and own the corners, and the other two fit between them. Overlapping strips at one height
// would flicker.
void Pavement(const GroundRect& inner, std::vector<GroundRect>& out) {
    const GroundRect outer = inner.Grown(dressing::kPavement);
    out.push_back({outer.minX, outer.minZ, outer.maxX, inner.minZ});
    out.push_back({outer.minX, inner.maxZ, outer.maxX, outer.maxZ});
    out.push_back({outer.minX, inner.minZ, inner.minX, inner.maxZ});
    out.push_back({inner.maxX, inner.minZ, outer.maxX, inner.maxZ});
}

void Surroundings(const CourseLayout& layout, Random& random, std::vector<DressingProp>& out) {
    using namespace dressing;
    const GroundRect& d = layout.drivable;
    // Placement is first come, first served. A spot is refused when its centre is too near a prop
    // placed earlier in this plan, or a prop of the level itself, which gets 1.5 m more. The loops
    // below therefore run in order of precedence: lamps, fence, trees, buildings.
    auto clear = [&](float x, float z, float radius) {
        for (const Vec3& p : layout.props)
            if (std::hypot(p.x - x, p.z - z) < radius + 1.5f) return false;
        for (const DressingProp& p : out)
            if (std::hypot(p.x - x, p.z - z) < radius) return false;
        return true;
    };
    // Lamp posts along the outer edge of the pavement, their lamps over the course.
    for (const EdgePoint& e : Perimeter(d.Grown(kPavement - 0.3f), 14, random, 0))
        if (clear(e.x, e.z, 1.0f)) out.push_back({"LampPost", e.x, e.z, YawToward(-e.nx, -e.nz)});
    // A picket fence beyond the pavement, a section left out here and there.
    for (const EdgePoint& e : Perimeter(d.Grown(kPavement + 0.5f), 2.0f, random, 0))
        if (random.Next() > 0.12f && clear(e.x, e.z, 0.9f))
            out.push_back({"Fence", e.x, e.z, e.alongX ? 0.0f : 90.0f});
    // Trees and bushes in a loose band behind the fence.
    for (const EdgePoint& e : Perimeter(d.Grown(kTreeClearance + 2.5f), 4.5f, random, 1.2f)) {
        // The band's base line lies 2.5 m beyond kTreeClearance, so the deepest inward shift of
        // 1.5 m still leaves 1 m to spare.
        const float out_by = random.Range(-1.5f, 3.0f);
        const float x = e.x + e.nx * out_by, z = e.z + e.nz * out_by;
        const float pick = random.Next();
        const char* model = pick < 0.45f ? "TreeRound" : pick < 0.8f ? "TreePine" : "Bush";
        if (d.Distance(x, z) >= kTreeClearance && clear(x, z, 2.0f))
            out.push_back({model, x, z, random.Range(0, 360), random.Range(0.85f, 1.25f)});
    }
    // Houses and shops facing the course, and office blocks behind them.
    for (const EdgePoint& e : Perimeter(d.Grown(kBuildingClearance + 0.5f), 13, random, 2)) {
        const char* model = random.Next() < 0.5f ? "BuildingHouse" : "BuildingShop";
        if (clear(e.x, e.z, 10.0f)) out.push_back({model, e.x, e.z, YawToward(-e.nx, -e.nz)});
    }
    // Here the model is drawn only for spots that are kept, whereas the loop above draws before it
    // tests. Moving a draw across its test would change the later picks for existing levels.
    for (const EdgePoint& e : Perimeter(d.Grown(kTallBuildingClearance + 1), 16, random, 3))
        if (clear(e.x, e.z, 11.0f))
            out.push_back({random.Next() < 0.5f ? "BuildingOffice" : "BuildingBrick", e.x, e.z,
                           YawToward(-e.nx, -e.nz)});
}

// The hash depends on the name's bytes alone, so it is the same on every platform and run, which
// std::hash does not promise. Renaming a level reshuffles its scenery.
uint32_t SeedOf(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// The flat quads of `rects` at height y, facing up; uvs in metres / `tile`.
engine::MeshPtr GroundQuads(const std::vector<GroundRect>& rects, float y, Color color,
                            float tile) {
    auto mesh = std::make_shared<engine::Mesh>();
    for (const GroundRect& r : rects) {
        mesh->add_quad({r.minX, y, r.minZ}, {r.minX, y, r.maxZ}, {r.maxX, y, r.maxZ},
                       {r.maxX, y, r.minZ}, color);
        const size_t n = mesh->uvs.size();
        // The uvs come from world positions, so the pattern runs on across adjoining strips; with
        // a tile of 2 the texture repeats every 2 m.
        mesh->uvs[n - 4] = {r.minX / tile, r.minZ / tile};
        mesh->uvs[n - 3] = {r.minX / tile, r.maxZ / tile};
        mesh->uvs[n - 2] = {r.maxX / tile, r.maxZ / tile};
        mesh->uvs[n - 1] = {r.maxX / tile, r.minZ / tile};
    }
    mesh->recalculate_bounds();
    return mesh;
}

// A dome over the course from below the horizon to the zenith, coloured from `horizon`
// up to the sky's blue; seen from inside.
engine::MeshPtr SkyDome(Color horizon) {
    auto mesh = std::make_shared<engine::Mesh>();
    constexpr int kSegments = 24, kRings = 8;
    auto point = [](int seg, float elevation) {
        const float a = seg * 6.2831853f / kSegments;
        return Vec3(std::cos(a) * std::cos(elevation), std::sin(elevation),
                    std::sin(a) * std::cos(elevation)) *
               kSkyRadius;
    };
    auto colour = [&](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        // The square root brings the blue in early: a quarter of the way up it is already half
        // mixed in.
        t = std::sqrt(t);
        return Color(horizon.r + (kSkyTop.r - horizon.r) * t,
                     horizon.g + (kSkyTop.g - horizon.g) * t,
                     horizon.b + (kSkyTop.b - horizon.b) * t, 1);
    };
    // Starting 10 degrees under the horizon keeps the dome's rim out of the skyline; the 8 rings
    // then span 12.5 degrees each.
    const float lowest = glm::radians(-10.0f);
    for (int ring = 0; ring < kRings; ++ring) {
        const float e0 = lowest + (1.5707963f - lowest) * ring / kRings;
        const float e1 = lowest + (1.5707963f - lowest) * (ring + 1) / kRings;
        const float t0 = std::max(0.0f, e0) / 1.5707963f, t1 = std::max(0.0f, e1) / 1.5707963f;
        for (int s = 0; s < kSegments; ++s) {
            const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
            for (auto [seg, e, t] : {std::tuple{s, e0, t0}, std::tuple{s + 1, e0, t0},
                                     std::tuple{s + 1, e1, t1}, std::tuple{s, e1, t1}}) {
                const Vec3 p = point(seg, e);
                mesh->positions.push_back(p);
                mesh->normals.push_back(-glm::normalize(p));
                mesh->colors.push_back(colour(t));
                mesh->uvs.push_back({0, 0});
            }
            // The corners wind so that the front faces point to the centre, where the viewer is.
            // The top ring's upper corners meet at the zenith, so one triangle of each quad there
            // has practically no area.
            mesh->indices.insert(mesh->indices.end(),
                                 {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    mesh->recalculate_bounds();
    return mesh;
}

// The vertices and indices AppendModel adds for the model's node `index` and below.
void CountModel(const engine::Model& model, int index, size_t& vertices, size_t& indices) {
    // Must walk the tree just as AppendModel does, since its totals size the buffers that
    // AppendModel fills.
    const engine::ModelNode& n = model.nodes[index];
    for (const engine::ModelPart& part : n.parts)
        if (part.mesh)
            vertices += part.mesh->positions.size(), indices += part.mesh->indices.size();
    for (int child : n.children) CountModel(model, child, vertices, indices);
}

// Flattens a model subtree into one mesh, carrying each node's transform down to its children.
// Only the geometry is taken over: part materials are dropped, and the whole batch is drawn with
// one.
void AppendModel(const engine::Model& model, int index, const Mat4& parent, engine::Mesh& out) {
    const engine::ModelNode& n = model.nodes[index];
    const Mat4 m = parent * glm::translate(Mat4(1), n.position) * glm::mat4_cast(n.rotation) *
                   glm::scale(Mat4(1), n.scale);
    for (const engine::ModelPart& part : n.parts)
        if (part.mesh) out.append(*part.mesh, m);
    for (int child : n.children) AppendModel(model, child, m, out);
}

}  // namespace

// Gives 0 inside the rectangle. Outside, the shortfall on each axis is taken separately: for a
// rectangle from 0 to 10 on both axes, the point (13, 14) is 3 and 4 away, so 5 in all.
float GroundRect::Distance(float x, float z) const {
    const float dx = std::max({minX - x, 0.0f, x - maxX});
    const float dz = std::max({minZ - z, 0.0f, z - maxZ});
    return std::hypot(dx, dz);
}

// Groups are found by name and a missing one is simply skipped. Pads, kerbs, lots, obstacles, the
// MoveRectangle points and the spawn point stretch the drivable area; stripes and props do not.
CourseLayout CourseLayout::Read(const engine::Node& level, const engine::Node* skip) {
    CourseLayout c;
    bool any = false;
    auto extend = [&](const GroundRect& r) {
        c.drivable = any ? Union(c.drivable, r) : r;
        any = true;
    };
    auto each_child = [&](const char* group, auto&& fn) {
        if (const engine::Node* g = level.find_child(group))
            for (const engine::Node* n : g->children()) fn(*n);
    };
    for (const engine::Node* n : level.children()) {
        if (n == skip || !StartsWith(n->name(), "Pad")) continue;
        Bounds b;
        AddBounds(*n, b, false);
        if (!b.empty()) c.pads.push_back(RectOf(b)), extend(c.pads.back());
    }
    each_child("Kerbs", [&](const engine::Node& n) {
        Bounds b;
        AddBounds(n, b, false);
        if (!b.empty()) extend(RectOf(b));
    });
    each_child("Lots", [&](const engine::Node& n) {
        Bounds b;
        AddBounds(n, b, false);
        if (!b.empty()) c.lots.push_back(RectOf(b)), extend(c.lots.back());
    });
    each_child("Obstacles", [&](const engine::Node& n) {
        Bounds b;
        // Positions count here, so the area takes in the whole run of a moving obstacle, even at
        // nodes with nothing to draw.
        AddBounds(n, b, true);
        if (!b.empty()) c.obstacles.push_back(RectOf(b)), extend(c.obstacles.back());
    });
    each_child("Markings", [&](const engine::Node& n) {
        Bounds b;
        AddBounds(n, b, false);
        if (!b.empty()) c.stripes.push_back(RectOf(b));
    });
    each_child("Props", [&](const engine::Node& n) { c.props.push_back(n.position()); });
    each_child("MoveRectangle", [&](const engine::Node& n) {
        const Vec3 p = n.position();
        extend({p.x, p.z, p.x, p.z});
    });
    if (const engine::Node* spawn = level.find_child("SpawnPoint")) {
        c.hasSpawn = true;
        c.spawnX = spawn->position().x;
        c.spawnZ = spawn->position().z;
        extend({c.spawnX, c.spawnZ, c.spawnX, c.spawnZ});
    }
    return c;
}

// The same layout, seed and options give the same plan. Random numbers start only with the
// surroundings, so switching the bay lines on or off leaves the props where they are. An area
// without width gets no pavement or props.
DressingPlan PlanDressing(const CourseLayout& layout, uint32_t seed,
                          const DressingOptions& options) {
    DressingPlan plan;
    LaneDashes(layout, plan.markings);
    if (options.bays) BayLines(layout, plan.markings);
    if (!options.surroundings || layout.drivable.Width() <= 0) return plan;
    Pavement(layout.drivable, plan.pavement);
    Random random(seed);
    Surroundings(layout, random, plan.props);
    return plan;
}

// CourseDressing --------------------------------------------------------------------------

void CourseDressing::on_created() {
    if (!built) Build();
}

void CourseDressing::on_update() {
    // Catches up when Build ran while the world was not drawn; meshesBuilt makes it happen once.
    if (built && !meshesBuilt && node().parent()) BuildMeshes();
}

void CourseDressing::Build() {
    built = true;
    engine::Node* level = node().parent();
    if (!level) return;
    layout = CourseLayout::Read(*level, &node());
    plan = PlanDressing(layout, SeedOf(level->name()), {bays, surroundings});
    // The old stripes give way to the dashes that stop at the lots.
    if (engine::Node* markings = level->find_child("Markings"))
        for (engine::Node* stripe : markings->children())
            if (stripe->get_component<engine::MeshRenderer>()) stripe->set_active(false);
    if (world().drawn()) BuildMeshes();
}

void CourseDressing::BuildMeshes() {
    meshesBuilt = true;
    engine::World& w = world();
    // The batch opened here is closed at the end of the method, so an early return in between
    // would leave it open.
    w.begin_batch();
    engine::Node& root = w.create_node("Dressing", &node());
    root.set_position({0, 0, 0});  // the plan is in world space
    root.set_rotation(engine::Quat(1, 0, 0, 0));
    auto add_mesh = [&](const char* name, engine::MeshPtr mesh, engine::MaterialPtr material,
                        const char* layer) {
        engine::Node& n = w.create_node(name, &root);
        n.set_layer(std::max(0, w.layers().index(layer)));
        auto& r = n.add_component<engine::MeshRenderer>();
        r.mesh = std::move(mesh);
        r.set_shared_material(std::move(material));
        return &n;
    };

    if (!plan.markings.empty())
        add_mesh("Markings", GroundQuads(plan.markings, kMarkingY, kPaint, 1),
                 std::make_shared<engine::Material>("Lit", "Paint"), "Default");

    if (!plan.pavement.empty()) {
        auto material = std::make_shared<engine::Material>("Lit", "Pavement");
        if (engine::TexturePtr t =
                engine::load_texture(w, kPavementTexture, {.repeat = true, .mipmaps = true})) {
            material->set_main_texture(std::move(t));
        } else {
            engine::log_warning(std::string("Course dressing: no pavement texture '") +
                                kPavementTexture + "'");
            material->set_color(Color(0.86f, 0.85f, 0.81f, 1));
        }
        add_mesh("Pavement", GroundQuads(plan.pavement, kPavementY, Color::white(), 2), material,
                 "Default");
    }

    // The surroundings in batches, one per quarter around the course for the near ring and
    // one for the buildings beyond, so the renderer can leave out what the camera does not
    // see and the shadow map (which covers the car's surroundings) the far buildings.
    // The batches are the scenery's largest meshes: each is sized from its props' models
    // first, so it holds no room to grow and is never copied while it fills.
    std::map<std::string, engine::ModelPtr> models;
    std::array<std::shared_ptr<engine::Mesh>, 8> batches;
    const float cx = (layout.drivable.minX + layout.drivable.maxX) / 2;
    const float cz = (layout.drivable.minZ + layout.drivable.maxZ) / 2;
    auto batchOf = [&](const DressingProp& p) -> std::shared_ptr<engine::Mesh>& {
        const bool far = StartsWith(p.model, "Building");
        // Bit 0 is the +X half, bit 1 the +Z half and bit 2 marks buildings: a BuildingShop on the
        // +X and -Z side of the centre goes to batch 5, a tree in the same quarter to batch 1.
        return batches[(p.x > cx ? 1 : 0) + (p.z > cz ? 2 : 0) + (far ? 4 : 0)];
    };
    std::array<std::pair<size_t, size_t>, 8> sizes{};  // vertices, indices
    for (const DressingProp& p : plan.props) {
        // A failed load is stored as null, so each name is tried once however many props use it.
        auto [it, fresh] = models.try_emplace(p.model);
        if (fresh) it->second = engine::load_model(w.assets(), kPropsFolder + p.model + ".glb");
        if (!it->second) continue;  // logged by the loader
        // The index is worked out from the address, so batchOf must return a reference into
        // `batches`, not a copy.
        auto& [vertices, indices] = sizes[static_cast<size_t>(&batchOf(p) - batches.data())];
        for (int r : it->second->roots) CountModel(*it->second, r, vertices, indices);
    }
    for (const DressingProp& p : plan.props) {
        const engine::ModelPtr& model = models[p.model];
        if (!model) continue;
        auto& batch = batchOf(p);
        // Created by the first prop that lands in it; a quarter without props keeps its null
        // pointer and gets no node below.
        if (!batch) {
            batch = std::make_shared<engine::Mesh>();
            const auto [vertices, indices] = sizes[static_cast<size_t>(&batch - batches.data())];
            batch->reserve(vertices, indices);
        }
        // Applied right to left: scale, turn about the prop's own origin, then move to its place
        // on the ground.
        const Mat4 m = glm::translate(Mat4(1), Vec3(p.x, 0, p.z)) *
                       glm::mat4_cast(engine::quat_from_euler({0, p.yaw, 0})) *
                       glm::scale(Mat4(1), Vec3(p.scale));
        for (int r : model->roots) AppendModel(*model, r, m, *batch);
    }
    auto material = std::make_shared<engine::Material>("Lit", "Surroundings");
    for (size_t i = 0; i < batches.size(); ++i) {
        if (!batches[i]) continue;
        batches[i]->make_consistent();
        batches[i]->recalculate_bounds();
        add_mesh(("Surroundings" + std::to_string(i)).c_str(), batches[i], material, "CastShadow");
    }

    if (sky) {
        engine::Camera* main = engine::Camera::main(w);
        // The dome's lower edge takes the fog colour when fog is on, so fogged scenery blends into
        // the sky. The dome's own fog is turned off below, or that colour would cover the blue as
        // well.
        const Color horizon = main && main->fog ? main->fog_color : kDefaultHorizon;
        auto material = std::make_shared<engine::Material>("Unlit", "Sky");
        material->set_float("_Fog", 0);
        engine::Node* dome = add_mesh("Sky", SkyDome(horizon), material, "Default");
        dome->set_position({cx, 0, cz});
    }
    w.end_batch();
}

}  // namespace game
