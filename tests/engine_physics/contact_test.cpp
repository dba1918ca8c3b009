// Collision-enter notifications: one per touch, on both sides, with the right nodes, contact
// points and relative speed; a stable order; destroying nodes from inside a notification.
#include "physics_fixture.h"

using namespace physics_test;

namespace {

class ContactTest : public PhysicsTest {
  protected:
    // A wall of 4 × 2 × 1 m whose near face is at z = 11.5.
    Node& wall() { return box("Wall", {0, 1, 12}, {4, 2, 1}); }

    // Drives until the car's recorder has `hits` entries (or `seconds` pass); returns the
    // car's speed (m/s) in the step before the last new hit.
    float drive_until_hit(TestCar& car, const Driver& driver, const Recorder& rec, size_t hits,
                          float seconds) {
        float speed_before = 0;
        const int steps = static_cast<int>(seconds / Time::fixed_delta_time);
        for (int i = 0; i < steps && rec.hits.size() < hits; ++i) {
            speed_before = glm::length(car.body->velocity());
            drive(car, driver, 0, 1, Time::fixed_delta_time);
        }
        return speed_before;
    }
};

}  // namespace

TEST_F(ContactTest, DrivingIntoAStaticBoxGivesOneEnterPerTouch) {
    ground();
    Node& w = wall();
    auto& wall_rec = w.add_component<Recorder>();
    TestCar car = spawn_car();
    auto& car_rec = car.node->add_component<Recorder>();
    Node* body_node = car.node->find("Body");
    Driver driver;
    driver.cutoff_kmh = 20;

    for (size_t touch = 1; touch <= 2; ++touch) {
        const float speed = drive_until_hit(car, driver, car_rec, touch, 6);
        ASSERT_EQ(car_rec.hits.size(), touch);
        ASSERT_EQ(wall_rec.hits.size(), touch);
        drive(car, driver, 0, 1, 0.5f);  // keep pushing: still the same touch
        EXPECT_EQ(car_rec.hits.size(), touch);
        EXPECT_EQ(wall_rec.hits.size(), touch);

        // The wall's side: the car's child collider, with the car's body.
        const Recorder::Hit& on_wall = wall_rec.hits.back();
        EXPECT_EQ(on_wall.other_node, body_node);
        EXPECT_EQ(on_wall.other_body_node, car.node);
        EXPECT_NEAR(glm::length(on_wall.relative_velocity), speed, 0.1f * speed);
        EXPECT_GT(on_wall.relative_velocity.z, 0.f);
        ASSERT_FALSE(on_wall.contacts.empty());
        for (const ContactPoint& p : on_wall.contacts) {
            EXPECT_NEAR(p.point.z, 11.5f, 0.05f);
            EXPECT_LE(std::abs(p.point.x), 0.95f);
            EXPECT_GE(p.point.y, 0.3f);
            EXPECT_LE(p.point.y, 1.2f);
            EXPECT_NEAR(p.normal.z, 1.f, 0.05f);  // from the car towards the wall
            EXPECT_EQ(&p.this_collider->node(), &w);
            EXPECT_EQ(&p.other_collider->node(), body_node);
        }
        // The car's side, delivered to the body's node: the static wall, no body.
        const Recorder::Hit& on_car = car_rec.hits.back();
        EXPECT_EQ(on_car.other_node, &w);
        EXPECT_EQ(on_car.other_body_node, nullptr);
        EXPECT_NEAR(glm::length(on_car.relative_velocity), speed, 0.1f * speed);
        ASSERT_FALSE(on_car.contacts.empty());
        EXPECT_NEAR(on_car.contacts[0].normal.z, -1.f, 0.05f);
        EXPECT_EQ(&on_car.contacts[0].this_collider->node(), body_node);

        drive(car, driver, 0, -1, 1.5f);  // back off for the next touch
        EXPECT_EQ(car_rec.hits.size(), touch);
    }
}

TEST_F(ContactTest, SlowNudgeIsReportedWithItsSmallSpeed) {
    ground();
    Node& w = wall();
    auto& wall_rec = w.add_component<Recorder>();
    TestCar car = spawn_car({0, 0, 8.4f});  // 1 m short of the wall
    auto& car_rec = car.node->add_component<Recorder>();
    Driver driver;
    driver.cutoff_kmh = 2;
    const float speed = drive_until_hit(car, driver, car_rec, 1, 6);
    ASSERT_EQ(wall_rec.hits.size(), 1u);
    const float reported = glm::length(wall_rec.hits[0].relative_velocity);
    EXPECT_LT(reported, 1.f);
    EXPECT_GT(reported, 0.2f);
    EXPECT_NEAR(reported, speed, 0.1f);
}

