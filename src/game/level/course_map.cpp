#include "game/level/course_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "game/level/obs_target.h"
#include "game/level/props.h"
#include "game/level/vehicle_entity.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace game {

namespace {

constexpr float kGroundTop = 0.01f;  // colliders whose top is this low are the ground
constexpr float kMapMargin = 2.f;    // metres of map beyond the outline

using Box = CourseBlocks::Box;
static_assert(sizeof(Box) == 5 * sizeof(float), "blocks are compared bit by bit");

// The ground footprint of a box collider; none for one that does not stand above ground.
std::optional<Box> FootprintOf(const engine::BoxCollider& box) {
    const engine::Node& n = box.node();
    const engine::Vec3 scale = n.lossy_scale();
    const engine::Vec3 size = box.size() * scale;
    const engine::Vec3 centre = engine::Vec3(n.world_matrix() * engine::Vec4(box.center(), 1));
    if (centre.y + 0.5f * std::abs(size.y) <= kGroundTop) return std::nullopt;
    return Box{centre.x, centre.z, 0.5f * std::abs(size.x), 0.5f * std::abs(size.z),
               YawOf(n.forward())};
}

// The lane a shuttle covers between its two points, facing along its travel.
std::optional<Box> SweepOf(MoveObsTarget& shuttle) {
    engine::Node& n = shuttle.node();
    engine::Node* a = engine::resolve_node_path(n, shuttle.startPoint);
    engine::Node* b = engine::resolve_node_path(n, shuttle.endPoint);
    auto* box = n.get_component<engine::BoxCollider>();
    if (!a || !b || !box) return std::nullopt;
    const engine::Vec3 scale = n.lossy_scale();
    const engine::Vec3 size = box->size() * scale;
    const engine::Vec3 pa = a->position(), pb = b->position();
    const engine::Vec3 along = pb - pa;
    const float length = glm::length(engine::Vec2(along.x, along.z));
    const float yaw = length > 1e-4f ? YawOf(along) : YawOf(n.forward());
    return Box{0.5f * (pa.x + pb.x), 0.5f * (pa.z + pb.z), 0.5f * std::abs(size.x),
               0.5f * length + 0.5f * std::abs(size.z), yaw};
}

// Whether `n` is a barrier's arm or part of one.
bool OnBarrierArm(const engine::Node& n, const std::vector<const engine::Node*>& arms) {
    for (const engine::Node* arm : arms)
        if (&n == arm || n.is_descendant_of(*arm)) return true;
    return false;
}

std::vector<const engine::Node*> BarrierArms(const engine::Node& level) {
    std::vector<const engine::Node*> arms;
    for (auto* barrier : level.get_components_in_children<BarrierSwitch>())
        if (const engine::Node* arm = barrier->Stick()) arms.push_back(arm);
    return arms;
}

// One-dimensional squared distance transform (Felzenszwalb and Huttenlocher) of the n
// samples f (squared distances so far, infinity where there is none) into d; v and z are
// its work lists, of at least n and n + 1 entries.
void DistanceTransform1D(const float* f, float* d, int n, int* v, float* z) {
    const float inf = std::numeric_limits<float>::infinity();
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] == inf) continue;
        float s = -inf;
        while (k >= 0) {
            const int p = v[k];
            s = ((f[q] + q * q) - (f[p] + p * p)) / (2.f * (q - p));
            if (s > z[k]) break;
            --k;
        }
        ++k;
        v[k] = q;
        z[k] = k == 0 ? -inf : s;
        z[k + 1] = inf;
    }
    if (k < 0) {
        std::fill(d, d + n, inf);
        return;
    }
    int j = 0;
    for (int q = 0; q < n; ++q) {
        while (z[j + 1] < q) ++j;
        const float dq = static_cast<float>(q - v[j]);
        d[q] = dq * dq + f[v[j]];
    }
}

