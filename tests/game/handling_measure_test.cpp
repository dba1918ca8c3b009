// The handling tool's measures on known cases: a circle fitted to points of a known circle,
// the time a recorded speed curve takes to reach a speed, the angle of travel off the axis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/level/handling_measure.h"

namespace {

namespace hm = game::handling;
using engine::Vec2;

std::vector<Vec2> Arc(Vec2 centre, float radius, float fromDeg, float toDeg, int n) {
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i) {
        const float a = glm::radians(fromDeg + (toDeg - fromDeg) * i / (n - 1));
        points.push_back(centre + radius * Vec2(std::cos(a), std::sin(a)));
    }
    return points;
}

TEST(HandlingMeasure, FitCircleFindsCentreAndRadiusOfArcs) {
    struct Case {
        Vec2 centre;
        float radius, fromDeg, toDeg;
    };
    // A whole circle, a short arc far from the origin (the drive's case), a tight circle.
    for (Case c : {Case{{0, 0}, 5, 0, 360}, Case{{-1500, 900}, 5.2f, 30, 120},
                   Case{{3, -4}, 0.8f, -90, 200}}) {
        SCOPED_TRACE(c.radius);
        const hm::Circle fit = hm::FitCircle(Arc(c.centre, c.radius, c.fromDeg, c.toDeg, 200));
        ASSERT_TRUE(fit.valid);
        EXPECT_NEAR(fit.radius, c.radius, 0.01f);
        EXPECT_NEAR(fit.centre.x, c.centre.x, 0.02f);
        EXPECT_NEAR(fit.centre.y, c.centre.y, 0.02f);
        EXPECT_NEAR(hm::MaxDistance(Arc(c.centre, c.radius + 1, 0, 360, 50), fit.centre),
                    c.radius + 1, 0.02f);
    }
}

TEST(HandlingMeasure, FitCircleRefusesTooFewOrCollinearPoints) {
    EXPECT_FALSE(hm::FitCircle({}).valid);
    EXPECT_FALSE(hm::FitCircle({{0, 0}, {1, 1}}).valid);
    EXPECT_FALSE(hm::FitCircle({{0, 0}, {1, 1}, {2, 2}, {3, 3}}).valid);
    EXPECT_EQ(hm::MaxDistance({}, {0, 0}), 0);
}

TEST(HandlingMeasure, TimeToSpeedCountsStepsUntilTheTargetIsFirstReached) {
    // Samples after steps 1, 2, 3...: 10 km/h is first reached after the 4th step.
    const std::vector<float> curve = {2, 5, 8, 10, 9, 12, 20};
    struct Case {
        float target, seconds;
    };
    for (Case c :
         {Case{1, 0.02f}, Case{10, 0.08f}, Case{11, 0.12f}, Case{20, 0.14f}, Case{21, -1}}) {
        SCOPED_TRACE(c.target);
        EXPECT_NEAR(hm::TimeToSpeed(curve, 0.02f, c.target), c.seconds, 1e-6f);
    }
    EXPECT_EQ(hm::TimeToSpeed({}, 0.02f, 1), -1);
}

TEST(HandlingMeasure, AngleOffAxisIsTheUnsignedAngleInDegrees) {
    struct Case {
        Vec2 axis, velocity;
        float degrees;
    };
    for (Case c :
         {Case{{0, 1}, {0, 3}, 0}, Case{{0, 1}, {1, 1}, 45}, Case{{0, 1}, {-1, 1}, 45},
          Case{{1, 0}, {0, -2}, 90}, Case{{1, 0}, {-1, 0}, 180}, Case{{1, 0}, {0, 0}, 0}}) {
        EXPECT_NEAR(hm::AngleOffAxis(c.axis, c.velocity), c.degrees, 0.01f);
    }
}

}  // namespace
