// The follow camera: the chase settles behind the target at the set distance and height, a
// turn swings the yaw smoothly the short way round, the shadow camera stays above the
// target, nothing moves without a target, and the drag pad's limits.
#include "game/level/camera_follower.h"
#include "app/components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

using engine::Vec3;
using game::CameraFollower;

namespace {

constexpr double kFollowerFrame = 1.0 / 60;

// Yaw difference in degrees, -180..180.
float YawGap(float a, float b) {
    return engine::delta_angle(a, b);
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraFollowerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::register_all_components(world.registry());
        shadow = &world.create_node("ShadowCamera");
        shadow->set_position({5, 7, 9});
        std::string error;
        camera = engine::instantiate_template(world, R"({"name": "MainCamera",
            "components": [{"type": "CameraFollower", "shadowCam": "ShadowCamera",
                            "lookAtHeight": 1.5}]})",
                                              "MainCamera.json", nullptr, &error);
        ASSERT_NE(camera, nullptr) << error;
        follower = camera->get_component<CameraFollower>();
        ASSERT_NE(follower, nullptr);
        car = &world.create_node("Car");
    }
    void TearDown() override { world.destroy_all(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFollowerFrame);
    }

    engine::World world;
    engine::Node* shadow = nullptr;
    engine::Node* camera = nullptr;
    engine::Node* car = nullptr;
    CameraFollower* follower = nullptr;
};

TEST_F(CameraFollowerTest, IsTheProcessWideInstanceWhileItsObjectLives) {
    EXPECT_EQ(CameraFollower::Instance(), follower);
    camera->destroy();
    EXPECT_EQ(CameraFollower::Instance(), nullptr);
}

TEST_F(CameraFollowerTest, SettlesBehindTheTargetAtTheSetDistanceAndHeightLookingAtIt) {
    struct Case {
        float carYaw, offsetAngle;
        Vec3 offsetFromCar;  // where the camera ends relative to the car
    } cases[] = {
        {0, 0, {0, 12.65f, -17.25f}},   // behind along the heading
        {90, 0, {-17.25f, 12.65f, 0}},  // the car faces +X
        {0, 180, {0, 12.65f, 17.25f}},  // ahead of the car
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.carYaw << " offset " << c.offsetAngle);
        car->set_position({3, 1, -4});
        car->set_euler_angles({0, c.carYaw, 0});
        follower->SetTarget(car, 17.25f, 12.65f, c.offsetAngle);
        Frames(600);
        ExpectNear(camera->position(), car->position() + c.offsetFromCar, 0.01f);
        const Vec3 lookAt = car->position() + Vec3(0, 1.5f, 0);
        ExpectNear(camera->forward(), glm::normalize(lookAt - camera->position()), 1e-3f);
        EXPECT_NEAR(follower->usedDistance, 17.25f, 1e-3f);
    }
}

TEST_F(CameraFollowerTest, EachFrameCoversTheRateTimesFrameTimeOfEveryGap) {
    camera->set_position({0, 2, -10});
    car->set_position({0, 0, 0});
    follower->SetTarget(car, 12, 5, 0);
    Frames(1);
    const float step = 5.0f / 60;
    // The distance eases outward from 0 at the very first follow.
    EXPECT_NEAR(follower->usedDistance, 12 * step, 1e-4f);
    EXPECT_NEAR(camera->position().y, 2 + (5 - 2) * step, 1e-4f);
    const float distanceBefore = follower->usedDistance;
    Frames(1);
    EXPECT_NEAR(follower->usedDistance, distanceBefore + (12 - distanceBefore) * step, 1e-4f);
}

