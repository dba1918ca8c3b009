// The autopilot: the course map and the planner on small made-up courses, and every
// shipped level won by the autopilot driving through the joystick's axes alone.
#include "game/level/autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/level/course_map.h"
#include "game/level/parking_lot.h"
#include "game/level/path_planner.h"
#include "game/level/props.h"
#include "level_play.h"

namespace {

using game::CarShape;
using game::CourseMap;
using game::PathPoint;
using game::PlanPath;
using game::PlanRequest;
using game::Pose2;

constexpr float kPi = 3.14159265358979f;

// The standard car: 1.8 x 4.2 m, axles 1.25 m either side of its origin, 34 degrees.
CarShape Sedan() {
    return CarShape{};
}

// A 20 m square course (on a 24 m map) with a 12 m wall across it centred at x = wallX:
// the way from one side to the other goes round an end of the wall. Made in `map` itself,
// whatever it held.
void MakeWallAcross(CourseMap& map, float wallX = 0) {
    map.Reset(-12, -12, 12, 12, 0.1f);
    map.BlockBox(wallX, 0, 6, 0.2f, 0);
    map.BlockOutside({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    map.Finish();
}
CourseMap WallAcross(float wallX = 0) {
    CourseMap map;
    MakeWallAcross(map, wallX);
    return map;
}
// From one side of that wall to the other, facing +Z at both ends.
PlanRequest AcrossTheWall() {
    PlanRequest request;
    request.start = {0, -6, 0};
    request.goals = {{0, 6, 0}};
    return request;
}

// Every pose of `path` keeps the car clear of the map's blocked cells.
void ExpectClear(const CourseMap& map, const std::vector<PathPoint>& path) {
    const game::Footprint circles(Sedan());
    for (const PathPoint& p : path)
        ASSERT_TRUE(map.Free(circles, p.pose, 0)) << p.pose.x << ", " << p.pose.z;
}

// The way can be driven: its points follow each other in short steps, never turning more
// sharply than the car can steer.
void ExpectDrivable(const std::vector<PathPoint>& path, const CarShape& car = Sedan()) {
    const float sharpest = std::tan(car.maxSteer) / car.wheelBase;
    for (size_t i = 1; i < path.size(); ++i) {
        const Pose2 &a = path[i - 1].pose, &b = path[i].pose;
        const float step = std::hypot(b.x - a.x, b.z - a.z);
        ASSERT_LT(step, 0.35f) << "point " << i;
        ASSERT_LE(std::abs(game::AngleDiff(a.yaw, b.yaw)), sharpest * step + 0.01f)
            << "point " << i;
    }
}

// The map's edges: a point just inside a border cell reads that cell, one just outside (or
// not a number) reads as blocked.
TEST(CourseMapTest, ClearanceAtTheEdgesOfTheGrid) {
    CourseMap map(-1, -2, 1, 2, 0.1f);  // 20 x 40 cells, nothing blocked
    map.Finish();
    const float open = map.Clearance(0, 0);
    ASSERT_GT(open, 100.f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, z;
        bool inside;
    };
    const Case cases[] = {
        {-0.999f, 0, true}, {-1.001f, 0, false}, {0.999f, 0, true}, {1.001f, 0, false},
        {0, -1.999f, true}, {0, -2.001f, false}, {0, 1.999f, true}, {0, 2.001f, false},
        {nan, 0, false},    {0, nan, false},     {1e30f, 0, false}, {-1e30f, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map.Clearance(c.x, c.z), c.inside ? open : 0.f) << c.x << ", " << c.z;
}

// Every cell's clearance is the distance from its centre to the nearest blocked cell's edge,
// as a search over every blocked cell finds it: on maps of odd sizes, blocked at none, at
// one cell, along a whole row or column, at the corners, and scattered.
TEST(CourseMapTest, EveryCellsClearanceIsThatOfItsNearestBlockedCell) {
    const float cell = 0.1f;
    struct Case {
        const char* name;
        int w, h;
        std::function<bool(int, int)> blocked;
    };
    const Case cases[] = {
        {"nothing blocked", 23, 17, [](int, int) { return false; }},
        {"one cell", 31, 19, [](int x, int z) { return x == 7 && z == 11; }},
        {"a whole row", 13, 29, [](int, int z) { return z == 20; }},
        {"a whole column", 29, 13, [](int x, int) { return x == 3; }},
        {"the four corners", 21, 26,
         [](int x, int z) { return (x == 0 || x == 20) && (z == 0 || z == 25); }},
        {"scattered", 41, 37, [](int x, int z) { return (x * 7 + z * 13) % 23 == 0; }},
    };
    for (const Case& c : cases) {
        CourseMap map(0, 0, (c.w - 0.5f) * cell, (c.h - 0.5f) * cell, cell);
        ASSERT_EQ(map.Width(), c.w);
        ASSERT_EQ(map.Height(), c.h);
        for (int z = 0; z < c.h; ++z)
            for (int x = 0; x < c.w; ++x)
                if (c.blocked(x, z)) map.BlockBox((x + 0.5f) * cell, (z + 0.5f) * cell, 0, 0, 0);
        map.Finish();
        for (int z = 0; z < c.h; ++z)
            for (int x = 0; x < c.w; ++x) {
                int nearest = std::numeric_limits<int>::max();
                for (int bz = 0; bz < c.h; ++bz)
                    for (int bx = 0; bx < c.w; ++bx)
                        if (c.blocked(bx, bz))
                            nearest = std::min(nearest, (bx - x) * (bx - x) + (bz - z) * (bz - z));
                const float expected =
                    nearest == std::numeric_limits<int>::max()
                        ? 1e6f
                        : std::max(0.f, (std::sqrt(static_cast<float>(nearest)) - 0.5f) * cell);
                ASSERT_EQ(map.CellClearance(x, z), expected) << c.name << " at " << x << ", " << z;
                ASSERT_EQ(map.Blocked(x, z), c.blocked(x, z)) << c.name << " at " << x << ", " << z;
            }
    }
}

// The clearances are held as codes of the squared distance in cells up to kMaxCode, as
// floats beyond: either way each cell answers the float the formula gives. One blocked cell
// at a corner of a 256-cell-wide map: 23 rows put the farthest cell at 255^2 + 22^2 = 65509
// squared cells, within the codes; 24 rows at 255^2 + 23^2 = 65554, beyond them (found in
// the last row, or in the first with the block at the far corner).
TEST(CourseMapTest, EveryClearanceIsExactWithinAndBeyondTheCodesRange) {
    const float cell = 0.1f;
    struct Case {
        int h;
        bool farCorner;  // the block at (255, h - 1) rather than at (0, 0)
        bool coded;
    };
    const Case cases[] = {{23, false, true}, {24, false, false}, {24, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " rows" + (c.farCorner ? ", far corner" : ""));
        CourseMap map(0, 0, 255.5f * cell, (c.h - 0.5f) * cell, cell);
        ASSERT_EQ(map.Width(), 256);
        ASSERT_EQ(map.Height(), c.h);
        const int bx = c.farCorner ? 255 : 0, bz = c.farCorner ? c.h - 1 : 0;
        map.BlockBox((bx + 0.5f) * cell, (bz + 0.5f) * cell, 0, 0, 0);
        map.Finish();
        EXPECT_EQ(map.Coded(), c.coded);
        for (int z = 0; z < c.h; ++z)
            for (int x = 0; x < 256; ++x) {
                const int d2 = (x - bx) * (x - bx) + (z - bz) * (z - bz);
                const float expected =
                    std::max(0.f, (std::sqrt(static_cast<float>(d2)) - 0.5f) * cell);
                ASSERT_EQ(map.CellClearance(x, z), expected) << x << ", " << z;
                ASSERT_EQ(map.Blocked(x, z), d2 == 0) << x << ", " << z;
            }
    }
    static_assert(CourseMap::kMaxCode >= 65509 && CourseMap::kMaxCode < 65554);
}

// A map remade in the storage of another (a larger course, a smaller one, one without
// blocks, one beyond the codes) answers as the map made afresh from the same blocks.
TEST(CourseMapTest, AMapRemadeInAnothersStorageIsTheFreshMap) {
    using Box = game::CourseBlocks::Box;
    auto course = [](float size, std::vector<Box> boxes) {
        game::CourseBlocks b;
        b.boxes = std::move(boxes);
        b.outline = {{-size, -size}, {size, -size}, {size, size}, {-size, size}};
        return b;
    };
    game::CourseBlocks open;  // no outline, no block: a map without any blocked cell
    open.spawn = engine::Vec2(1, 2);
    game::CourseBlocks wide;  // no outline: a block at each end of a 60 m run
    wide.boxes = {{-30, 0, 0.2f, 0.2f, 0}, {30, 0, 0.2f, 0.2f, 0}};
    const game::CourseBlocks courses[] = {
        course(12, {{2, 3, 1, 4, 0.3f}, {-5, -6, 0.5f, 2, 0}}),
        course(6, {{0, 0, 3, 0.2f, 1.f}}),
        open,
        wide,
        course(9, {{1, -1, 2, 2, 0.7f}}),
    };
    CourseMap kept;
    for (size_t i = 0; i < std::size(courses); ++i) {
        SCOPED_TRACE(i);
        kept.Remake(courses[i]);
        const CourseMap fresh = CourseMap::FromBlocks(courses[i]);
        ASSERT_EQ(kept.Width(), fresh.Width());
        ASSERT_EQ(kept.Height(), fresh.Height());
        EXPECT_EQ(kept.MinX(), fresh.MinX());
        EXPECT_EQ(kept.MinZ(), fresh.MinZ());
        EXPECT_EQ(kept.Coded(), fresh.Coded());
        for (int z = 0; z < fresh.Height(); ++z)
            for (int x = 0; x < fresh.Width(); ++x)
                ASSERT_EQ(kept.CellClearance(x, z), fresh.CellClearance(x, z)) << x << ", " << z;
    }
    EXPECT_FALSE(CourseMap::FromBlocks(wide).Coded()) << "30 m from any block is beyond the codes";
    EXPECT_EQ(CourseMap::FromBlocks(open).Clearance(1, 2), 1e6f);
}

TEST(CourseMapTest, ClearanceIsTheDistanceToTheNearestBlockAndOutsideTheOutlineIsBlocked) {
    CourseMap map(-10, -10, 10, 10, 0.1f);
    map.BlockBox(0, 0, 1, 0.5f, 0);                   // 2 x 1 m around the origin
    map.BlockBox(5, 5, 1, 0.2f, glm::radians(90.f));  // turned: 0.4 wide along x
    map.BlockOutside({{-8, -8}, {8, -8}, {8, 8}, {-8, 8}});
    map.Finish();
    EXPECT_EQ(map.Clearance(0, 0), 0);
    EXPECT_NEAR(map.Clearance(0, 2.5f), 2.f, 0.11f) << "2 m above the box's edge";
    EXPECT_NEAR(map.Clearance(3, 0), 2.f, 0.11f);
    EXPECT_EQ(map.Clearance(5.15f, 5.8f), 0) << "the turned box reaches 1 m along z";
    EXPECT_GT(map.Clearance(5.5f, 5), 0.2f) << "but only 0.2 m along x";
    EXPECT_EQ(map.Clearance(8.5f, 0), 0) << "outside the outline";
    EXPECT_NEAR(map.Clearance(7, -3), 1.f, 0.11f);
    EXPECT_EQ(map.Clearance(50, 0), 0) << "off the map";

    const game::Footprint circles(Sedan());
    EXPECT_TRUE(map.Free(circles, {0, -4, 0}, 0.2f));
    EXPECT_FALSE(map.Free(circles, {0, -2.5f, 0}, 0)) << "its nose in the box";
    EXPECT_TRUE(map.Free(circles, {-3, 0, 0}, 0.2f)) << "alongside";
}

TEST(CourseMapTest, AConcaveOutlineBlocksItsNotchAndLeavesBothArmsOpen) {
    // An L: 8 m wide below z = 0, only its left 4 m above, up to z = 8 (either winding).
    const std::vector<engine::Vec2> ell = {{0, -8}, {8, -8}, {8, 0}, {4, 0}, {4, 8}, {0, 8}};
    for (bool reversed : {false, true}) {
        CourseMap map(-2, -10, 10, 10, 0.1f);
        map.BlockOutside(reversed ? std::vector<engine::Vec2>(ell.rbegin(), ell.rend()) : ell);
        map.Finish();
        const struct {
            float x, z;
            bool open;
        } cases[] = {{2, 4, true},      {6, -4, true},     {3.95f, 4, true}, {4.05f, 4, false},
                     {6, 0.05f, false}, {6, -0.05f, true}, {6, 4, false},    {-0.05f, 0, false}};
        for (const auto& c : cases)
            EXPECT_EQ(map.Clearance(c.x, c.z) > 0, c.open) << c.x << ", " << c.z << " " << reversed;
    }
}

// The box truck: 2.1 x 5.6 m, its origin in the box's middle. Its covering circles reach
// 0.14 m past its sides and 0.63 m past its ends.
CarShape Truck() {
    CarShape truck;
    truck.length = 5.6f, truck.width = 2.1f, truck.rearAxle = 1.7f, truck.wheelBase = 3.4f;
    truck.maxSteer = glm::radians(42.f);
    return truck;
}

// The truck at the origin facing +z (sides at x = +-1.05, nose at z = 2.8) or facing +x,
// a block placed against it; clear by the margin of 0.1 m or not. The map counts a cell a
// block touches as blocked, so it errs on the safe side by up to about 1.5 cells: a fine
// map here.
TEST(CourseMapTest, TheCarsBoxKeepsTheMarginAtItsSidesNoseAndCorners) {
    constexpr float kMargin = 0.1f;
    struct Case {
        const char* what;
        float yaw;                   // the truck's heading
        float cx, cz, halfX, halfZ;  // the block
        bool free;
    };
    const float kDiag = 0.70710678f;
    const Case cases[] = {
        {"a wall 0.15 m off its side", 0, 1.05f + 0.15f + 0.5f, 0, 0.5f, 4, true},
        {"a wall 0.05 m off its side", 0, 1.05f + 0.05f + 0.5f, 0, 0.5f, 4, false},
        {"a wall 0.15 m ahead of its nose", 0, 0, 2.8f + 0.15f + 0.2f, 3, 0.2f, true},
        {"a wall 0.05 m ahead of its nose", 0, 0, 2.8f + 0.05f + 0.2f, 3, 0.2f, false},
        {"facing +x, a wall 0.15 m ahead", glm::radians(90.f), 2.8f + 0.15f + 0.2f, 0, 0.2f, 3,
         true},
        {"facing +x, a wall 0.05 m ahead", glm::radians(90.f), 2.8f + 0.05f + 0.2f, 0, 0.2f, 3,
         false},
        {"a post 0.15 m off its front corner", 0, 1.05f + 0.15f * kDiag + 0.1f,
         2.8f + 0.15f * kDiag + 0.1f, 0.1f, 0.1f, true},
        {"a post 0.05 m into its front corner", 0, 1.05f - 0.05f + 0.1f, 2.8f - 0.05f + 0.1f, 0.1f,
         0.1f, false},
        {"a post under its middle", 0, 0, 0, 0.1f, 0.1f, false},
        {"a post under a rear quarter", 0, 0.6f, -2.2f, 0.1f, 0.1f, false},
    };
    const game::Footprint truck(Truck());
    for (const Case& c : cases) {
        CourseMap map(-8, -8, 8, 8, 0.02f);
        map.BlockBox(c.cx, c.cz, c.halfX, c.halfZ, 0);
        map.Finish();
        EXPECT_EQ(map.Free(truck, {0, 0, c.yaw}, kMargin), c.free) << c.what;
    }
}

// The room is the box's distance to the nearest block, or minus how deep one reaches in.
TEST(CourseMapTest, RoomIsTheBoxsDistanceOrHowDeepABlockReachesIn) {
    const game::Footprint truck(Truck());
    struct Case {
        const char* what;
        float wallX;  // a wall 1 m thick along z, its near face at x = wallX
        float room;
    };
    const Case cases[] = {
        {"0.5 m off its side", 1.55f, 0.5f},
        {"touching its side", 1.05f, 0},
        {"0.3 m into its side", 0.75f, -0.3f},
    };
    for (const Case& c : cases) {
        CourseMap map(-8, -8, 8, 8, 0.02f);
        map.BlockBox(c.wallX + 0.5f, 0, 0.5f, 6, 0);
        map.Finish();
        EXPECT_NEAR(map.Room(truck, {0, 0, 0}), c.room, 0.04f) << c.what;
        EXPECT_TRUE(map.Free(truck, {0, 0, 0}, c.room - 0.05f)) << c.what;
        EXPECT_FALSE(map.Free(truck, {0, 0, 0}, c.room + 0.05f)) << c.what;
    }
}

// A gap in a wall a little wider than the truck with the tightest margin on both sides
// takes it through; one a little narrower does not (its circles alone would fit neither).
TEST(PathPlannerTest, ALongCarPassesAWallGapThatFitsItsBoxAndNoNarrowerOne) {
    struct Case {
        float gap;
        bool passes;
    };
    for (const Case c :
         {Case{2.1f + 2 * 0.08f + 0.1f, true}, Case{2.1f + 2 * 0.08f - 0.1f, false}}) {
        SCOPED_TRACE(c.gap);
        CourseMap map(-10, -14, 10, 14, 0.02f);
        const float half = 0.5f * c.gap;
        map.BlockBox(-(half + 4), 0, 4, 0.2f, 0);  // the wall across z = 0, the gap at x = 0
        map.BlockBox(half + 4, 0, 4, 0.2f, 0);
        map.BlockOutside({{-8, -12}, {8, -12}, {8, 12}, {-8, 12}});
        map.Finish();
        PlanRequest through;
        through.start = {0, -7, 0};
        through.goals = {{0, 7, 0}};
        through.margin = 0.08f;
        through.maxExpansions = 20000;
        game::PlanReport report;
        const std::vector<PathPoint> path = PlanPath(map, Truck(), through, &report);
        EXPECT_EQ(!path.empty(), c.passes);
        EXPECT_EQ(report.end == game::PlanReport::End::Found, c.passes);
        if (!c.passes) {
            EXPECT_GT(report.expansions, 0);
            EXPECT_LT(report.closest.z, 0) << "the nearest pose tried is short of the wall";
            EXPECT_NE(game::DescribePlanEnd(report).find("poses"), std::string::npos);
        }
        const game::Footprint box(Truck());
        for (const PathPoint& p : path) ASSERT_TRUE(map.Free(box, p.pose, 0.08f - 0.01f));
    }
}

// Two searches agree: the same way, end and count of poses tried.
void ExpectSameSearch(const std::vector<PathPoint>& got, const game::PlanReport& gotReport,
                      const std::vector<PathPoint>& expected,
                      const game::PlanReport& expectedReport) {
    EXPECT_EQ(gotReport.end, expectedReport.end);
    EXPECT_EQ(gotReport.expansions, expectedReport.expansions);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].pose.x, expected[i].pose.x) << i;
        EXPECT_EQ(got[i].pose.z, expected[i].pose.z) << i;
        EXPECT_EQ(got[i].pose.yaw, expected[i].pose.yaw) << i;
        EXPECT_EQ(got[i].dir, expected[i].dir) << i;
    }
}

// A scratch kept between searches must not carry one search's visited bins or lists into
// the next: each search on it finds what a fresh search finds, pose for pose, whatever ran
// before (a larger map, a search that found nothing, the same search again, a release).
TEST(PathPlannerTest, AKeptScratchGivesEverySearchTheWayAFreshSearchFinds) {
    const CourseMap large = WallAcross();
    CourseMap small(-6, -6, 6, 6, 0.1f);
    small.BlockBox(-2, 0, 2, 0.2f, 0);
    small.BlockOutside({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
    small.Finish();
    const PlanRequest around = AcrossTheWall();
    PlanRequest walledIn = around;  // the goal inside the wall: no way, the budget spent
    walledIn.goals = {{0, 0, 0}};
    walledIn.maxExpansions = 3000;
    PlanRequest turn;
    turn.start = {-3, -3, 0};
    turn.goals = {{3, 3, 1.5708f}};
    struct Search {
        const CourseMap* map;
        const PlanRequest* request;
        bool releaseFirst = false;
    };
    game::PlanScratch scratch;
    int n = 0;
    for (const Search s :
         {Search{&large, &around}, Search{&small, &turn}, Search{&large, &walledIn},
          Search{&large, &around}, Search{&small, &turn}, Search{&small, &turn, true},
          Search{&large, &walledIn, true}, Search{&large, &around}}) {
        SCOPED_TRACE(n++);
        if (s.releaseFirst) scratch.Release();
        game::PlanReport fresh, kept;
        const std::vector<PathPoint> expected = PlanPath(*s.map, Sedan(), *s.request, &fresh);
        const std::vector<PathPoint> got = PlanPath(*s.map, Sedan(), *s.request, &kept, &scratch);
        ExpectSameSearch(got, kept, expected, fresh);
    }
}

// After a search a scratch keeps its tables whole up to kKeptBytes and goes back to its kept
// sizes past that: the budgets of a search that cannot end (its goal inside a wall) whose
// tables end just within the bound and just past it, and the search after each finds what a
// fresh one does.
TEST(PathPlannerTest, AScratchKeepsItsTablesUpToTheBoundAndItsKeptSizesPastIt) {
    const CourseMap course = WallAcross();
    PlanRequest walledIn;
    walledIn.start = {0, -6, 0};
    walledIn.goals = {{0, 0, 0}};
    auto tablesAfter = [&](int budget, game::PlanScratch& scratch) {
        walledIn.maxExpansions = budget;
        game::PlanReport report;
        EXPECT_TRUE(PlanPath(course, Sedan(), walledIn, &report, &scratch).empty());
        EXPECT_EQ(report.end, game::PlanReport::End::Budget);
        return report.tableBytes;
    };
    // The budgets either side of the bound, by bisection: `inside` ends within it.
    int inside = 100, outside = 40000;
    {
        game::PlanScratch probe;
        ASSERT_LE(tablesAfter(inside, probe), game::PlanScratch::kKeptBytes);
        ASSERT_GT(tablesAfter(outside, probe), game::PlanScratch::kKeptBytes);
        while (outside - inside > 1) {
            const int mid = (inside + outside) / 2;
            (tablesAfter(mid, probe) <= game::PlanScratch::kKeptBytes ? inside : outside) = mid;
        }
    }
    const PlanRequest around = AcrossTheWall();
    for (const int budget : {inside, outside}) {
        SCOPED_TRACE(budget);
        game::PlanScratch scratch;
        const size_t held = tablesAfter(budget, scratch);
        if (budget == inside)
            EXPECT_EQ(scratch.Bytes(), held) << "all kept";
        else
            EXPECT_LE(scratch.Bytes(), game::PlanScratch::kKeptBytes) << "back to the kept sizes";
        game::PlanReport fresh, kept;
        const std::vector<PathPoint> expected = PlanPath(course, Sedan(), around, &fresh);
        const std::vector<PathPoint> got = PlanPath(course, Sedan(), around, &kept, &scratch);
        ExpectSameSearch(got, kept, expected, fresh);
    }
}

// A search stopped for want of budget and kept goes on as the same request with a larger
// budget, and finds what one search with that budget finds; any other search (another
// margin, goal, start, car or map) starts afresh from the same scratch.
TEST(PathPlannerTest, ASearchKeptAtItsBudgetGoesOnOnlyAsTheSameRequest) {
    const CourseMap course = WallAcross();
    const CourseMap other = WallAcross(2);
    const PlanRequest around = AcrossTheWall();
    game::PlanReport whole;
    const std::vector<PathPoint> wholeWay = PlanPath(course, Sedan(), around, &whole);
    ASSERT_EQ(whole.end, game::PlanReport::End::Found);
    ASSERT_GT(whole.expansions, 40) << "a search long enough to stop half way";
    PlanRequest half = around;
    half.maxExpansions = whole.expansions / 2;
    half.keepWhenOutOfBudget = true;

    CarShape longer = Sedan();
    longer.length = 4.6f;
    struct Case {
        const char* name;
        const CourseMap* map;
        CarShape car;
        std::function<void(PlanRequest&)> change;
    };
    const Case cases[] = {
        {"the same request", &course, Sedan(), [](PlanRequest&) {}},
        {"another margin", &course, Sedan(), [](PlanRequest& r) { r.margin = 0.15f; }},
        {"another goal", &course, Sedan(), [](PlanRequest& r) { r.goals[0].x = 1; }},
        {"another start", &course, Sedan(), [](PlanRequest& r) { r.start.yaw = 0.2f; }},
        {"another steering share", &course, Sedan(), [](PlanRequest& r) { r.steerShare = 0.8f; }},
        {"another car", &course, longer, [](PlanRequest&) {}},
        {"another map", &other, Sedan(), [](PlanRequest&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game::PlanScratch scratch;
        game::PlanReport stopped;
        EXPECT_TRUE(PlanPath(course, Sedan(), half, &stopped, &scratch).empty());
        EXPECT_EQ(stopped.end, game::PlanReport::End::Budget);
        EXPECT_EQ(stopped.expansions, half.maxExpansions);
        PlanRequest next = around;
        c.change(next);
        game::PlanReport fresh, went;
        const std::vector<PathPoint> expected = PlanPath(*c.map, c.car, next, &fresh);
        const std::vector<PathPoint> got = PlanPath(*c.map, c.car, next, &went, &scratch);
        ExpectSameSearch(got, went, expected, fresh);
    }
    {
        // The same map object remade with other blocks is another map.
        SCOPED_TRACE("the same map remade");
        CourseMap remade = course;
        game::PlanScratch scratch;
        game::PlanReport stopped;
        EXPECT_TRUE(PlanPath(remade, Sedan(), half, &stopped, &scratch).empty());
        EXPECT_EQ(stopped.end, game::PlanReport::End::Budget);
        MakeWallAcross(remade, 2);
        game::PlanReport fresh, went;
        const std::vector<PathPoint> expected = PlanPath(other, Sedan(), around, &fresh);
        const std::vector<PathPoint> got = PlanPath(remade, Sedan(), around, &went, &scratch);
        ExpectSameSearch(got, went, expected, fresh);
    }
    {
        SCOPED_TRACE("stopped twice");
        game::PlanScratch scratch;
        PlanRequest step = half;
        for (int budget : {whole.expansions / 4, whole.expansions / 2, around.maxExpansions}) {
            step.maxExpansions = budget;
            game::PlanReport report;
            const std::vector<PathPoint> got = PlanPath(course, Sedan(), step, &report, &scratch);
            if (budget <= whole.expansions) {
                EXPECT_TRUE(got.empty());
                EXPECT_EQ(report.expansions, budget);
            } else {
                ExpectSameSearch(got, report, wholeWay, whole);
            }
        }
    }
}

TEST(PathPlannerTest, DrivesAroundAWallForwardAndReversesStraightBack) {
    const CourseMap map = WallAcross();
    const PlanRequest around = AcrossTheWall();
    const std::vector<PathPoint> path = PlanPath(map, Sedan(), around);
    ASSERT_FALSE(path.empty());
    ExpectClear(map, path);
    ExpectDrivable(path);
    const Pose2 end = path.back().pose;
    EXPECT_LT(std::hypot(end.x, end.z - 6), around.goalDistance + 0.01f);
    EXPECT_LT(std::abs(game::AngleDiff(end.yaw, 0)), around.goalAngle + 0.01f);
    float widest = 0;
    for (const PathPoint& p : path) widest = std::max(widest, std::abs(p.pose.x));
    EXPECT_GT(widest, 6.5f) << "round the wall's end";

    PlanRequest back;
    back.start = {0, -3.5f, 0};
    back.goals = {{0, -7, 0}};
    const std::vector<PathPoint> reverse = PlanPath(map, Sedan(), back);
    ASSERT_GE(reverse.size(), 2u);
    for (size_t i = 1; i < reverse.size(); ++i) EXPECT_EQ(reverse[i].dir, -1) << i;
    EXPECT_NEAR(reverse.back().pose.z, -7, 0.3f);
}

// Goals a turn away in the open are reached by the closing arc and straight run, whose
// poses must lie on the one arc the car drives.
TEST(PathPlannerTest, ClosingArcOntoAGoalIsTheArcTheCarDrives) {
    CourseMap open(-15, -15, 15, 15, 0.1f);
    open.Finish();
    const Pose2 goals[] = {{6, 6, kPi / 2}, {-5, 7, -kPi / 2}, {4, -6, kPi}, {0, 8, kPi}};
    for (const Pose2& goal : goals) {
        SCOPED_TRACE(goal.x);
        PlanRequest request;
        request.start = {0, 0, 0};
        request.goals = {goal};
        request.margin = 0;
        const std::vector<PathPoint> path = PlanPath(open, Sedan(), request);
        ASSERT_FALSE(path.empty());
        ExpectDrivable(path);
        const Pose2 end = path.back().pose;
        EXPECT_LT(std::hypot(end.x - goal.x, end.z - goal.z), request.goalDistance + 0.01f);
    }
}

TEST(PathPlannerTest, TurnsRoundInANarrowLaneByBackingUpAndFindsNoWayIntoAClosedBox) {
    // A lane 6 m wide: too narrow for a U-turn at 34 degrees of lock.
    CourseMap lane(-6, -12, 6, 12, 0.1f);
    lane.BlockOutside({{-3, -10}, {3, -10}, {3, 10}, {-3, 10}});
    lane.Finish();
    PlanRequest turn;
    turn.start = {0, 0, 0};
    turn.goals = {{0, 0, 3.14159265f}};
    turn.goalDistance = 0.5f;
    turn.goalAngle = 0.3f;
    turn.margin = 0.05f;
    const std::vector<PathPoint> path = PlanPath(lane, Sedan(), turn);
    ASSERT_FALSE(path.empty());
    ExpectClear(lane, path);
    ExpectDrivable(path);
    int reversing = 0;
    for (const PathPoint& p : path) reversing += p.dir < 0;
    EXPECT_GT(reversing, 0) << "a turn in several moves";

    CourseMap boxed(-12, -12, 12, 12, 0.1f);
    boxed.BlockBox(0, 3, 3, 0.2f, 0);
    boxed.BlockBox(0, 9, 3, 0.2f, 0);
    boxed.BlockBox(-3, 6, 0.2f, 3, 0);
    boxed.BlockBox(3, 6, 0.2f, 3, 0);
    boxed.Finish();
    PlanRequest into;
    into.start = {0, -6, 0};
    into.goals = {{0, 6, 0}};
    into.maxExpansions = 20000;
    EXPECT_TRUE(PlanPath(boxed, Sedan(), into).empty());
}

TEST(PathPlannerTest, ALongCarStandingOffCentreInADeepBayDrivesOutOfIt) {
    // A bay 3.4 m wide and 6 m deep, open to -z; a 5.6 m truck in it, a little to one side
    // so that its covering circles touch the wall: it may keep that little room until it
    // has driven out by its own length.
    CarShape truck = Truck();
    truck.maxSteer = glm::radians(27.f);
    CourseMap map(-14, -16, 14, 12, 0.1f);
    map.BlockBox(-1.9f, 7, 0.2f, 3, 0);
    map.BlockBox(1.9f, 7, 0.2f, 3, 0);
    map.BlockBox(0, 10.2f, 2.1f, 0.2f, 0);
    map.BlockOutside({{-12, -14}, {12, -14}, {12, 10.4f}, {-12, 10.4f}});
    map.Finish();
    PlanRequest out;
    out.start = {0.55f, 6.8f, kPi};  // nose out of the bay
    out.goals = {{-6, -8, kPi}};
    out.goalDistance = 0.5f;
    out.goalAngle = 0.3f;
    out.margin = 0.2f;
    ASSERT_LT(map.Clearance(0.55f + 1.05f, 6.8f), 0.2f) << "it stands closer than the margin";
    const std::vector<PathPoint> path = PlanPath(map, truck, out);
    ASSERT_FALSE(path.empty());
    EXPECT_LT(std::hypot(path.back().pose.x + 6, path.back().pose.z + 8), 0.51f)
        << "ends on the goal, not beyond it";
}

// Pinned where no way leads off, the autopilot first drives straight to where the car has
// more room; with as much room either way it alternates, forward first.
TEST(AutopilotEscapeTest, DrivesStraightTowardTheMoreRoom) {
    CourseMap map(-12, -12, 12, 12, 0.1f);
    map.BlockBox(0, 2.3f, 2, 0.2f, 0);   // a wall right at the front bumper
    map.BlockBox(8, -2.6f, 2, 0.2f, 0);  // one just behind the rear bumper of the second car
    map.Finish();
    CourseMap open(-12, -12, 12, 12, 0.1f);
    open.BlockOutside({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    open.Finish();
    struct Case {
        const char* what;
        const CourseMap& map;
        Pose2 pose;
        int lastDir, expect;
    };
    const Case cases[] = {
        {"wall ahead", map, {0, 0, 0}, 0, -1},
        {"wall ahead, last time back", map, {0, 0, 0}, -1, -1},
        {"wall behind", map, {8, 0, 0}, 1, 1},
        {"wall ahead of a car facing back", map, {0, 0, kPi}, 0, 1},
        {"open ground", open, {0, 0, 0}, 0, 1},
        {"open ground after forward", open, {0, 0, 0}, 1, -1},
        {"open ground after back", open, {0, 0, 0}, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::Autopilot::EscapeDirection(c.map, Sedan(), c.pose, c.lastDir), c.expect)
            << c.what;
}

// After contacts the first margins tried keep more room, one kCautionMargin more per
// contact up to kMaxCaution contacts, and the usual ones remain the fallback.
TEST(AutopilotCautionTest, EachContactRaisesTheMarginsTriedFirstUpToTheCap) {
    using game::Autopilot;
    const std::vector<float> usual = Autopilot::Margins(0);
    ASSERT_FALSE(usual.empty());
    const float step = Autopilot::kCautionMargin;
    struct Case {
        int caution;
        size_t raised;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {Autopilot::kMaxCaution, Autopilot::kMaxCaution},
                          {Autopilot::kMaxCaution + 1, Autopilot::kMaxCaution}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caution);
        const std::vector<float> m = Autopilot::Margins(c.caution);
        ASSERT_EQ(m.size(), usual.size() + c.raised);
        for (size_t i = 0; i < c.raised; ++i)
            EXPECT_FLOAT_EQ(m[i], usual[0] + static_cast<float>(c.raised - i) * step);
        EXPECT_TRUE(std::equal(usual.begin(), usual.end(), m.begin() + c.raised));
    }
}

class AutopilotLevelTest : public game_test::LevelPlayTest {
  protected:
    static constexpr float kFrame = 1.f / 60;  // the program's headless frame
    void PlayFrame() { world.frame(kFrame); }

    // Plays the shown level with the autopilot until it ends (at most `seconds` of game
    // time); the stars, or -1 when it did not end.
    int Play(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame); i < n && gameOvers.empty(); ++i) {
            PlayFrame();
            const engine::Input& in = world.input();
            maxStick = std::max(maxStick,
                                std::hypot(in.axis("Steer.Horizontal"), in.axis("Steer.Vertical")));
        }
        return gameOvers.empty() ? -1 : gameOvers.front();
    }
    float maxStick = 0;  // the longest stick seen

    // Every shipped level with the driven car: each won within its three-star budget, every
    // plan finding a way, the stick inside the joystick's disc.
    void PlayEveryLevel() {
        game::Autopilot pilot(world);
        int threeStars = 0;
        for (int id = 1; id <= static_cast<int>(levels->count()); ++id) {
            SCOPED_TRACE("level " + std::to_string(id));
            ASSERT_NE(ShowLevel(id), nullptr);
            const double start = world.time().time;
            const int stars = Play(180);
            std::printf("level %2d: %d stars, %d hp, %.1f s, %d plans\n", id, stars, level->CurHp(),
                        world.time().time - start, pilot.Plans());
            EXPECT_EQ(stars, 3) << "won within the level's three-star budget; " << pilot.Status();
            if (stars == 3) ++threeStars;
            EXPECT_TRUE(pilot.HoldsCourse());
            // Between plans: the map (under 1 MB on every shipped course) and the two
            // scratches within their bound.
            EXPECT_LE(pilot.HeldBytes(), (size_t{1} << 20) + 2 * game::PlanScratch::kKeptBytes);
            HideLevel();
            PlayFrame();
            EXPECT_FALSE(pilot.HoldsCourse()) << "the level's map and tables go with it";
            EXPECT_LT(pilot.HeldBytes(), 1024u);
        }
        EXPECT_EQ(pilot.FailedPlans(), 0);
        EXPECT_LE(maxStick, 1.0001f) << "the stick stays in the joystick's disc";
        std::printf("three stars in %d levels\n", threeStars);
    }
};

TEST_F(AutopilotLevelTest, ABarrierArmIsAGateWhereverItStandsAndItsPostABlock) {
    // A barrier turned to lie across z, in a walled lane with its 5 m gap.
    engine::Node* course = Instantiate(R"({"name": "Course", "children": [
        {"name": "MoveRectangle", "children": [
            {"name": "A", "position": [-10, 0, -10]}, {"name": "B", "position": [10, 0, -10]},
            {"name": "C", "position": [10, 0, 10]}, {"name": "D", "position": [-10, 0, 10]}]},
        {"template": "Assets/MainGame/Templates/Entity/Levels/Barrier.json", "name": "Gate",
         "rotation": [0, 90, 0]}]})",
                                       "course.json");
    ASSERT_NE(course, nullptr);
    PlayFrame();
    auto* barrier = course->get_component_in_children<game::BarrierSwitch>();
    ASSERT_NE(barrier, nullptr);
    ASSERT_NE(barrier->Stick(), nullptr);

    const CourseMap map = CourseMap::FromLevel(*course);
    EXPECT_GT(map.Clearance(0, 0.1f), 1.5f) << "under the closed arm the map is open";
    EXPECT_EQ(map.Clearance(0, -2.3f), 0) << "the post stands";

    for (float angle : {0.f, -45.f, -80.f}) {
        SCOPED_TRACE(angle);
        barrier->Stick()->set_local_euler_angles({0, 0, angle});
        const std::vector<game::Gate> gates = game::GatesOf(*course);
        ASSERT_EQ(gates.size(), 1u);
        const game::Gate& g = gates.front();
        EXPECT_NEAR(g.cx, 0, 0.01f);
        EXPECT_NEAR(g.cz, 0.1f, 0.01f) << "the closed arm's middle";
        EXPECT_NEAR(g.halfX, 2.4f, 0.01f);
        EXPECT_NEAR(g.halfZ, 0.08f, 0.01f);
        EXPECT_NEAR(std::cos(g.yaw), 0, 0.01f) << "its length along z";
        EXPECT_EQ(g.barrier.lock().get(), &barrier->node());
    }
}

// The autopilot keeps a course's map while the blocks it is made of stay the same: they
// must see every change the map would, and the map made from them is the level's map.
TEST_F(AutopilotLevelTest, CourseBlocksSeeEveryChangeOfTheCourse) {
    engine::Node* course = Instantiate(R"({"name": "Course", "children": [
        {"name": "MoveRectangle", "children": [
            {"name": "A", "position": [-10, 0, -10]}, {"name": "B", "position": [10, 0, -10]},
            {"name": "C", "position": [10, 0, 10]}, {"name": "D", "position": [-10, 0, 10]}]},
        {"name": "SpawnPoint", "position": [0, 0, -8]},
        {"template": "Assets/MainGame/Templates/Entity/Levels/Wall.json", "name": "Wall",
         "position": [2, 0, 3]}]})",
                                       "blocks.json");
    ASSERT_NE(course, nullptr);
    PlayFrame();
    engine::Node* wall = course->find("Wall");
    ASSERT_NE(wall, nullptr);
    const game::CourseBlocks before = game::CourseBlocks::Of(*course);
    ASSERT_EQ(before.boxes.size(), 1u);
    EXPECT_TRUE(game::CourseBlocks::Of(*course).SameAs(before)) << "read twice";
    {
        const CourseMap direct = CourseMap::FromLevel(*course);
        const CourseMap made = CourseMap::FromBlocks(before);
        ASSERT_EQ(made.Width(), direct.Width());
        ASSERT_EQ(made.Height(), direct.Height());
        for (int z = 0; z < made.Height(); ++z)
            for (int x = 0; x < made.Width(); ++x)
                ASSERT_EQ(made.CellClearance(x, z), direct.CellClearance(x, z)) << x << ", " << z;
    }
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    };
    const Case cases[] = {
        {"the wall moved a millimetre",
         [&] {
             wall->set_local_position({2.001f, 0, 3});
         },
         [&] {
             wall->set_local_position({2, 0, 3});
         }},
        {"the wall turned",
         [&] {
             wall->set_local_euler_angles({0, 1, 0});
         },
         [&] {
             wall->set_local_euler_angles({0, 0, 0});
         }},
        {"the wall switched off", [&] { wall->set_active(false); },
         [&] { wall->set_active(true); }},
        {"a border corner moved",
         [&] {
             course->find("MoveRectangle/C")->set_local_position({11, 0, 10});
         },
         [&] {
             course->find("MoveRectangle/C")->set_local_position({10, 0, 10});
         }},
        {"the spawn point moved",
         [&] {
             course->find("SpawnPoint")->set_local_position({0, 0, -7});
         },
         [&] {
             course->find("SpawnPoint")->set_local_position({0, 0, -8});
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_FALSE(game::CourseBlocks::Of(*course).SameAs(before)) << c.name;
        c.undo();
        EXPECT_TRUE(game::CourseBlocks::Of(*course).SameAs(before)) << c.name << ", undone";
    }
}

// The trap of a wall's end: a wall rises across the car's way, its end a little beyond
// the way's middle, after the way was planned. The car clips the end and stalls against it.
// The autopilot backs off, plans again keeping more room from the wall, and does not run
// into it again: one contact costs at most one hit point, and the level is won.
TEST_F(AutopilotLevelTest, AfterClippingAWallsEndItDoesNotDriveBackIntoIt) {
    game::Autopilot pilot(world);
    ASSERT_NE(ShowLevel(1), nullptr);
    game::VehicleEntity* car = level->CurVehicle();
    ASSERT_NE(car, nullptr);
    // Under way on a planned way, at some speed.
    for (int i = 0; i < 600 && !(pilot.Driving() && pilot.Way().size() > 40 &&
                                 glm::length(car->rbody->velocity()) > 2.f);
         ++i)
        PlayFrame();
    ASSERT_GT(glm::length(car->rbody->velocity()), 2.f);
    ASSERT_EQ(pilot.Caution(), 0);
    // The way's point about 4 m ahead of the car, and the way's heading there.
    const engine::Vec3 at = car->node().position();
    const PathPoint* ahead = nullptr;
    for (const PathPoint& p : pilot.Way())
        if (std::hypot(p.pose.x - at.x, p.pose.z - at.z) > 4.f) {
            ahead = &p;
            break;
        }
    ASSERT_NE(ahead, nullptr);
    const Pose2 w = ahead->pose;
    // A 3 m wall across the way, shifted 0.8 m to the way's right: its end reaches 0.7 m
    // past the way's middle, into the path of the car's left front corner.
    const float rx = std::cos(w.yaw), rz = -std::sin(w.yaw);  // the way's right
    char json[400];
    std::snprintf(json, sizeof json,
                  R"({"template": "Assets/MainGame/Templates/Entity/Levels/Wall.json",
                      "name": "RisenWall", "position": [%f, 0, %f], "rotation": [0, %f, 0],
                      "scale": [3, 1, 1]})",
                  w.x + rx * 0.8f, w.z + rz * 0.8f, glm::degrees(w.yaw));
    engine::Node* wall = Instantiate(json, "wall.json");
    ASSERT_NE(wall, nullptr);
    wall->set_parent(&level->node());

    const int hpBefore = level->CurHp();
    int hits = 0, hp = hpBefore;
    for (int i = 0; i < static_cast<int>(180 / kFrame) && gameOvers.empty(); ++i) {
        PlayFrame();
        if (level->CurHp() < hp) ++hits;
        hp = level->CurHp();
    }
    EXPECT_GE(pilot.Caution(), 1) << "the car ran into the wall";
    EXPECT_LE(hits, 1) << "it did not drive back into the wall; " << pilot.Status();
    EXPECT_GE(hp, hpBefore - 1);
    ASSERT_EQ(gameOvers.size(), 1u) << pilot.Status();
    EXPECT_EQ(gameOvers.front(), 3);
}

