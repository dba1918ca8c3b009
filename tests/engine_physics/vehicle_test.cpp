// The test car on its wheels: motor cut-off, brakes on a slope, reverse, steering circles,
// braking while driving, mass, and where the visual wheels go.
#include <cmath>

#include "physics_fixture.h"

using namespace physics_test;

namespace {

class VehicleTest : public PhysicsTest {};

// A 5 % slope: the ground rises 5 cm per metre along +Z.
constexpr float kSlopeDegrees = -2.8624f;

}  // namespace

TEST_F(VehicleTest, CarRestsOnItsWheelsAtTheTargetPosition) {
    ground();
    TestCar car = spawn_car();
    ASSERT_EQ(car.wheels.size(), 4u);
    run(2);
    for (WheelCollider* w : car.wheels) {
        EXPECT_TRUE(w->is_grounded()) << w->node().name();
        // Weight share compensated: the wheel sits at half its 0.25 m travel.
        EXPECT_NEAR(w->suspension_length(), 0.125f, 0.01f) << w->node().name();
        EXPECT_NEAR(w->world_position().y, 0.35f, 0.01f) << w->node().name();
    }
    EXPECT_NEAR(car.node->position().y, 0.f, 0.01f);
    EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
}

struct CutoffCase {
    float cutoff_kmh;
};

class MotorCutoffTest : public VehicleTest, public ::testing::WithParamInterface<CutoffCase> {};

TEST_P(MotorCutoffTest, SpeedRisesThenSettlesAtTheCutoff) {
    ground();
    TestCar car = spawn_car();
    Driver driver;
    driver.cutoff_kmh = GetParam().cutoff_kmh;
    drive(car, driver, 0, 1, 0.2f);
    const float early = car.speed_kmh();
    EXPECT_GT(early, 1.f);
    EXPECT_LT(early, driver.cutoff_kmh);
    drive(car, driver, 0, 1, 5);
    float low = 1e9f, high = 0;
    drive(car, driver, 0, 1, 2, [&] {
        low = std::min(low, car.speed_kmh());
        high = std::max(high, car.speed_kmh());
    });
    EXPECT_NEAR(low, driver.cutoff_kmh, 1.5f);
    EXPECT_NEAR(high, driver.cutoff_kmh, 1.5f);
    EXPECT_GT(car.forward_speed(), 0.f);
    EXPECT_GT(car.node->position().z, 10.f);
    EXPECT_NEAR(car.node->position().x, 0.f, 0.2f);  // straight ahead
    // A wheel rolling at v turns at v / (2π r) revolutions per second.
    const float rpm = car.forward_speed() / (2 * 3.14159265f * 0.35f) * 60.f;
    for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), rpm, 0.02f * rpm);
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, MotorCutoffTest,
                         ::testing::Values(CutoffCase{15}, CutoffCase{40}));

struct SlopeCase {
    const char* name;
    float yaw;  // 0 drives uphill, 180 downhill
    float drag = 0;
};