// Along the columns the samples are only blocked (0) or not, so each cell's distance is
// that to the nearest blocked cell above or below it, found a row at a time: two sweeps
// over the rows in memory order rather than a walk down each column. A cell gets `of(rows)`
// for the nearest such cell, `none` where its column has none.
template <class T, class Of>
void ColumnDistances(T* grid, int w, int h, T none, Of of) {
    // Rows from the nearest blocked cell seen so far in each column (-1: none).
    std::vector<int> gap(static_cast<size_t>(w), -1);
    for (int iz = 0; iz < h; ++iz) {
        T* row = grid + static_cast<size_t>(iz) * static_cast<size_t>(w);
        for (int ix = 0; ix < w; ++ix) {
            int& g = gap[ix];
            g = row[ix] == 0 ? 0 : g < 0 ? -1 : g + 1;
            row[ix] = g < 0 ? none : of(g);
        }
    }
    std::fill(gap.begin(), gap.end(), -1);
    for (int iz = h - 1; iz >= 0; --iz) {
        T* row = grid + static_cast<size_t>(iz) * static_cast<size_t>(w);
        for (int ix = 0; ix < w; ++ix) {
            int& g = gap[ix];
            g = row[ix] == 0 ? 0 : g < 0 ? -1 : g + 1;
            if (g >= 0) row[ix] = std::min(row[ix], of(g));
        }
    }
}

}  // namespace

float YawOf(const engine::Vec3& forward) {
    return std::atan2(forward.x, forward.z);
}

float AngleDiff(float a, float b) {
    float d = std::fmod(b - a, 2 * std::numbers::pi_v<float>);
    if (d <= -std::numbers::pi_v<float>) d += 2 * std::numbers::pi_v<float>;
    if (d > std::numbers::pi_v<float>) d -= 2 * std::numbers::pi_v<float>;
    return d;
}

// CarShape -------------------------------------------------------------------------------------

CarShape CarShape::FromVehicle(const VehicleEntity& car) {
    CarShape s;
    const engine::Node& root = car.node();
    const engine::Mat4 toCar = glm::inverse(root.world_matrix());
    // The footprint: the bounds of the car's solid boxes in the car's frame.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (auto* box : root.get_components_in_children<engine::BoxCollider>()) {
        if (box->is_trigger()) continue;
        const engine::Mat4 m = toCar * box->node().world_matrix();
        const engine::Vec3 h = 0.5f * box->size();
        for (int i = 0; i < 8; ++i) {
            const engine::Vec3 corner =
                box->center() +
                engine::Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            const engine::Vec3 p = engine::Vec3(m * engine::Vec4(corner, 1));
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
    }
    if (maxX > minX && maxZ > minZ) {
        s.width = maxX - minX;
        s.length = maxZ - minZ;
        s.centreZ = 0.5f * (maxZ + minZ);
    }
    // The axles: the steered (first two) and the other wheels, in the car's frame.
    if (car.wheelCols.size() >= 4) {
        float front = 0, rear = 0;
        for (size_t i = 0; i < car.wheelCols.size(); ++i) {
            const engine::Vec3 p =
                engine::Vec3(toCar * engine::Vec4(car.wheelCols[i]->node().position(), 1));
            (i < 2 ? front : rear) += p.z / (i < 2 ? 2.f : float(car.wheelCols.size() - 2));
        }
        if (front - rear > 0.5f) {
            s.wheelBase = front - rear;
            s.rearAxle = -rear;
        }
    }
    if (car.maxSteerAngle > 1) s.maxSteer = glm::radians(car.maxSteerAngle);
    return s;
}

std::vector<CarShape::Circle> CarShape::Circles() const {
    const int n = std::max(1, static_cast<int>(std::ceil(length / (0.6f * width))));
    const float step = length / static_cast<float>(n);
    const float radius = std::sqrt(0.25f * width * width + 0.25f * step * step);
    std::vector<Circle> out;
    for (int i = 0; i < n; ++i)
        out.push_back({centreZ - 0.5f * length + step * (static_cast<float>(i) + 0.5f), radius});
    return out;
}

