// The course dressing: lane dashes and bay lines that keep off lots, obstacles and the
// spawn place, surroundings outside the drivable area, the same dressing for the same
// level; and every shipped level dressed that way, its props and surroundings casting
// shadows.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/components.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "game/level/course_dressing.h"
#include "game_world.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "test_support.h"

using namespace game;
namespace d = game::dressing;

namespace {

// A 12 m wide, 40 m long pad along Z with a centre stripe, as the levels have.
CourseLayout StraightCourse(float padWidth = 12) {
    // With the default width the pad spans x -6 to 6 and z -20 to 20, and the stripe is 0.15 m
    // wide and 36 m long.
    CourseLayout c;
    c.pads.push_back({-padWidth / 2, -20, padWidth / 2, 20});
    c.stripes.push_back({-0.075f, -18, 0.075f, 18});
    // Reads pads[0], so the pad has to be added first.
    c.drivable = c.pads[0].Grown(0.4f);
    return c;
}

// Adds up the longer side of each rectangle, so a dash counts by its length whichever way it runs.
// Overlapping rectangles would count twice.
float PaintedLength(const std::vector<GroundRect>& rects) {
    float sum = 0;
    for (const GroundRect& r : rects) sum += std::max(r.Width(), r.Depth());
    return sum;
}

TEST(CourseDressingPlan, LaneDashesStopShortOfALotNearTheirLineAndPassOneFarEnough) {
    // The painted length with no lot in the way, the baseline for the cases below.
    const float free = PaintedLength(PlanDressing(StraightCourse(), 1, {false, false}).markings);
    // At least half of the 36 m stripe has to be painted, or the shortening measured below would
    // mean little.
    ASSERT_GT(free, 18.0f);
    struct Case {
        float lotMinX;  // the lot's edge beside the line
        bool cut;
    };
    const float lineEdge = 0.075f;
    // The first two lots start 5 cm beyond and 5 cm within the margin beside the stripe's edge,
    // which brackets the limit. The third spans x -1.2 to 1.2 and lies right across the line.
    for (Case c : {Case{lineEdge + d::kLotMargin + 0.05f, false},
                   Case{lineEdge + d::kLotMargin - 0.05f, true}, Case{-1.2f, true}}) {
        SCOPED_TRACE(c.lotMinX);
        CourseLayout layout = StraightCourse();
        const GroundRect lot{c.lotMinX, 3.2f, c.lotMinX + 2.4f, 6.8f};
        layout.lots.push_back(lot);
        const DressingPlan plan = PlanDressing(layout, 1, {false, false});
        // A lot beyond the margin may not change the painted length at all.
        if (!c.cut) {
            EXPECT_FLOAT_EQ(PaintedLength(plan.markings), free);
            continue;
        }
        EXPECT_LT(PaintedLength(plan.markings), free - 0.5f);
        // Tested against the lot grown by its margin, so a dash that merely comes too close fails
        // as well.
        for (const GroundRect& m : plan.markings)
            EXPECT_FALSE(m.Overlaps(lot.Grown(d::kLotMargin)))
                << m.minZ << ".." << m.maxZ << " crosses the lot";
        // The line goes on past the lot.
        EXPECT_TRUE(std::any_of(plan.markings.begin(), plan.markings.end(),
                                [&](const GroundRect& m) { return m.minZ > lot.maxZ; }));
    }
}

TEST(CourseDressingPlan, BaysOnlyOnWideEnoughPadsAndNeverOnLotsObstaclesOrTheSpawn) {
    // Isolates the bay lines by planning twice and taking what the second plan lacks. This relies
    // on PlanDressing appending bay lines after the lane markings and leaving those the same with
    // bays on or off.
    auto bays = [](const CourseLayout& layout) {
        const DressingPlan with = PlanDressing(layout, 1, {true, false});
        const DressingPlan without = PlanDressing(layout, 1, {false, false});
        return std::vector<GroundRect>(with.markings.begin() + without.markings.size(),
                                       with.markings.end());
    };
    // The limit is inclusive: a pad 0.1 m narrower gets no bays, one of exactly kMinBayPadWidth
    // does.
    EXPECT_TRUE(bays(StraightCourse(d::kMinBayPadWidth - 0.1f)).empty());
    EXPECT_FALSE(bays(StraightCourse(d::kMinBayPadWidth)).empty());

    CourseLayout layout = StraightCourse();
    layout.lots.push_back({-6, 2, -3.6f, 5.6f});    // a lot against the west kerb
    layout.obstacles.push_back({3, -4, 6, -3.6f});  // a wall across the east bays
    // The spawn lies in the west half of the pad, 2 m from its edge, where bay lines would
    // otherwise run.
    layout.hasSpawn = true;
    layout.spawnX = -4;
    layout.spawnZ = -15;
    const std::vector<GroundRect> lines = bays(layout);
    // Enough lines have to survive the lot, the wall and the spawn, or the loop below would prove
    // little.
    ASSERT_GT(lines.size(), 10u);
    for (const GroundRect& line : lines) {
        // Lots are kept clear by a margin, while an obstacle only may not be overlapped.
        EXPECT_FALSE(line.Overlaps(layout.lots[0].Grown(d::kLotMargin)));
        EXPECT_FALSE(line.Overlaps(layout.obstacles[0]));
        EXPECT_GE(line.Distance(layout.spawnX, layout.spawnZ), 3.0f);
        // Inside the pad, clear of the lane in its middle.
        EXPECT_TRUE(layout.pads[0].Contains(line.minX, line.minZ));
        // The lane reaches 1.2 m to either side of the stripe. A line has to lie wholly on one
        // side, so one from x -2 to 2 fails both halves of the test.
        EXPECT_TRUE(line.maxX < -1.2f || line.minX > 1.2f);
    }
}

TEST(CourseDressingPlan, SurroundingsStayOutsideTheCourseAwayFromItsPropsAndRepeat) {
    CourseLayout layout = StraightCourse();
    // Stands 3 m west of the pad's edge, out where the surroundings are placed, so the plan has to
    // work around it.
    layout.props.push_back({-9, 0, -8});
    const DressingPlan plan = PlanDressing(layout, 7);
    ASSERT_EQ(plan.pavement.size(), 4u);
    for (const GroundRect& p : plan.pavement) EXPECT_FALSE(p.Overlaps(layout.drivable));

    std::map<std::string, int> kinds;
    for (const DressingProp& p : plan.props) {
        SCOPED_TRACE(p.model + " at " + std::to_string(p.x) + ", " + std::to_string(p.z));
        ++kinds[p.model];
        // Measured from the prop's origin to the drivable area, not from the edge of its model.
        const float away = layout.drivable.Distance(p.x, p.z);
        // The loosest clearance is the default and the model names below replace it, so a new kind
        // of prop is held only to this one until it is listed.
        float clearance = d::kPavement - 0.3f;  // fences and lamps: on and beyond the pavement
        if (p.model == "TreeRound" || p.model == "TreePine" || p.model == "Bush")
            clearance = d::kTreeClearance;
        if (p.model == "BuildingHouse" || p.model == "BuildingShop")
            clearance = d::kBuildingClearance;
        if (p.model == "BuildingOffice" || p.model == "BuildingBrick")
            clearance = d::kTallBuildingClearance;
        // The small allowance absorbs float rounding for props placed right at their clearance.
        EXPECT_GE(away, clearance - 1e-3f);
        // Distance on the ground to the course's own prop at x -9, z -8; subtracting the negatives
        // gives the plus signs.
        EXPECT_GE(std::hypot(p.x + 9, p.z + 8), 1.5f);
    }
    for (const char* kind : {"Fence", "LampPost", "TreeRound", "TreePine"})
        EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_GT(kinds["BuildingHouse"] + kinds["BuildingShop"], 3);
    EXPECT_GT(kinds["BuildingOffice"] + kinds["BuildingBrick"], 3);

    // The same seed gives the same place; another seed another.
    const DressingPlan again = PlanDressing(layout, 7), other = PlanDressing(layout, 8);
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(again.props.size(), plan.props.size());
    for (size_t i = 0; i < plan.props.size(); ++i) {
        EXPECT_EQ(again.props[i].model, plan.props[i].model);
        EXPECT_EQ(again.props[i].x, plan.props[i].x);
        EXPECT_EQ(again.props[i].yaw, plan.props[i].yaw);
    }
    // A different count already proves the point and keeps the loop from running, so other.props
    // is indexed only when both lists are equally long.
    bool differs = other.props.size() != plan.props.size();
    for (size_t i = 0; !differs && i < plan.props.size(); ++i)
        differs =
            other.props[i].model != plan.props[i].model || other.props[i].x != plan.props[i].x;
    EXPECT_TRUE(differs);
}

// Every shipped level, built from its template as the game builds it.
class DressedLevels : public game_test::GameWorldTest {
  protected:
    // Components are registered before any test body runs, because the templates name their
    // components by type.
    DressedLevels() : GameWorldTest({.physics = true}) {
        app::register_all_components(world.registry());
    }
    // regex_match has to cover the whole file name, so Level12.json is taken and Level.json or
    // Level1Old.json is not. Directory order is unspecified, so tests may not rely on the order of
    // the result. The names returned are asset names starting with "Assets/", not disk paths.
    static std::vector<std::string> LevelTemplates() {
        std::vector<std::string> out;
        const std::regex name(R"(Level\d+\.json)");
        for (const auto& e :
             std::filesystem::directory_iterator(PP_SOURCE_DIR "/assets/MainGame/Templates/Entity"))
            if (std::regex_match(e.path().filename().string(), name))
                out.push_back("Assets/MainGame/Templates/Entity/" + e.path().filename().string());
        return out;
    }
    // The ground rectangle of a lot: its trigger box.
    static GroundRect LotRect(const engine::Node& lot) {
        // Every lot needs a BoxCollider on its own node, as the pointer is used unchecked.
        const auto* box = lot.get_component<engine::BoxCollider>();
        engine::Bounds local;
        // Two opposite corners, centre minus and plus half the size, fix the local box: size 2
        // around 0 gives -1 to 1. It is then moved into world space and its height dropped. The
        // result is axis-aligned, so for a lot turned at an angle it covers more ground than the
        // lot.
        local.encapsulate(box->center() - box->size() * 0.5f);
        local.encapsulate(box->center() + box->size() * 0.5f);
        const engine::Bounds b = local.transformed(lot.world_matrix());
        return {b.min.x, b.min.z, b.max.x, b.max.z};
    }
};

TEST_F(DressedLevels, MarkingsKeepOffEveryLotAndTheOldStripesAreOff) {
    const std::vector<std::string> levels = LevelTemplates();
    // Keeps the test from passing on an empty or wrongly located folder.
    ASSERT_GE(levels.size(), 24u);
    for (const std::string& asset : levels) {
        SCOPED_TRACE(asset);
        // Made anew for each level and before it is built, so a warning is reported under the
        // level that caused it.
        game_test::LogCapture log;
        std::string error;
        engine::Node* level = engine::instantiate_template_asset(world, asset, nullptr, &error);
        ASSERT_NE(level, nullptr) << error;
        // Inside this loop, level is the severity of the log line and hides the node of the same
        // name.
        for (const auto& [level, line] : log.lines)
            EXPECT_LT(level, engine::LogLevel::Warning) << line;
        auto* dressing = level->get_component_in_children<CourseDressing>();
        ASSERT_NE(dressing, nullptr);
        const engine::Node* painted = level->find("Ground/Dressing/Markings");
        ASSERT_NE(painted, nullptr);
        const engine::MeshPtr& mesh = painted->get_component<engine::MeshRenderer>()->mesh;
        // Each marking has four vertices of its own, shared with no other; the loop below depends
        // on this when it steps by 4.
        ASSERT_EQ(mesh->positions.size(), dressing->Plan().markings.size() * 4);
        const engine::Node* lots = level->find_child("Lots");
        ASSERT_NE(lots, nullptr);
        // Every painted quad, as built, against every lot's own rectangle.
        for (size_t q = 0; q < mesh->positions.size(); q += 4) {
            // Starts inside out, so the first vertex sets all four sides and the other three widen
            // them.
            GroundRect r{1e9f, 1e9f, -1e9f, -1e9f};
            for (size_t k = q; k < q + 4; ++k) {
                // Mesh positions are compared with world-space lots without applying the node's
                // matrix, which holds only while the level and the painted node sit untransformed
                // at the origin.
                const engine::Vec3 p = mesh->positions[k];
                r = {std::min(r.minX, p.x), std::min(r.minZ, p.z), std::max(r.maxX, p.x),
                     std::max(r.maxZ, p.z)};
            }
            for (const engine::Node* lot : lots->children())
                EXPECT_FALSE(r.Overlaps(LotRect(*lot))) << lot->name();
        }
        if (const engine::Node* old = level->find_child("Markings")) {  // hand-placed stripes
            for (const engine::Node* stripe : old->children())
                EXPECT_FALSE(stripe->active_self()) << stripe->name();
        }
        EXPECT_NE(level->find("Ground/Dressing/Sky"), nullptr);
        // The surroundings' batches, the scenery's largest meshes, hold no room beyond their
        // vertices and indices.
        int batches = 0;
        for (const engine::Node* part : level->find("Ground/Dressing")->children()) {
            const auto* r = part->get_component<engine::MeshRenderer>();
            // Skips parts that draw nothing and parts outside the surroundings, which are not held
            // to exact capacity.
            if (!r || !r->mesh || !part->name().starts_with("Surroundings")) continue;
            ++batches;
            EXPECT_EQ(r->mesh->positions.capacity(), r->mesh->positions.size()) << part->name();
            EXPECT_EQ(r->mesh->uvs.capacity(), r->mesh->uvs.size()) << part->name();
            EXPECT_EQ(r->mesh->indices.capacity(), r->mesh->indices.size()) << part->name();
        }
        // Without a batch the capacity checks above would pass without having checked anything.
        EXPECT_GT(batches, 0);
        // The level is destroyed, and a frame of zero time run, before the next one is built.
        // Pointers into it may not be used past this point.
        level->destroy();
        world.frame(0);
    }
}

TEST_F(DressedLevels, AWorldNotDrawnPlansTheDressingButBuildsItsMeshesOnlyOnceDrawn) {
    // Has to be set before the level is made, so that no frame in between can build the meshes.
    world.set_drawn(false);
    std::string error;
    engine::Node* level = engine::instantiate_template_asset(
        world, "Assets/MainGame/Templates/Entity/Level2.json", nullptr, &error);
    ASSERT_NE(level, nullptr) << error;
    auto* dressing = level->get_component_in_children<CourseDressing>();
    ASSERT_NE(dressing, nullptr);
    world.frame(1.0 / 60);
    // The plan is available without drawing; only the meshes and their nodes wait.
    EXPECT_FALSE(dressing->Plan().markings.empty());
    EXPECT_FALSE(dressing->Plan().props.empty());
    EXPECT_FALSE(dressing->MeshesBuilt());
    EXPECT_EQ(level->find("Ground/Dressing"), nullptr);
    // The old stripes go off with the planning, not with the mesh building, so they are off here
    // already.
    if (const engine::Node* old = level->find_child("Markings")) {
        for (const engine::Node* stripe : old->children())
            EXPECT_FALSE(stripe->active_self()) << stripe->name();
    }

    world.set_drawn(true);
    world.frame(1.0 / 60);
    EXPECT_TRUE(dressing->MeshesBuilt());
    EXPECT_NE(level->find("Ground/Dressing/Markings"), nullptr);
    EXPECT_NE(level->find("Ground/Dressing/Sky"), nullptr);
    const engine::Node* built = level->find("Ground/Dressing");
    ASSERT_NE(built, nullptr);
    // A second drawn frame, to show that the meshes are not built again.
    world.frame(1.0 / 60);
    // Counts among the siblings, because finding by path returns one node and would not reveal a
    // duplicate.
    const auto& parts = built->parent()->children();
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                            [](const engine::Node* n) { return n->name() == "Dressing"; }),
              1)
        << "built once";
}