class SlopeParkingTest : public VehicleTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeParkingTest, ReleasedStickBrakesToAStopAndStaysParked) {
    ground(kSlopeDegrees);
    TestCar car = spawn_car({0, 0.1f, 0}, GetParam().yaw);
    car.body->set_drag(GetParam().drag);
    Driver driver;
    driver.cutoff_kmh = 20;
    drive(car, driver, 0, 1, 3);
    EXPECT_GT(car.speed_kmh(), 15.f);
    drive(car, driver, 0, 0, 3);
    EXPECT_LT(car.speed_kmh(), 0.1f);
    const Vec3 parked = car.node->position();
    drive(car, driver, 0, 0, 10);
    EXPECT_LT(glm::length(car.node->position() - parked), 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Directions, SlopeParkingTest,
                         ::testing::Values(SlopeCase{"Uphill", 0}, SlopeCase{"Downhill", 180},
                                           SlopeCase{"UphillWithDrag", 0, 1},
                                           SlopeCase{"DownhillWithDrag", 180, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, FullReverseDrivesBackward) {
    ground();
    TestCar car = spawn_car();
    Driver driver;
    driver.cutoff_kmh = 20;
    drive(car, driver, 0, -1, 3);
    EXPECT_LT(car.node->position().z, -5.f);
    EXPECT_LT(car.forward_speed(), -4.f);
    for (WheelCollider* w : car.wheels) EXPECT_LT(w->rpm(), 0.f);
    EXPECT_NEAR(car.node->position().x, 0.f, 0.2f);
}

TEST_F(VehicleTest, TurningCircleShrinksWithSteerAngle) {
    ground();
    float last_radius = 1e9f;
    for (float angle : {10.f, 20.f, 30.f}) {
        for (Node* n : world.root_nodes())
            if (n->name() == "TestCar") n->destroy();
        TestCar car = spawn_car();
        Driver driver;
        driver.cutoff_kmh = 10;
        driver.max_steer = angle;
        drive(car, driver, 1, 1, 6);
        float speed = 0, yaw_rate = 0;
        const int samples = 100;
        drive(car, driver, 1, 1, samples * Time::fixed_delta_time, [&] {
            speed += glm::length(car.body->velocity()) / samples;
            yaw_rate += car.body->angular_velocity().y / samples;
        });
        EXPECT_GT(yaw_rate, 0.f) << angle;  // a right turn: clockwise seen from above
        const float radius = speed / yaw_rate;
        // The front axle's circle of a car with a 2.6 m wheelbase.
        const float geometric = 2.6f / std::sin(glm::radians(angle));
        EXPECT_NEAR(radius, geometric, 0.25f * geometric) << angle;
        EXPECT_LT(radius, last_radius) << angle;
        last_radius = radius;
    }
}

TEST_F(VehicleTest, ForwardStickWhileRollingBackBrakesThenDrives) {
    // The same backward roll met by the stick pushed forward, with the brake the driver
    // adds and without it: the brake must act although the motor drives at the same time.
    float stop_time[2] = {0, 0};
    for (int with_brake = 0; with_brake < 2; ++with_brake) {
        for (Node* n : world.root_nodes()) n->destroy();
        ground();
        TestCar car = spawn_car();
        Driver driver;
        driver.cutoff_kmh = 20;
        drive(car, driver, 0, -1, 3);
        ASSERT_LT(car.forward_speed(), -4.f);
        Driver forward = driver;
        forward.cutoff_kmh = 40;
        if (!with_brake) forward.brake_torque = 0;
        int steps = 0, braking_and_driving = 0;
        while (car.forward_speed() < 0 && steps < 500) {
            drive(car, forward, 0, 1, Time::fixed_delta_time);
            if (car.wheels[0]->brake_torque > 0 && car.wheels[0]->motor_torque > 0)
                ++braking_and_driving;
            ++steps;
        }
        stop_time[with_brake] = steps * Time::fixed_delta_time;
        if (with_brake) {
            EXPECT_GT(braking_and_driving, 0);
        }
        drive(car, forward, 0, 1, 2);
        EXPECT_GT(car.forward_speed(), 3.f);
        for (WheelCollider* w : car.wheels) EXPECT_GT(w->rpm(), 0.f);
    }
    EXPECT_LT(stop_time[1], 0.6f * stop_time[0]);
}

TEST_F(VehicleTest, HeavierCarTakesLongerToStop) {
    float distance[2] = {0, 0};
    const float masses[2] = {1000, 2500};
    for (int i = 0; i < 2; ++i) {
        for (Node* n : world.root_nodes()) n->destroy();
        ground();
        TestCar car = spawn_car();
        car.body->set_mass(masses[i]);
        Driver driver;
        driver.cutoff_kmh = 30;
        drive(car, driver, 0, 1, 6);
        ASSERT_NEAR(car.speed_kmh(), 30.f, 2.f) << masses[i];
        const float start = car.node->position().z;
        drive(car, driver, 0, 0, 5);
        EXPECT_LT(car.speed_kmh(), 0.1f) << masses[i];
        distance[i] = car.node->position().z - start;
    }
    EXPECT_GT(distance[1], 1.5f * distance[0]);
}

TEST_F(VehicleTest, WheelPoseFollowsSteerSpinAndSuspension) {
    ground();
    TestCar car = spawn_car();
    WheelCollider& front = *car.wheels[0];
    // Before any step: at the target position below its centre, unturned.
    EXPECT_NEAR(glm::distance(front.world_position(), Vec3(-0.8f, 0.35f, 1.3f)), 0.f, 1e-4f);
    Driver driver;
    driver.max_steer = 30;
    driver.cutoff_kmh = 10;
    drive(car, driver, 1, 1, 2);
    const Quat q = front.world_rotation();
    const Vec3 car_forward = car.node->forward();
    // Steered 30 degrees to the right of the car's heading; the spin turns about the axle,
    // so the axle shows the steering alone.
    const Vec3 axle = q * kRight;
    const float axle_turn =
        glm::degrees(std::atan2(-glm::dot(axle, car_forward), glm::dot(axle, car.node->right())));
    EXPECT_NEAR(axle_turn, 30.f, 1.f);
    // The spin follows the rolling: a wheel's forward turns about its axle.
    const float spin_before = glm::dot(car.wheels[2]->world_rotation() * kUp, car.node->forward());
    run(0.1f);
    const float spin_after = glm::dot(car.wheels[2]->world_rotation() * kUp, car.node->forward());
    EXPECT_GT(std::abs(spin_after - spin_before), 0.1f);
    // Lifted off the ground the wheel hangs at its full natural length.
    car.node->set_local_position({0, 5, 0});
    run(0.04f);
    EXPECT_FALSE(front.is_grounded());
    EXPECT_GT(front.suspension_length(), 0.2f);
}
