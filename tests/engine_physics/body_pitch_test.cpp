// BodyPitch on the test car: the visual shell dips under braking and squats under pick-up
// within its limits, is level at steady speed and at rest, and never touches the physics.
#include "engine/physics/body_pitch.h"

#include <cmath>

#include "physics_fixture.h"

using namespace physics_test;

namespace {

constexpr float kStopFromKmh = 20;

class BodyPitchTest : public PhysicsTest {
  protected:
    // The test car with a visual shell below "Graphics", pitched about the axle height.
    TestCar pitched_car() {
        TestCar car = spawn_car();
        Node& graphics = world.create_node("Graphics", car.node);
        Node& shell = world.create_node("Shell", &graphics);
        shell.set_local_position({0, 0.7f, 0});
        pitch = &car.node->add_component<BodyPitch>();
        pitch->nodes = {"Graphics/Shell"};
        pitch->pivot = {0, 0.35f, 0};
        this->shell = &shell;
        return car;
    }
    // Full stick until kStopFromKmh, then the stick released until the car stands; the
    // most nose-down pitch on the way (and 1 s after, while the body settles).
    float brake_from_20(TestCar& car) {
        Driver driver;
        for (int i = 0; i < 500 && car.speed_kmh() < kStopFromKmh; ++i)
            drive(car, driver, 0, 1, 0.02f);
        float most = 0;
        drive(car, driver, 0, 0, 3, [&] { most = std::max(most, pitch->pitch()); });
        return most;
    }
    // Height of the shell's front end (2 m ahead of its origin) in the car's frame.
    float nose_height() const { return car_frame(shell->transform_point({0, 0, 2})).y; }
    Vec3 car_frame(const Vec3& world_point) const {
        return shell->parent()->parent()->inverse_transform_point(world_point);
    }

    BodyPitch* pitch = nullptr;
    Node* shell = nullptr;
};

}  // namespace

TEST(BodyPitchTarget, FollowsTheAccelerationUpToEachLimit) {
    BodyPitch p;  // 0.3°/(m/s²) up to 2.5° nose down, 0.2°/(m/s²) up to 1.5° nose up
    struct Case {
        float accel, expected;
    } cases[] = {
        {0, 0},        {-5, 1.5f},     {-8.3f, 2.49f},  // just inside the dive limit
        {-8.4f, 2.5f},                                  // just outside: held at the limit
        {-100, 2.5f},                                   // a crash or a teleport: still the limit
        {4, -0.8f},    {7.4f, -1.48f},                  // just inside the squat limit
        {7.6f, -1.5f},                                  // just outside
        {NAN, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(p.target_for(c.accel), c.expected, 1e-3f) << c.accel;
}

TEST_F(BodyPitchTest, BrakingFrom20DipsTheNoseWithinTheLimitThenLevels) {
    ground();
    TestCar car = pitched_car();
    run(1);
    const float rest_nose = nose_height();
    const float most = brake_from_20(car);
    EXPECT_GT(most, 1.5f);
    EXPECT_LE(most, pitch->max_dive);
    // Standing with the brake on: level again, in the pose it started from.
    EXPECT_NEAR(pitch->pitch(), 0, 0.05f);
    EXPECT_NEAR(nose_height(), rest_nose, 0.005f);
}

TEST_F(BodyPitchTest, DippingLowersTheFrontAboutThePivot) {
    ground();
    TestCar car = pitched_car();
    run(1);
    const float rest_nose = nose_height();
    const Vec3 rest_pivot = car_frame(shell->transform_point({0, 0.35f - 0.7f, 0}));
    Driver driver;
    for (int i = 0; i < 500 && car.speed_kmh() < kStopFromKmh; ++i) drive(car, driver, 0, 1, 0.02f);
    drive(car, driver, 0, 0, 0.3f);
    ASSERT_GT(pitch->pitch(), 1.f);
    EXPECT_LT(nose_height(), rest_nose - 0.03f);
    // The point on the pivot stays where it was.
    const Vec3 pivot = car_frame(shell->transform_point({0, 0.35f - 0.7f, 0}));
    EXPECT_NEAR(glm::length(pivot - rest_pivot), 0, 1e-4f);
}

TEST_F(BodyPitchTest, PickUpSquatsWithinTheLimitAndSteadySpeedIsLevel) {
    ground();
    TestCar car = pitched_car();
    Driver driver;
    driver.cutoff_kmh = 15;
    run(1);
    float most_up = 0;
    drive(car, driver, 0, 1, 0.6f, [&] { most_up = std::min(most_up, pitch->pitch()); });
    EXPECT_LT(most_up, -0.3f);
    EXPECT_GE(most_up, -pitch->max_squat);
    drive(car, driver, 0, 1, 6);  // held at the cut-off speed
    ASSERT_GT(car.speed_kmh(), 12.f);
    EXPECT_NEAR(pitch->pitch(), 0, 0.1f);
}

// One drive of the test car in a world of its own, with or without the pitch; what the
// physics did (car, wheels, body collider) and the most pitch on the way.
struct Drive : BodyPitchTest {
    struct Result {
        Vec3 position, velocity, collider;
        std::vector<Vec3> wheels;
        float most_pitch = 0;
    };
    void TestBody() override {}
    Result go(bool pitched) {
        ground();
        TestCar car = pitched ? pitched_car() : spawn_car();
        Driver driver;
        run(1);
        Result r;
        drive(car, driver, 0.3f, 1, 2, [&] {
            if (pitch) r.most_pitch = std::max(r.most_pitch, pitch->pitch());
        });
        drive(car, driver, 0, 0, 2, [&] {
            if (pitch) r.most_pitch = std::max(r.most_pitch, pitch->pitch());
        });
        r.position = car.node->position();
        r.velocity = car.body->velocity();
        r.collider = car.node->find("Body")->position();
        for (WheelCollider* w : car.wheels) r.wheels.push_back(w->world_position());
        return r;
    }
};

TEST(BodyPitchPhysics, TheCarDrivesTheSameWithAndWithoutIt) {
    const Drive::Result plain = Drive().go(false);
    const Drive::Result pitched = Drive().go(true);
    ASSERT_GT(pitched.most_pitch, 1.f);
    EXPECT_EQ(pitched.position, plain.position);
    EXPECT_EQ(pitched.velocity, plain.velocity);
    EXPECT_EQ(pitched.collider, plain.collider);
    EXPECT_EQ(pitched.wheels, plain.wheels);
}

TEST_F(BodyPitchTest, DisablingPutsTheShellBackAndAMissingNodeIsSkipped) {
    ground();
    TestCar car = pitched_car();
    pitch->nodes.push_back("Graphics/NoSuchNode");
    const Vec3 rest = shell->local_position();
    const Quat rest_rotation = shell->local_rotation();
    run(1);
    Driver driver;
    for (int i = 0; i < 500 && car.speed_kmh() < kStopFromKmh; ++i) drive(car, driver, 0, 1, 0.02f);
    drive(car, driver, 0, 0, 0.3f);
    ASSERT_GT(pitch->pitch(), 1.f);
    pitch->set_enabled(false);
    EXPECT_EQ(shell->local_position(), rest);
    EXPECT_EQ(shell->local_rotation(), rest_rotation);
    EXPECT_EQ(pitch->pitch(), 0);
}