TEST_F(CameraFollowerTest, ATurnSwingsTheYawSmoothlyTheShortWayRound) {
    follower->SetTarget(car, 17.25f, 12.65f, 0);
    Frames(600);
    ASSERT_NEAR(YawGap(camera->euler_angles().y, 0), 0, 0.01f);

    // Wanted yaw 350 from 0: through -10 degrees, never through +350.
    car->set_euler_angles({0, 350, 0});
    Frames(1);
    EXPECT_NEAR(YawGap(0, camera->euler_angles().y), -10 * 5.0f / 60, 1e-3f);

    float previousGap = YawGap(camera->euler_angles().y, 350);
    float largestStep = 0;
    for (int i = 0; i < 240; ++i) {
        const float before = camera->euler_angles().y;
        Frames(1);
        const float gap = YawGap(camera->euler_angles().y, 350);
        largestStep = std::max(largestStep, std::abs(YawGap(before, camera->euler_angles().y)));
        EXPECT_LE(std::abs(gap), std::abs(previousGap) + 1e-4f) << "frame " << i;
        previousGap = gap;
    }
    EXPECT_LT(largestStep, 1.0f) << "no jump";
    EXPECT_NEAR(previousGap, 0, 0.01f);
}

TEST_F(CameraFollowerTest, TheShadowCameraHoldsItsHeightAboveTheTarget) {
    follower->SetTarget(car, 17.25f, 12.65f, 0);
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(4, 3, -2), Vec3(-8, 0.5f, 12)}) {
        car->set_position(p);
        Frames(1);
        ExpectNear(shadow->position(), {p.x, 30, p.z}, 1e-4f);
    }
}

TEST_F(CameraFollowerTest, WithoutATargetNothingMoves) {
    camera->set_position({1, 2, 3});
    camera->set_euler_angles({90, 45, 0});
    car->set_position({10, 0, 10});
    Frames(30);
    ExpectNear(camera->position(), {1, 2, 3}, 1e-5f);
    ExpectNear(shadow->position(), {5, 7, 9}, 1e-5f);

    // A target that goes away leaves the camera where it was.
    follower->SetTarget(car, 17.25f, 12.65f, 0);
    Frames(10);
    const Vec3 held = camera->position();
    car->destroy();
    Frames(10);
    ExpectNear(camera->position(), held, 1e-5f);
    EXPECT_EQ(follower->Target(), nullptr);
}

TEST_F(CameraFollowerTest, TheDragPadLimitsClampButSetTargetStoresItsValuesAsGiven) {
    struct Case {
        float written, distanceStored, heightStored;
    } cases[] = {{25, 18, 25}, {5, 5, 8}, {0.2f, 1, 8}, {40, 18, 30}, {12, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        follower->SetCamDistance(c.written);
        follower->SetCamHeight(c.written);
        EXPECT_FLOAT_EQ(follower->CamDistance(), c.distanceStored);
        EXPECT_FLOAT_EQ(follower->CamHeight(), c.heightStored);
    }
    follower->SetTarget(nullptr, 25, 5, 150);
    EXPECT_FLOAT_EQ(follower->CamDistance(), 25);
    EXPECT_FLOAT_EQ(follower->CamHeight(), 5);
    EXPECT_FLOAT_EQ(follower->offsetAngle, 150);
}

}  // namespace

namespace {

// A hit's shake swings the settled camera across its view, never further than its
// strength and fading out, and leaves it exactly where the chase puts it once over; a
// weaker shake does not cut short a stronger one.
TEST_F(CameraFollowerTest, AShakeSwingsTheViewAndFadesBackToTheChase) {
    follower->SetTarget(car, 10, 8, 0);
    Frames(600);  // settled
    const Vec3 settled = camera->position();
    const Vec3 forward = camera->forward();
    follower->Shake(0.3f, 0.35f);
    float largest = 0;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        const Vec3 moved = camera->position() - settled;
        largest = std::max(largest, glm::length(moved));
        EXPECT_LE(glm::length(moved), 0.3f + 1e-4f);
        EXPECT_NEAR(glm::dot(moved, forward), 0, 1e-3f) << "across the view, not along it";
        EXPECT_NEAR(glm::dot(camera->forward(), forward), 1, 1e-5f) << "the aim is kept";
        if (i == 4) follower->Shake(0.05f, 1.f);  // weaker than what is left
    }
    EXPECT_GT(largest, 0.1f);
    Frames(12);  // past 0.35 s
    ExpectNear(camera->position(), settled, 1e-4f);
    EXPECT_EQ(follower->ShakeOffset(), Vec3(0));
}

}  // namespace