Footprint::Footprint(const CarShape& car)
    : halfLength(0.5f * car.length),
      halfWidth(0.5f * car.width),
      centreZ(car.centreZ),
      circles(car.Circles()) {}

// CourseMap -------------------------------------------------------------------------------------

CourseMap::CourseMap(float minX, float minZ, float maxX, float maxZ, float cell) {
    Reset(minX, minZ, maxX, maxZ, cell);
}

void CourseMap::Reset(float minX, float minZ, float maxX, float maxZ, float cell) {
    minX_ = minX, minZ_ = minZ, cell_ = cell;
    w_ = std::max(1, static_cast<int>(std::ceil((maxX - minX) / cell)));
    h_ = std::max(1, static_cast<int>(std::ceil((maxZ - minZ) / cell)));
    // The table is sized to the course at once (a map's size is known before any block).
    code_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_), 1);
    value_.assign({0.f, std::numeric_limits<float>::infinity()});
    wide_.clear();
    ++revision_;
}

size_t CourseMap::StorageBytes() const {
    return code_.capacity() * sizeof(std::uint16_t) +
           (value_.capacity() + wide_.capacity()) * sizeof(float);
}

std::vector<Gate> GatesOf(const engine::Node& level) {
    std::vector<Gate> gates;
    for (auto* barrier : level.get_components_in_children<BarrierSwitch>()) {
        engine::Node* arm = barrier->Stick();
        if (!arm || !arm->parent()) continue;
        // The arm's colliders where they stand with the arm closed (its local rotation
        // identity), whatever its angle now.
        const engine::Mat4 closed = arm->parent()->world_matrix() *
                                    glm::translate(engine::Mat4(1), arm->local_position()) *
                                    glm::scale(engine::Mat4(1), arm->local_scale());
        const engine::Mat4 toClosed = closed * glm::inverse(arm->world_matrix());
        for (auto* box : arm->get_components_in_children<engine::BoxCollider>()) {
            if (box->is_trigger()) continue;
            const engine::Mat4 m = toClosed * box->node().world_matrix();
            const engine::Vec3 size = box->size() * box->node().lossy_scale();
            const engine::Vec3 centre = engine::Vec3(m * engine::Vec4(box->center(), 1));
            const engine::Vec3 forward = glm::normalize(engine::Vec3(m * engine::Vec4(0, 0, 1, 0)));
            gates.push_back({centre.x, centre.z, 0.5f * std::abs(size.x), 0.5f * std::abs(size.z),
                             YawOf(forward), barrier->node().ref()});
        }
    }
    return gates;
}

CourseBlocks CourseBlocks::Of(const engine::Node& level) {
    CourseBlocks blocks;
    std::vector<Box>& boxes = blocks.boxes;
    const std::vector<const engine::Node*> arms = BarrierArms(level);
    for (auto* box : level.get_components_in_children<engine::BoxCollider>()) {
        if (box->is_trigger() || !box->is_active_and_enabled()) continue;
        const engine::Node& n = box->node();
        if (OnBarrierArm(n, arms)) continue;  // a gate, waited at
        // A shuttle counts by the whole lane it sweeps, added below.
        if (n.get_component<MoveObsTarget>() ||
            (n.parent() && n.parent()->get_component<MoveObsTarget>()))
            continue;
        if (auto b = FootprintOf(*box)) boxes.push_back(*b);
    }
    for (auto* shuttle : level.get_components_in_children<MoveObsTarget>())
        if (auto b = SweepOf(*shuttle)) boxes.push_back(*b);

    if (const engine::Node* rect = level.find_child("MoveRectangle"))
        for (const engine::Node* c : rect->children())
            blocks.outline.push_back({c->position().x, c->position().z});
    if (const engine::Node* spawn = level.find_child("SpawnPoint"))
        blocks.spawn = engine::Vec2(spawn->position().x, spawn->position().z);
    return blocks;
}

