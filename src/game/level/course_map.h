#pragma once
// CourseMap: the ground plan of a course as the autopilot sees it, a grid over the XZ plane
// holding each cell's clearance (metres to the nearest blocked cell). Blocked are the
// footprints of the course's solid colliders (walls, kerbs, barrels, cones, the bollards'
// posts), the whole lane a shuttle sweeps between its two points, and everything outside
// the border outline ("MoveRectangle"), where the border cones stand. A barrier's arm is
// left open on the map: it lifts for a car that waits under it, so the course's gates
// (GatesOf) are where the autopilot waits instead.
//
// CarShape: the driven car's footprint and steering, read from the car itself. Footprint:
// that footprint as the map tests it, the car's oriented box (a long car's corners and
// ends are where it touches walls), with a row of circles covering it for a quick first
// look in the open.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/engine.h"

namespace game {

class VehicleEntity;

// A car pose on the ground: the car's origin (x, z) and its heading, radians, with
// heading vector (sin yaw, cos yaw) (yaw 0 faces +Z, yaw 90 degrees faces +X).
struct Pose2 {
    float x = 0, z = 0, yaw = 0;
};

float YawOf(const engine::Vec3& forward);
// The heading difference b - a in (-pi, pi].
float AngleDiff(float a, float b);

struct CarShape {
    float length = 4.2f, width = 1.8f;
    float centreZ = 0;       // the footprint's centre ahead of the origin, metres
    float rearAxle = 1.25f;  // the rear axle behind the origin, metres
    float wheelBase = 2.5f;  // front axle to rear axle
    float maxSteer = 0.59f;  // radians

    // The car's footprint (its solid box colliders), axles and steering limit.
    static CarShape FromVehicle(const VehicleEntity& car);

    struct Circle {
        float ahead = 0, radius = 0;  // centre ahead of the origin along the heading
    };
    // Circles along the car's length that together cover its footprint.
    std::vector<Circle> Circles() const;
};

struct Footprint {
    explicit Footprint(const CarShape& car);
    float halfLength = 0, halfWidth = 0;
    float centreZ = 0;                      // the box's centre ahead of the car's origin
    std::vector<CarShape::Circle> circles;  // covering the box
};

// A barrier's arm as it lies closed, and the barrier (its BarrierSwitch's node).
struct Gate {
    float cx = 0, cz = 0, halfX = 0, halfZ = 0, yaw = 0;  // the closed arm's footprint
    engine::NodeRef barrier;
};
// The gates of `level` (a LevelEntity's node): one per barrier arm with a collider.
std::vector<Gate> GatesOf(const engine::Node& level);

// What a course's map is made of, read from the level as it stands: the ground footprints
// of its solid colliders and of the lanes its shuttles sweep, its border outline and its
// spawn point. The map is a function of these alone, so a caller that plans often keeps the
// map while they stay the same (equal to the bit).
struct CourseBlocks {
    struct Box {
        float cx = 0, cz = 0, halfX = 0, halfZ = 0, yaw = 0;
    };
    std::vector<Box> boxes;
    std::vector<engine::Vec2> outline;  // "MoveRectangle"'s corners, in order
    std::optional<engine::Vec2> spawn;  // "SpawnPoint" (x, z)

    static CourseBlocks Of(const engine::Node& level);
    bool SameAs(const CourseBlocks& other) const;
};

class CourseMap {
  public:
    static constexpr float kDefaultCell = 0.1f;

    // The plan of `level` (a LevelEntity's node) as it stands now.
    static CourseMap FromLevel(const engine::Node& level, float cell = kDefaultCell);
    static CourseMap FromBlocks(const CourseBlocks& blocks, float cell = kDefaultCell);

    // An empty map covering [minX, maxX] x [minZ, maxZ]; add blocks, then Finish().
    CourseMap(float minX, float minZ, float maxX, float maxZ, float cell);
    CourseMap() : CourseMap(0, 0, 0, 0, kDefaultCell) {}

