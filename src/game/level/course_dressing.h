#pragma once
// CourseDressing: makes a course a place. Put on the level's ground (Levels/Ground.json, so
// every level built on it gets it), it reads the course it lies in once the level is built
// and adds, below its own node:
//   - the painted lane lines: each stripe of "Markings" repainted as dashes that stop short
//     of every lot and its sign (the original stripe is switched off);
//   - painted bay lines along the long sides of each pad, wherever no lot, obstacle or the
//     car's spawn place is;
//   - a pavement around the kerbs, then fences, lamp posts, trees and bushes, and further
//     out houses, shops and offices, all on the shadow-casting layer and kept clear of
//     the drivable area and the level's own props, far enough out that the follow camera
//     looks over them at the car;
//   - a sky dome whose horizon is the fog's colour.
// Everything is derived from the level's own content and a seed from its name, so the same
// level always looks the same and a new level needs no hand-made dressing. The surroundings
// are batched into a few meshes (the props are vertex-coloured, one material), so they cost
// a handful of draw calls.
//
// The plan is made when the level is built, in every world; its meshes only feed pixels, so
// a world that is not drawn (headless) builds them only if it is drawn later (at the next
// update then).
//
// Template name "CourseDressing"; fields "bays", "surroundings", "sky" (bool, true).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace game {

// A rectangle on the ground (x, z), axis-aligned.
struct GroundRect {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    float Width() const { return maxX - minX; }
    float Depth() const { return maxZ - minZ; }
    GroundRect Grown(float by) const { return {minX - by, minZ - by, maxX + by, maxZ + by}; }
    bool Overlaps(const GroundRect& o) const {
        return minX < o.maxX && o.minX < maxX && minZ < o.maxZ && o.minZ < maxZ;
    }
    bool Contains(float x, float z) const {
        return x >= minX && x <= maxX && z >= minZ && z <= maxZ;
    }
    // Metres from (x, z) to the rectangle; 0 inside.
    float Distance(float x, float z) const;
};

// What the dressing reads from a course.
struct CourseLayout {
    std::vector<GroundRect> pads;
    std::vector<GroundRect> lots;       // each lot with everything it shows (frame, sign)
    std::vector<GroundRect> obstacles;  // obstacles and kerbs
    std::vector<GroundRect> stripes;    // the painted lines of "Markings"
    std::vector<engine::Vec3> props;    // the level's own props (trees) on the ground
    bool hasSpawn = false;
    float spawnX = 0, spawnZ = 0;
    GroundRect drivable;  // pads, kerbs, lots, obstacles and the border outline together

    // Reads the course below `level` (the level entity's node), leaving out `skip`'s
    // subtree (the dressing's own ground).
    static CourseLayout Read(const engine::Node& level, const engine::Node* skip);
};

// A prop of the surroundings: which model, where, turned how (degrees about +Y), how big.
struct DressingProp {
    std::string model;  // a file name below Models/Props/, without ".glb"
    float x = 0, z = 0, yaw = 0, scale = 1;
};

struct DressingPlan {
    std::vector<GroundRect> markings;  // painted lines (lane dashes and bay lines)
    std::vector<GroundRect> pavement;  // strips around the kerbs
    std::vector<DressingProp> props;
};

struct DressingOptions {
    bool bays = true;
    bool surroundings = true;
};

// Spacing of the painted lines, and how far the centres of the surroundings keep from the
// drivable area (the follow camera looks over them at the car from up to 18 m behind).
namespace dressing {
constexpr float kLotMargin = 0.5f;  // lines keep this far from a lot's rectangle
constexpr float kDash = 2.0f, kGap = 1.5f;
constexpr float kBayPitch = 2.8f;         // bay lines along a pad's side
constexpr float kMinBayPadWidth = 10.0f;  // narrower pads get no bays
constexpr float kPavement = 2.5f;         // width of the pavement around the course
constexpr float kTreeClearance = 4.0f;    // trees from the drivable area
constexpr float kBuildingClearance = 22.0f;
constexpr float kTallBuildingClearance = 34.0f;
}  // namespace dressing

// The dressing of `layout`; `seed` varies the surroundings between levels.
DressingPlan PlanDressing(const CourseLayout& layout, uint32_t seed,
                          const DressingOptions& options = {});

class CourseDressing : public engine::Component {
  public:
    CourseDressing() { set_draw_only(); }  // its update only builds the meshes
    bool bays = true;
    bool surroundings = true;
    bool sky = true;

    // What was planned (empty before the level is built).
    const CourseLayout& Layout() const { return layout; }
    const DressingPlan& Plan() const { return plan; }
    // Whether the meshes of the plan are built ("Dressing" below the component's node).
    bool MeshesBuilt() const { return meshesBuilt; }

  protected:
    void on_created() override;
    void on_update() override;

  private:
    void Build();
    void BuildMeshes();
    CourseLayout layout;
    DressingPlan plan;
    bool built = false;
    bool meshesBuilt = false;
};

}  // namespace game