TEST_F(ContactTest, MovedKinematicBodyPushesADynamicOne) {
    ground();
    Node& pusher = box("Pusher", {-2, 0.5f, 0}, {1, 1, 1}, true);
    pusher.get_component<Rigidbody>()->set_kinematic(true);
    Node& crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, true, 5);
    auto& crate_rec = crate.add_component<Recorder>();
    run(0.5f);
    const float start = crate.position().x;
    run(1.5f, [&] {
        pusher.set_local_position(pusher.local_position() + Vec3(2 * Time::fixed_delta_time, 0, 0));
    });
    EXPECT_GT(crate.position().x - start, 1.f);
    const Recorder::Hit* push = nullptr;
    for (const Recorder::Hit& h : crate_rec.hits)
        if (!push && h.other_node == &pusher) push = &h;  // the first touch
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->other_body_node, &pusher);
    // The crate was still and the pusher moved at 2 m/s.
    EXPECT_NEAR(push->relative_velocity.x, 2.f, 0.2f);
}

TEST_F(ContactTest, DeliveredInEnableOrderOnBothSides) {
    std::vector<std::string> log;
    ground().add_component<Recorder>().log = &log;
    // Created left to right in the order A, B, C but placed right to left, and all touch
    // the ground in the same step.
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        Node& n = world.create_node(names[i]);
        n.set_local_position({4.f - 4.f * i, 0.6f, 0});
        n.add_component<Rigidbody>();
        n.add_component<SphereCollider>();
        n.add_component<Recorder>().log = &log;
    }
    run(0.5f);
    const std::vector<std::string> expected = {"enter Ground<-A", "enter A<-Ground",
                                               "enter Ground<-B", "enter B<-Ground",
                                               "enter Ground<-C", "enter C<-Ground"};
    EXPECT_EQ(log, expected);
}

TEST_F(ContactTest, DestroyingAndDeactivatingNodesInsideANotificationIsSafe) {
    std::vector<std::string> log;
    ground().add_component<Recorder>().log = &log;
    Node* nodes[3];
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        nodes[i] = &world.create_node(names[i]);
        nodes[i]->set_local_position({4.f * i, 0.6f, 0});
        nodes[i]->add_component<Rigidbody>();
        nodes[i]->add_component<SphereCollider>();
    }
    // A destroys B and deactivates itself; C's first component destroys C, so C's second
    // component hears nothing.
    auto& a = nodes[0]->add_component<Recorder>();
    a.log = &log;
    a.on_enter = [&](const Collision&) {
        if (!nodes[1]) return;  // only the first touch: B is freed with that frame
        nodes[1]->destroy();
        nodes[1] = nullptr;
        nodes[0]->set_active(false);
    };
    nodes[1]->add_component<Recorder>().log = &log;
    auto& c_first = nodes[2]->add_component<Recorder>();
    c_first.log = &log;
    c_first.on_enter = [&](const Collision&) { nodes[2]->destroy(); };
    bool c_second_heard = false;  // C is freed with the frame: keep the answer outside it
    nodes[2]->add_component<Recorder>().on_enter = [&](const Collision&) { c_second_heard = true; };
    run(1);
    const std::vector<std::string> expected = {"enter Ground<-A", "enter A<-Ground",
                                               "enter Ground<-C", "enter C<-Ground"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(c_second_heard);
    // A comes back and touches the ground again: a new touch.
    nodes[0]->set_active(true);
    run(0.5f);
    EXPECT_EQ(log.back(), "enter A<-Ground");
}

// Bodies touching beyond the contact pools get their contacts from Bullet's heap like the
// pooled ones: every box settles on the ground and reports its touch, with one pair fewer
// than the pool holds and one more.
TEST_F(ContactTest, TouchesBeyondTheContactPoolsAreReportedLikeThePooledOnes) {
    ground();
    for (int boxes : {PhysicsWorld::kContactPoolSize - 1, PhysicsWorld::kContactPoolSize + 1}) {
        std::vector<Recorder*> recorders;
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < boxes; ++i) {
            Node& b = box("Box" + std::to_string(i), {3.0f * (i % 8), 0.6f, 3.0f * (i / 8)},
                          {1, 1, 1}, /*dynamic=*/true);
            recorders.push_back(&b.add_component<Recorder>());
            bodies.push_back(b.get_component<Rigidbody>());
        }
        run(1.0f);
        for (int i = 0; i < boxes; ++i) {
            EXPECT_EQ(recorders[i]->hits.size(), 1u) << boxes << " boxes, box " << i;
            EXPECT_NEAR(bodies[i]->node().position().y, 0.5f, 0.02f) << "box " << i;
        }
        for (Rigidbody* b : bodies) b->node().destroy();
        run(Time::fixed_delta_time);
    }
}
