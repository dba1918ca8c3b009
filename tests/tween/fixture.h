#pragma once
// A world with a tween manager as its service, driven at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "tween/tween.h"

namespace tween_test {

constexpr double kFrame = 1.0 / 60;

inline void expect_near(const engine::Vec3& a, const engine::Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class TweenTest : public ::testing::Test {
  protected:
    TweenTest() { world.set_service<tween::TweenManager>(&tweens); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Whole frames for `s` seconds of real time.
    void run(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }

    engine::World world;
    tween::TweenManager tweens{world, 7};
};

}  // namespace tween_test