namespace {

template <class T>
bool SameBitsOf(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

bool CourseBlocks::SameAs(const CourseBlocks& other) const {
    if (spawn.has_value() != other.spawn.has_value()) return false;
    if (spawn && std::memcmp(&*spawn, &*other.spawn, sizeof(engine::Vec2)) != 0) return false;
    return SameBitsOf(boxes, other.boxes) && SameBitsOf(outline, other.outline);
}

CourseMap CourseMap::FromLevel(const engine::Node& level, float cell) {
    return FromBlocks(CourseBlocks::Of(level), cell);
}

CourseMap CourseMap::FromBlocks(const CourseBlocks& blocks, float cell) {
    CourseMap map;
    map.Remake(blocks, cell);
    return map;
}

void CourseMap::Remake(const CourseBlocks& blocks, float cell) {
    const std::vector<Box>& boxes = blocks.boxes;
    const std::vector<engine::Vec2>& outline = blocks.outline;
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    auto extend = [&](float x, float z) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    };
    if (outline.size() >= 3) {
        for (const engine::Vec2& p : outline) extend(p.x, p.y);
    } else {
        for (const Box& b : boxes) {
            const float r = std::hypot(b.halfX, b.halfZ);
            extend(b.cx - r, b.cz - r);
            extend(b.cx + r, b.cz + r);
        }
        if (blocks.spawn) extend(blocks.spawn->x, blocks.spawn->y);
    }
    if (minX > maxX) minX = maxX = minZ = maxZ = 0;
    Reset(minX - kMapMargin, minZ - kMapMargin, maxX + kMapMargin, maxZ + kMapMargin, cell);
    for (const Box& b : boxes) BlockBox(b.cx, b.cz, b.halfX, b.halfZ, b.yaw);
    if (outline.size() >= 3) BlockOutside(outline);
    Finish();
}

void CourseMap::BlockBox(float cx, float cz, float halfX, float halfZ, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    // The box's own axes in the plane: right = (cos, -sin), forward = (sin, cos).
    const float r = std::hypot(halfX, halfZ);
    const int x0 = std::max(0, static_cast<int>((cx - r - minX_) / cell_));
    const int x1 = std::min(w_ - 1, static_cast<int>((cx + r - minX_) / cell_));
    const int z0 = std::max(0, static_cast<int>((cz - r - minZ_) / cell_));
    const int z1 = std::min(h_ - 1, static_cast<int>((cz + r - minZ_) / cell_));
    const float grow = 0.5f * cell_;  // a cell touched by the box counts as blocked
    for (int iz = z0; iz <= z1; ++iz)
        for (int ix = x0; ix <= x1; ++ix) {
            const float dx = minX_ + (ix + 0.5f) * cell_ - cx;
            const float dz = minZ_ + (iz + 0.5f) * cell_ - cz;
            const float lx = dx * c - dz * s, lz = dx * s + dz * c;
            if (std::abs(lx) <= halfX + grow && std::abs(lz) <= halfZ + grow)
                code_[static_cast<size_t>(Index(ix, iz))] = 0;
        }
}

void CourseMap::BlockOutside(const std::vector<engine::Vec2>& outline) {
    // Even-odd rule, a row at a time: the edges a row's centre line crosses and where, so
    // that each cell only compares its x with those crossings.
    std::vector<float> crossings;
    for (int iz = 0; iz < h_; ++iz) {
        const float z = minZ_ + (iz + 0.5f) * cell_;
        crossings.clear();
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const engine::Vec2 a = outline[i], b = outline[j];
            if ((a.y > z) != (b.y > z))
                crossings.push_back((b.x - a.x) * (z - a.y) / (b.y - a.y) + a.x);
        }
        for (int ix = 0; ix < w_; ++ix) {
            const float x = minX_ + (ix + 0.5f) * cell_;
            bool inside = false;
            for (float c : crossings)
                if (x < c) inside = !inside;
            if (!inside) code_[static_cast<size_t>(Index(ix, iz))] = 0;
        }
    }
}

void CourseMap::Finish() {
    if (!FinishCoded()) FinishWide();
    ++revision_;
}

