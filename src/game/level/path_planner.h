#pragma once
// PathPlanner: a lattice search over the car's own kinematics (a hybrid A*). From the
// start pose it expands short arcs at five steering amounts, forward and in reverse, keeps
// the best way into each cell of (x, z, heading), and stops at the first pose close enough
// to one of the goals (or lined up with one, reached by a straight run). Every pose on the
// way keeps the car's box a margin away from the course's blocked cells. The
// heuristic is the obstacle-aware ground distance to the goals (a grid search from them),
// so walls and lanes do not make the search wander.
#include <memory>
#include <string>
#include <vector>

#include "game/level/course_map.h"

namespace game {

struct PathPoint {
    Pose2 pose;
    int dir = 1;  // +1 driving forward into this point, -1 reversing
};

struct PlanRequest {
    Pose2 start;
    std::vector<Pose2> goals;    // any one will do
    float goalDistance = 0.25f;  // metres from a goal's position
    float goalAngle = 0.17f;     // radians from its heading
    float margin = 0.25f;        // metres kept from blocked cells
    float steerShare = 0.85f;    // of the car's steering limit, leaving some to correct
    int maxExpansions = 150000;
    // A search that runs out of its budget leaves where it stopped in the scratch: the
    // next search of the same request (bar a larger budget) over the same map, unchanged,
    // and the same car goes on from there instead of trying the same poses again, and
    // finds what a search from the start with that budget finds. Any other search drops it.
    bool keepWhenOutOfBudget = false;
};

// What one search did, for a maintainer to see why it found no way.
struct PlanReport {
    enum class End {
        Found,         // a way to a goal
        StartBlocked,  // a block reaches deeper than a touch into the car where it stands
        Exhausted,     // every pose reachable from the start was tried
        Budget,        // maxExpansions poses were tried
    };
    End end = End::Exhausted;
    int expansions = 0;
    float startRoom = 0;        // the car's room where it starts (negative: overlapping a block)
    Pose2 closest;              // of the poses tried, the one nearest a goal
    float closestDistance = 0;  // metres from it to that goal
    size_t tableBytes = 0;      // the search's tables at its end (PlanScratch::Bytes)
};

// The tables one search leaves for the next: a caller that plans often (the autopilot)
// keeps one while it plans over a course, so that a search does not allocate its tables
// anew (nor leave the last search's freed tables beside its own, as a sanitizer's
// quarantine would hold them). The tables grow in large fixed blocks, never by copying.
// After a search it keeps up to kKeptBytes of them; tables that grew past that (a long
// search's can reach hundreds of MB) go back to their kept sizes (those of a usual search),
// the course-sized ones too where they alone pass the bound. Results do not depend on it.
// One that holds a search stopped for want of budget (PlanRequest::keepWhenOutOfBudget)
// keeps its tables whole and goes on only over the same map object unchanged since.
class PlanScratch {
  public:
    static constexpr size_t kKeptBytes = size_t{3} << 19;  // 1.5 MB

    PlanScratch();
    ~PlanScratch();
    PlanScratch(const PlanScratch&) = delete;
    PlanScratch& operator=(const PlanScratch&) = delete;
    // Frees every table; the next search makes them anew.
    void Release();
    // Drops a search kept at its budget; the tables go back to at most kKeptBytes.
    void Forget();
    // Bytes its tables hold now.
    size_t Bytes() const;
    struct Tables;
    Tables& tables() { return *tables_; }

  private:
    std::unique_ptr<Tables> tables_;
};

// Says what `report` found no way for, in words ("every pose reachable ... was tried").
std::string DescribePlanEnd(const PlanReport& report);

// The poses from the start to a goal every ~0.25 m; empty when there is no way.
std::vector<PathPoint> PlanPath(const CourseMap& map, const CarShape& car,
                                const PlanRequest& request, PlanReport* report = nullptr,
                                PlanScratch* scratch = nullptr);

}  // namespace game
