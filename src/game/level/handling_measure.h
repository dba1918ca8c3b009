#pragma once
// The measures of the handling tool (tools/handling): pure functions over what a headless
// drive recorded, kept apart from the drive so they can be checked on known cases.
#include <vector>

#include "platform/engine.h"

namespace game::handling {

// A circle in the ground plane: centre (x, z in metres) and radius (metres).
struct Circle {
    engine::Vec2 centre{0, 0};
    float radius = 0;
    bool valid = false;  // false when the points do not define a circle
};

// The least-squares circle through `points` (x, z in metres); invalid with fewer than three
// points or when they lie on a line.
Circle FitCircle(const std::vector<engine::Vec2>& points);

// The largest distance (metres) of `points` from `centre`; 0 without points.
float MaxDistance(const std::vector<engine::Vec2>& points, const engine::Vec2& centre);

// Seconds until the speed curve `kmh` (one sample per `stepSeconds`, the first one after
// the first step) first reaches `target` km/h; -1 when it never does.
float TimeToSpeed(const std::vector<float>& kmh, float stepSeconds, float target);

// Degrees (0..180) between the car's axis `axis` and its travel `velocity` in the ground
// plane; 0 when either is too short to have a direction.
float AngleOffAxis(const engine::Vec2& axis, const engine::Vec2& velocity);

}  // namespace game::handling
