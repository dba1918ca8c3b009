#pragma once
// Shared pieces of the physics tests: a world with a physics world, the test car from its
// template, a driver that turns a stick into wheel inputs the way a car game does, and a
// component that records notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace physics_test {

using namespace engine;

struct TestCar {
    Node* node = nullptr;
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right

    float speed_kmh() const { return glm::length(body->velocity()) * 3.6f; }
    // m/s along the car's forward axis; negative while rolling backward.
    float forward_speed() const { return glm::dot(body->velocity(), node->forward()); }
};

// Stick to wheels: motor off above the cut-off speed, brake when the stick is released or
// pushed against the rolling direction, the front two wheels steer.
struct Driver {
    float motor_torque = 900;   // N·m per wheel at full stick
    float brake_torque = 1800;  // N·m per wheel
    float max_steer = 34;       // degrees
    float cutoff_kmh = 40;

    void drive(TestCar& car, float h, float v) const {
        const float rpm_sum = car.wheels[0]->rpm() + car.wheels[1]->rpm();
        float motor = 0;
        if (car.speed_kmh() <= cutoff_kmh) {
            const float m = std::sqrt(h * h + v * v) * motor_torque;
            motor = v > 0 ? m : -m;
        }
        const bool brake = v == 0 || (v > 0 && rpm_sum < 0) || (v < 0 && rpm_sum > 0);
        for (size_t i = 0; i < car.wheels.size(); ++i) {
            WheelCollider& w = *car.wheels[i];
            w.motor_torque = motor;
            w.brake_torque = brake ? brake_torque : 0;
            if (i < 2) w.steer_angle = h * max_steer;
        }
    }
};

struct Recorder : Component {
    struct Hit {
        Node* other_node = nullptr;
        Node* other_body_node = nullptr;  // null for a static collider
        Vec3 relative_velocity{0, 0, 0};
        std::vector<ContactPoint> contacts;
    };
    std::vector<Hit> hits;
    int stays = 0;
    int exits = 0;
    std::vector<std::string>* log = nullptr;  // shared order of every notification
    std::function<void(const Collision&)> on_enter;

    void on_collision_enter(const Collision& c) override {
        hits.push_back({&c.collider->node(), c.rigidbody ? &c.rigidbody->node() : nullptr,
                        c.relative_velocity, c.contacts});
        if (log) log->push_back("enter " + node().name() + "<-" + c.collider->node().name());
        if (on_enter) on_enter(c);
    }
    void on_trigger_stay(Collider& other) override {
        ++stays;
        if (log) log->push_back("stay " + node().name() + "<-" + other.node().name());
    }
    void on_trigger_exit(Collider& other) override {
        ++exits;
        if (log) log->push_back("exit " + node().name() + "<-" + other.node().name());
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() {
        world.set_assets(&assets);
        register_physics_components(world.registry());
    }

    // One fixed step per frame, `before` runs ahead of each.
    void run(float seconds, const std::function<void()>& before = {}) {
        const int steps = static_cast<int>(std::lround(seconds / Time::fixed_delta_time));
        for (int i = 0; i < steps; ++i) {
            if (before) before();
            world.frame(Time::fixed_delta_time);
        }
    }

    // A static box whose top face is at y = 0 (before `pitch_degrees` tilts it about X).
    Node& ground(float pitch_degrees = 0, float size = 400) {
        Node& n = world.create_node("Ground");
        n.set_local_euler_angles({pitch_degrees, 0, 0});
        n.add_component<BoxCollider>().set_size({size, 1, size});
        n.get_component<BoxCollider>()->set_center({0, -0.5f, 0});
        return n;
    }

    Node& box(const std::string& name, const Vec3& position, const Vec3& size, bool dynamic = false,
              float mass = 1) {
        Node& n = world.create_node(name);
        n.set_local_position(position);
        if (dynamic) n.add_component<Rigidbody>().set_mass(mass);
        n.add_component<BoxCollider>().set_size(size);
        return n;
    }

    TestCar spawn_car(const Vec3& position = {0, 0, 0}, float yaw = 0) {
        std::string error;
        Node* node = instantiate_template_asset(world, "Assets/TestCar.json", nullptr, &error);
        EXPECT_NE(node, nullptr) << error;
        TestCar car;
        if (!node) return car;
        car.node = node;
        node->set_local_position(position);
        node->set_local_euler_angles({0, yaw, 0});
        car.body = node->get_component<Rigidbody>();
        car.wheels = node->get_components_in_children<WheelCollider>();
        return car;
    }

    // The car drives with the stick (h, v) for `seconds`.
    void drive(TestCar& car, const Driver& driver, float h, float v, float seconds,
               const std::function<void()>& each_step = {}) {
        run(seconds, [&] {
            driver.drive(car, h, v);
            if (each_step) each_step();
        });
    }

    World world;
    FileAssetSource assets{PP_SOURCE_DIR "/tests/engine_physics/data"};
    PhysicsWorld physics{world};
};

}  // namespace physics_test
