// Trigger notifications: a stay on every fixed step while inside, one exit, and nothing
// while the trigger is disabled; both on the trigger's node and on the car's.
#include "physics_fixture.h"

using namespace physics_test;

namespace {

class TriggerTest : public PhysicsTest {
  protected:
    TriggerTest() {
        ground();
        zone = &box("Zone", {0, 1.5f, 12}, {6, 3, 6});
        trigger = zone->get_component<BoxCollider>();
        trigger->set_trigger(true);
        zone_rec = &zone->add_component<Recorder>();
        car = spawn_car();
        car_rec = &car.node->add_component<Recorder>();
        driver.cutoff_kmh = 15;
    }

    // Drives with stick v until the car's centre passes z (forward or backward).
    void drive_past(float z, float v) {
        for (int i = 0; i < 1000; ++i) {
            const float at = car.node->position().z;
            if (v > 0 ? at > z : at < z) return;
            drive(car, driver, 0, v, Time::fixed_delta_time);
        }
        FAIL() << "the car did not reach z = " << z;
    }

    Node* zone = nullptr;
    BoxCollider* trigger = nullptr;
    Recorder* zone_rec = nullptr;
    Recorder* car_rec = nullptr;
    TestCar car;
    Driver driver;
};

}  // namespace

TEST_F(TriggerTest, StaysEveryStepInsideThenOneExit) {
    drive_past(12, 1);
    drive(car, driver, 0, 0, 1.5f);  // brake to a stop inside
    ASSERT_GT(zone_rec->stays, 0);
    EXPECT_EQ(zone_rec->exits, 0);
    EXPECT_TRUE(zone_rec->hits.empty());  // a trigger does not collide

    const int zone_before = zone_rec->stays, car_before = car_rec->stays;
    const uint64_t steps_before = physics.step_count();
    run(1);
    const int steps = static_cast<int>(physics.step_count() - steps_before);
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(zone_rec->stays - zone_before, steps);
    EXPECT_EQ(car_rec->stays - car_before, steps);
    EXPECT_NEAR(car.node->position().z, 12, 2.5f);  // parked inside, not pushed away

    drive_past(22, 1);
    run(0.5f);
    EXPECT_EQ(zone_rec->exits, 1);
    EXPECT_EQ(car_rec->exits, 1);
    const int zone_total = zone_rec->stays;
    run(1);
    EXPECT_EQ(zone_rec->stays, zone_total);  // nothing once outside
}

TEST_F(TriggerTest, DisabledTriggerReportsNothing) {
    trigger->set_enabled(false);
    drive_past(12, 1);
    drive(car, driver, 0, 0, 1.5f);
    drive_past(22, 1);
    EXPECT_EQ(zone_rec->stays + zone_rec->exits, 0);
    EXPECT_EQ(car_rec->stays + car_rec->exits, 0);

    // Enabled again, it reports the next pass.
    trigger->set_enabled(true);
    drive_past(12, -1);
    EXPECT_GT(zone_rec->stays, 0);
    EXPECT_GT(car_rec->stays, 0);
}

TEST_F(TriggerTest, TriggerUnderTheWheelsDoesNotLiftTheCar) {
    // A flat trigger lying on the ground, as a parking lot's box does.
    Node& lot = box("Lot", {0, 0.05f, 0}, {6, 0.1f, 8});
    lot.get_component<BoxCollider>()->set_trigger(true);
    run(1);
    for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->suspension_length(), 0.125f, 0.01f);
    EXPECT_NEAR(car.node->position().y, 0.f, 0.01f);
}