bool CourseMap::FinishCoded() {
    // Rows to the nearest blocked cell in a column, counted in the table itself; kNone where
    // a column has none. A map taller than that counts in floats.
    constexpr std::uint16_t kNone = 0xffff;
    if (h_ >= kNone) return false;
    ColumnDistances(code_.data(), w_, h_, kNone,
                    [](int g) { return static_cast<std::uint16_t>(g); });
    // A column with a blocked cell has a distance in every row; one without, in none.
    bool anyBlocked = false;
    for (int ix = 0; ix < w_; ++ix)
        anyBlocked = anyBlocked || code_[static_cast<size_t>(ix)] != kNone;
    if (!anyBlocked) {
        std::fill(code_.begin(), code_.end(), std::uint16_t{0});
        value_.assign(1, 1e6f);
        return true;
    }
    // Along the rows, the general transform over the columns' squared distances (the same
    // float squares the float transform works with), a row at a time in a row's buffers.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> f(static_cast<size_t>(w_)), d(static_cast<size_t>(w_));
    std::vector<int> v(static_cast<size_t>(w_));
    std::vector<float> z(static_cast<size_t>(w_) + 1);
    float largest = 0;
    for (int iz = 0; iz < h_; ++iz) {
        std::uint16_t* row = &code_[static_cast<size_t>(Index(0, iz))];
        for (int ix = 0; ix < w_; ++ix)
            f[ix] =
                row[ix] == kNone ? inf : static_cast<float>(row[ix]) * static_cast<float>(row[ix]);
        DistanceTransform1D(f.data(), d.data(), w_, v.data(), z.data());
        // Each squared distance is an integer, exact as a float up to kMaxCode.
        float rowLargest = 0;
        for (int ix = 0; ix < w_; ++ix) rowLargest = std::max(rowLargest, d[ix]);
        if (!(rowLargest <= static_cast<float>(kMaxCode))) return false;  // this row unchanged
        largest = std::max(largest, rowLargest);
        for (int ix = 0; ix < w_; ++ix) row[ix] = static_cast<std::uint16_t>(d[ix]);
    }
    // From a cell's centre to the nearest blocked cell's edge, for each squared distance.
    value_.resize(static_cast<size_t>(largest) + 1);
    for (size_t d2 = 0; d2 < value_.size(); ++d2)
        value_[d2] = std::max(0.f, (std::sqrt(static_cast<float>(d2)) - 0.5f) * cell_);
    return true;
}

void CourseMap::FinishWide() {
    const float inf = std::numeric_limits<float>::infinity();
    // The blocked cells are those coded 0, whatever stage the coded transform reached.
    wide_.resize(code_.size());
    for (size_t i = 0; i < code_.size(); ++i) wide_[i] = code_[i] == 0 ? 0 : inf;
    std::vector<std::uint16_t>().swap(code_);
    value_.clear();
    std::vector<float>& grid = wide_;
    ColumnDistances(grid.data(), w_, h_, inf,
                    [](int g) { return static_cast<float>(g) * static_cast<float>(g); });
    std::vector<float> d(static_cast<size_t>(w_));
    std::vector<int> v(static_cast<size_t>(w_));
    std::vector<float> z(static_cast<size_t>(w_) + 1);
    for (int iz = 0; iz < h_; ++iz) {
        float* row = &grid[static_cast<size_t>(Index(0, iz))];
        DistanceTransform1D(row, d.data(), w_, v.data(), z.data());
        std::copy(d.begin(), d.end(), row);
    }
    for (float& c : grid) c = c == inf ? 1e6f : std::max(0.f, (std::sqrt(c) - 0.5f) * cell_);
}

float CourseMap::Clearance(float x, float z) const {
    const float fx = (x - minX_) / cell_, fz = (z - minZ_) / cell_;
    // Off the grid (or not a number): 0. On it a cell index is the truncation, which is the
    // floor for these non-negative values (std::floor is a library call on the baseline
    // x86-64 target, and this is the search's innermost test).
    if (!(fx >= 0 && fz >= 0 && fx < static_cast<float>(w_) && fz < static_cast<float>(h_)))
        return 0;
    return ClearanceAt(Index(static_cast<int>(fx), static_cast<int>(fz)));
}