    // Makes this map the plan of `blocks` (FromBlocks' map) in the storage it has: a caller
    // that maps course after course keeps one map rather than allocating a table each time.
    void Remake(const CourseBlocks& blocks, float cell = kDefaultCell);
    // An empty map as the constructor makes it, in the storage this one has.
    void Reset(float minX, float minZ, float maxX, float maxZ, float cell);
    // Bytes of storage the map holds (its tables' capacity).
    size_t StorageBytes() const;

    // Blocks a rectangle: centre, half extents along its own axes, and its yaw.
    void BlockBox(float cx, float cz, float halfX, float halfZ, float yaw);
    // Blocks everything outside the closed polygon `outline` (x, z corners in order).
    void BlockOutside(const std::vector<engine::Vec2>& outline);
    // Computes the clearances; call once after the last block.
    void Finish();
    // Counts the changes made to this map object (Reset, Remake, Finish): a search kept to
    // go on with over this map checks it, as a map remade in place keeps its address.
    std::uint64_t Revision() const { return revision_; }

    // Metres from (x, z) to the nearest blocked cell; 0 on or outside the grid.
    float Clearance(float x, float z) const;
    // Whether the car's box at `pose` keeps `margin` metres from every blocked cell (a
    // negative margin: lets a block reach at most that deep into it).
    bool Free(const Footprint& car, const Pose2& pose, float margin) const;
    // The room the car's box at `pose` has: the least clearance of its outline, or, where a
    // block reaches into the box, minus how deep it reaches.
    float Room(const Footprint& car, const Pose2& pose) const;
    // Free for a caller that has the heading's sine and cosine already (a search testing
    // many poses): the same answer as Free(car, pose, margin).
    bool Free(const Footprint& car, const Pose2& pose, float sinYaw, float cosYaw,
              float margin) const;

    float Cell() const { return cell_; }
    int Width() const { return w_; }
    int Height() const { return h_; }
    float MinX() const { return minX_; }
    float MinZ() const { return minZ_; }
    // A blocked cell's clearance is 0, and only a blocked cell's (a free one is at least
    // half a cell from any block).
    bool Blocked(int ix, int iz) const { return CellClearance(ix, iz) == 0; }
    float CellClearance(int ix, int iz) const { return ClearanceAt(Index(ix, iz)); }
    int Index(int ix, int iz) const { return iz * w_ + ix; }
    // Whether the clearances are held as codes (two bytes a cell) rather than as floats (a
    // course with a cell farther than kMaxCode squared cells from any block).
    bool Coded() const { return wide_.empty(); }

    // The largest squared distance, in cells, a cell's code holds.
    static constexpr int kMaxCode = 0xfffe;

  private:
    float ClearanceAt(int i) const {
        return wide_.empty() ? value_[code_[static_cast<size_t>(i)]]
                             : wide_[static_cast<size_t>(i)];
    }
    // The distance transform into codes; false (the blocked cells still code 0) where a
    // distance is beyond them.
    bool FinishCoded();
    // The distance transform into floats, from the blocked cells of code_.
    void FinishWide();

    // The least room of the box's samples, or the first one found below `floor`; samples
    // that cannot go below the bound that matters are skipped (clearance changes by at most
    // the distance moved).
    float RoomAbove(const Footprint& car, const Pose2& pose, float sinYaw, float cosYaw,
                    float floor) const;

    float minX_ = 0, minZ_ = 0, cell_ = kDefaultCell;
    int w_ = 1, h_ = 1;
    // Each cell's clearance is a function of its squared distance in cells to the nearest
    // blocked cell, an integer d2: cell * (sqrt(d2) - 0.5) (0 for d2 = 0, a blocked cell).
    // code_ holds d2 (two bytes a cell: the largest courses have half a million cells) and
    // value_ the clearance of each d2 up to the largest on the map, the exact float the
    // formula gives. Before Finish code_ is 0 for blocked cells and 1 for the others, and
    // value_ {0, infinity}. A map without any block codes every cell 0, value_ {1e6}.
    std::vector<std::uint16_t> code_;
    std::vector<float> value_;
    // Metres to the nearest blocked cell, each cell's float, instead of the codes on a map
    // whose distances go beyond them (none of the shipped courses); empty otherwise.
    std::vector<float> wide_;
    std::uint64_t revision_ = 0;
};

}  // namespace game