TEST_F(AutopilotLevelTest, WinsEveryShippedLevelWithTheFirstCar) {
    PlayEveryLevel();
}

#if !defined(__SANITIZE_ADDRESS__)
// The heaviest car (the truck, 5.6 m long) the same way. Left out of the sanitizer
// build, where it would double the longest test's time for little more: the planner and the
// tracking are the same code for every car.
TEST_F(AutopilotLevelTest, WinsEveryShippedLevelWithTheHeaviestCar) {
    game::UserDataComponent* user = game::GF::UserData();
    ASSERT_NE(user, nullptr);
    auto* cars = game::GF::DataTable()->get_data_table<game::CarTable>();
    ASSERT_NE(cars, nullptr);
    const game::CarTable* heaviest = nullptr;
    for (const game::CarTable* row : cars->get_all_rows())
        if (!heaviest || row->Mass() > heaviest->Mass()) heaviest = row;
    ASSERT_NE(heaviest, nullptr);
    user->SetTestDriveCarId(heaviest->Id());
    ASSERT_EQ(user->DrivenCarId(), heaviest->Id());
    PlayEveryLevel();
}
#endif

// The longest car (the limousine, 6 m) does not fit where its origin is on the lot's
// centre in two courses: at level 4 it can only touch the final lot, at level 21 its tail
// would stand in the border's cones. It parks off centre and wins both.
TEST_F(AutopilotLevelTest, LongestCarParksOffCentreWhereItDoesNotFitTheCentre) {
    game::UserDataComponent* user = game::GF::UserData();
    ASSERT_NE(user, nullptr);
    user->SetTestDriveCarId(11);
    ASSERT_EQ(user->DrivenCarId(), 11);
    game::Autopilot pilot(world);
    for (int id : {4, 21}) {
        SCOPED_TRACE("level " + std::to_string(id));
        ASSERT_NE(ShowLevel(id), nullptr);
        EXPECT_EQ(Play(180), 3);
        HideLevel();
    }
}

}  // namespace