bool CourseMap::Free(const Footprint& car, const Pose2& pose, float margin) const {
    return Free(car, pose, std::sin(pose.yaw), std::cos(pose.yaw), margin);
}

bool CourseMap::Free(const Footprint& car, const Pose2& pose, float fx, float fz,
                     float margin) const {
    if (margin >= 0) {
        // The covering circles clear by the margin: so does every point of the box.
        bool clear = true;
        for (const CarShape::Circle& c : car.circles)
            if (Clearance(pose.x + fx * c.ahead, pose.z + fz * c.ahead) - c.radius < margin) {
                clear = false;
                break;
            }
        if (clear) return true;
    }
    return RoomAbove(car, pose, fx, fz, margin) >= margin;
}

float CourseMap::Room(const Footprint& car, const Pose2& pose) const {
    return RoomAbove(car, pose, std::sin(pose.yaw), std::cos(pose.yaw),
                     -std::numeric_limits<float>::infinity());
}

float CourseMap::RoomAbove(const Footprint& car, const Pose2& pose, float fx, float fz,
                           float floor) const {
    // Samples: the outline (depth 0), the middle line along the longer side (the inscribed
    // discs' centres, depth the inscribed radius) and the half-diagonals from its ends to
    // the corners (depth falling to 0). A sample's room is its clearance less its depth:
    // negative where a block reaches that deep, and a block lying wholly under the car is
    // found by the middle line. (fx, fz) is ahead.
    const float rx = fz, rz = -fx;  // to the right
    const float hl = car.halfLength, hw = car.halfWidth;
    const float inscribed = std::min(hl, hw);
    const float ox = pose.x + fx * car.centreZ, oz = pose.z + fz * car.centreZ;
    auto at = [&](float ahead, float right) {
        return engine::Vec2(ox + fx * ahead + rx * right, oz + fz * ahead + rz * right);
    };
    float least = std::numeric_limits<float>::infinity();
    // Walks a to b at depth da to db; false once below the floor.
    auto walk = [&](engine::Vec2 a, engine::Vec2 b, float da, float db) {
        const float length = glm::length(b - a);
        for (float s = 0;;) {
            const float t = length > 0 ? std::min(1.f, s / length) : 1.f;
            const engine::Vec2 p = a + (b - a) * t;
            const float room = Clearance(p.x, p.y) - (da + (db - da) * t);
            least = std::min(least, room);
            if (least < floor) return false;
            if (t >= 1) return true;
            s += std::max(cell_, room - std::max(floor, least));
        }
    };
    const float mx = hl - inscribed, mz = hw - inscribed;  // the middle line's half extents
    const engine::Vec2 m0 = at(-mx, -mz), m1 = at(mx, mz);
    const engine::Vec2 fl = at(hl, -hw), fr = at(hl, hw), rl = at(-hl, -hw), rr = at(-hl, hw);
    // Every walk takes its start first: where one of them is already below the floor, so is
    // the walk, and a box against a wall is turned down without walking its outline.
    for (const auto& [p, depth] :
         {std::pair{m0, inscribed}, std::pair{m1, inscribed}, std::pair{fl, 0.f},
          std::pair{fr, 0.f}, std::pair{rr, 0.f}, std::pair{rl, 0.f}})
        if (const float room = Clearance(p.x, p.y) - depth; room < floor) return room;
    const bool ok = walk(m0, m1, inscribed, inscribed) && walk(fl, fr, 0, 0) &&
                    walk(fr, rr, 0, 0) && walk(rr, rl, 0, 0) && walk(rl, fl, 0, 0) &&
                    walk(m1, fl, inscribed, 0) && walk(m1, fr, inscribed, 0) &&
                    walk(m0, rl, inscribed, 0) && walk(m0, rr, inscribed, 0);
    (void)ok;
    return least;
}

}  // namespace game
