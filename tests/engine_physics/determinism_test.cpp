// The same scripted drive in two fresh worlds gives the same trajectory, bit for bit.
#include <cmath>
#include <cstring>
#include <memory>

#include "physics_fixture.h"

using namespace physics_test;

namespace {

// Fingerprint of one run. It holds plain values only, so it stays usable after the world that
// produced it is gone.
struct Trajectory {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over every step's pose
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    int contacts = 0;

    void add(const void* data, size_t size) {
        auto* bytes = static_cast<const unsigned char*>(data);
        // Unsigned overflow wraps, and each byte is mixed into the result so far, so the order of
        // the add calls matters as well as the values.
        for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    void add(const Node& n) {
        const Vec3 p = n.position();
        const Quat q = n.rotation();
        add(&p, sizeof p);
        add(&q, sizeof q);
    }
};

// A course with walls, a loose crate and a trigger; 20 seconds of scripted stick input.
class ScriptedDrive : public PhysicsTest {
  public:
    // Test declares TestBody pure virtual; the empty override lets the test create this fixture
    // directly.
    void TestBody() override {}

    Trajectory run_drive() {
        ground();
        box("WallLeft", {-8, 1, 20}, {1, 2, 40});
        box("WallRight", {8, 1, 20}, {1, 2, 40});
        box("Block", {2, 1, 25}, {3, 2, 2});
        Node& crate = box("Crate", {-1, 0.5f, 12}, {1, 1, 1}, true, 40);
        box("Zone", {0, 1, 30}, {6, 2, 6}).get_component<BoxCollider>()->set_trigger(true);
        TestCar car = spawn_car();
        auto& rec = car.node->add_component<Recorder>();
        Driver driver;
        driver.cutoff_kmh = 25;
        Trajectory t;
        const int steps = static_cast<int>(20 / Time::fixed_delta_time);
        for (int i = 0; i < steps; ++i) {
            const float s = i * Time::fixed_delta_time;
            // Steering swings to 0.6 of full lock for the first 10 s, then to full lock.
            const float h = std::sin(s * 0.9f) * (s > 10 ? 1.f : 0.6f);
            // A 7 s cycle: 5 s forward, 1 s released, which brakes, 1 s reverse. At s = 12.5 the
            // remainder is 5.5, so the stick is released.
            const float v = std::fmod(s, 7.f) < 5 ? 1.f : (std::fmod(s, 7.f) < 6 ? 0.f : -1.f);
            // Wheel inputs are set before the frame so that its physics step uses them.
            driver.drive(car, h, v);
            world.frame(Time::fixed_delta_time);
            t.add(*car.node);
            t.add(crate);
            for (WheelCollider* w : car.wheels) {
                const float rpm = w->rpm();
                t.add(&rpm, sizeof rpm);
            }
        }
        t.position = car.node->position();
        t.rotation = car.node->rotation();
        // Collision enters plus one count for each trigger stay the car receives.
        t.contacts = static_cast<int>(rec.hits.size()) + rec.stays;
        return t;
    }
};

}  // namespace

TEST(DeterminismTest, ScriptedDriveTwiceGivesTheSameTrajectoryBitForBit) {
    Trajectory runs[2];
    for (Trajectory& t : runs) {
        // Each pass builds its own world and destroys it before the next begins, so the runs share
        // no bodies.
        auto drive = std::make_unique<ScriptedDrive>();
        t = drive->run_drive();
    }
    EXPECT_EQ(runs[0].hash, runs[1].hash);
    // Bytes are compared because == would accept 0 and -0 as equal.
    EXPECT_EQ(std::memcmp(&runs[0].position, &runs[1].position, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&runs[0].rotation, &runs[1].rotation, sizeof(Quat)), 0);
    EXPECT_EQ(runs[0].contacts, runs[1].contacts);
    // The drive went somewhere and touched things, so the hash covers real motion.
    EXPECT_GT(glm::length(runs[0].position), 5.f);
    EXPECT_GT(runs[0].contacts, 0);
}