TEST_F(DressedLevels, PropsKerbsConesAndSurroundingsCastShadowsTheGroundDoesNot) {
    // The headless backend lets the renderer collect its draw lists, which the checks read in
    // place of pixels.
    engine::Renderer renderer(world, std::make_unique<engine::HeadlessBackend>());
    engine::Node& sun = world.create_node("Sun");
    sun.set_euler_angles({55, -35, 0});
    sun.add_component<engine::Light>();
    engine::Node& shadow = world.create_node("ShadowCamera");
    // Looks straight down from 30 m with a far clip of 60 m, so the ground and whatever stands on
    // it fall within its depth.
    shadow.set_position({0, 30, 0});
    shadow.set_euler_angles({90, 0, 0});
    auto& cam = shadow.add_component<engine::Camera>();
    cam.shadow_map = cam.orthographic = true;
    cam.orthographic_size = 40;
    cam.far_clip = 60;
    // A mask with the one bit of the CastShadow layer, so the camera picks up only nodes on that
    // layer.
    cam.culling_mask = 1u << world.layers().index("CastShadow");

    std::string error;
    engine::Node* level = engine::instantiate_template_asset(
        world, "Assets/MainGame/Templates/Entity/Level1.json", nullptr, &error);
    ASSERT_NE(level, nullptr) << error;
    engine::Node* cone = engine::instantiate_template_asset(
        world, "Assets/MainGame/Templates/Entity/Conus.json", nullptr, nullptr);
    ASSERT_NE(cone, nullptr);
    cone->set_position({2, 0, 0});
    // Runs after everything is placed, since the casters are read from the last frame; zero time
    // keeps the scene from moving on.
    world.frame(0);

    // Walks up from each caster to the scene root, so a node counts as casting if it or any
    // descendant does. A false result therefore clears the whole subtree.
    auto casts = [&](const engine::Node& root) {
        for (const engine::DrawItem& d : renderer.last_frame_data().shadow.casters)
            for (const engine::Node* n = d.node; n; n = n->parent())
                if (n == &root) return true;
        return false;
    };
    EXPECT_TRUE(casts(*level->find("Props/Tree1")));
    EXPECT_TRUE(casts(*level->find("Kerbs/West")));
    EXPECT_TRUE(casts(*cone));
    EXPECT_TRUE(casts(*level->find("Ground/Dressing")));
    // The flat ground has to stay out of the caster list, which also shows that the list is not
    // simply everything in the level.
    EXPECT_FALSE(casts(*level->find("Pad")));
    EXPECT_FALSE(casts(*level->find("Ground/Grass")));
}

}  // namespace
