// The cost of one fixed step of the physics world: one driving car among 200 static
// colliders (a parking course), and 20 cars driving at once.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace {

using namespace engine;

// Holds plain pointers into the world's node tree, so a Car is valid only while its node exists.
struct Car {
    Node* node = nullptr;
    std::vector<WheelCollider*> wheels;
};

class Course {
  public:
    Course() {
        world.set_assets(&assets);
        // Registered before any template is instantiated, so that the car's physics components can
        // be found by name.
        register_physics_components(world.registry());
        Node& ground = world.create_node("Ground");
        auto& box = ground.add_component<BoxCollider>();
        box.set_size({600, 1, 600});
        // With a height of 1, this centre puts the top face at y = 0.
        box.set_center({0, -0.5f, 0});
    }

    void add_static_boxes(int count) {
        for (int i = 0; i < count; ++i) {
            Node& n = world.create_node("Obstacle");
            // Rows of 20, spaced 6 apart. Box 45 is column 5 of row 2, at x = -30, z = 20.
            n.set_local_position({-60.f + 6.f * static_cast<float>(i % 20), 0.5f,
                                  8.f + 6.f * static_cast<float>(i / 20)});
            n.set_local_euler_angles({0, 17.f * static_cast<float>(i), 0});
            n.add_component<BoxCollider>().set_size({1.2f, 1, 0.6f});
        }
    }

    void add_car(const Vec3& position) {
        Node* node = instantiate_template_asset(world, "Assets/TestCar.json", nullptr);
        // If the template gives no node, no car is added and step() has one fewer to drive.
        if (!node) return;
        node->set_local_position(position);
        cars.push_back({node, node->get_components_in_children<WheelCollider>()});
    }

    // Drive every car in a wide circle at a capped speed, then one frame of one fixed step.
    void step() {
        for (Car& car : cars) {
            const float speed = glm::length(car.node->get_component<Rigidbody>()->velocity());
            for (size_t i = 0; i < car.wheels.size(); ++i) {
                // Full torque below a speed of 6 and none from there on, so the car coasts until
                // it slows again.
                car.wheels[i]->motor_torque = speed < 6 ? 900.f : 0.f;
                // Steers the first two wheels in the order the child search returned them.
                if (i < 2) car.wheels[i]->steer_angle = 8;
            }
        }
        world.frame(Time::fixed_delta_time);
    }

    // The world comes first because the physics world is built on it and must be destroyed before
    // it.
    World world;
    FileAssetSource assets{PP_SOURCE_DIR "/tests/engine_physics/data"};
    PhysicsWorld physics{world};
    std::vector<Car> cars;
};

void BM_OneCarAmong200StaticColliders(benchmark::State& state) {
    Course course;
    course.add_static_boxes(200);
    course.add_car({0, 0, 0});
    for (int i = 0; i < 50; ++i) course.step();  // settled on its wheels
    for (auto _ : state) course.step();
}
BENCHMARK(BM_OneCarAmong200StaticColliders)->Unit(benchmark::kMicrosecond);

void BM_TwentyCars(benchmark::State& state) {
    Course course;
    // A grid of five columns and four rows, 40 apart. Car 7 is column 2 of row 1, at x = -20, z =
    // -20.
    for (int i = 0; i < 20; ++i)
        course.add_car({-100.f + 40.f * static_cast<float>(i % 5), 0,
                        -60.f + 40.f * static_cast<float>(i / 5)});
    // These steps are outside the timed loop, so the cars' start from rest is not measured.
    for (int i = 0; i < 50; ++i) course.step();
    for (auto _ : state) course.step();
}
BENCHMARK(BM_TwentyCars)->Unit(benchmark::kMicrosecond);

}  // namespace
