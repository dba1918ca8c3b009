// Obstacles and props: moving and sinking obstacles on the physics clock, the wobble and its
// guards, the barrier arm while the car waits, reset on re-show, the shadow layer.
#include <gtest/gtest.h>

#include <string>

#include "app/components.h"
#include "engine/render/renderer.h"
#include "game/core/gf.h"
#include "game/level/level_components.h"
#include "game/level/obs_target.h"
#include "game/level/props.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "test_support.h"

using namespace game;

namespace {

constexpr double kPropsStep = 0.02;

// The world is declared first because physics and tweens are built on it; members go in reverse
// order, so both are gone before the world is.
struct PropWorld {
    engine::World world;
    engine::PhysicsWorld physics{world};
    tween::TweenManager tweens{world};

    // Component types have to be registered before Build is called, since the templates name them
    // by string.
    PropWorld() {
        world.set_service<tween::TweenManager>(&tweens);
        app::register_all_components(world.registry());
        // Without gravity the barrier test's bodies stay inside the trigger for the whole run
        // instead of falling out of it.
        physics.set_gravity({0, 0, 0});
    }
    // The nodes go while physics and tweens still exist, because this body runs before the members
    // are destroyed. The zero-length frame gives the world one more pass without moving time on.
    ~PropWorld() {
        world.destroy_all();
        world.frame(0);
    }
    engine::Node& Build(const std::string& json) {
        std::string error;
        engine::Node* n = engine::instantiate_template(world, json, "test.json", nullptr, &error);
        EXPECT_NE(n, nullptr) << error;
        return *n;
    }
    // Runs fixed steps for `seconds` of game time.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest step count. A difference such as 2.9 - 1.1 comes out a
        // hair under 1.8, and cutting it off could give 89 steps instead of 90.
        for (int i = 0, n = static_cast<int>(seconds / kPropsStep + 0.5); i < n; ++i)
            world.frame(kPropsStep);
    }
};

// The 20 units from A to B over moveSpeed 10 give 2 s, and that is the time for the whole round
// trip: 1 s each way, so 20 units per second. Hence x is 10 at 0.5 s, 20 at 1 s, 10 at 1.5 s and 0
// at 2 s.
TEST(ObstacleMove, ThereAndBackInDistanceOverSpeedFacingItsTravel) {
    PropWorld w;
    engine::Node& course = w.Build(R"({"name": "Course", "children": [
        {"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [20, 0, 0]},
        {"name": "Mover", "position": [5, 0, 5], "components": [{"type": "MoveObsTarget",
          "startPoint": "../A", "endPoint": "../B", "moveSpeed": 10}],
         "children": [{"name": "Body"}]}]})");
    engine::Node& mover = *course.find_child("Mover");
    // A step covers 20 * 0.02 = 0.4 units; the rest is margin for rounding.
    const float tolerance = 0.45f;  // one fixed step of travel at 20 units per second
    w.Run(0.5);
    EXPECT_NEAR(mover.position().x, 10, tolerance);
    // The mover is placed at z 5 in the template, so z 0 shows that it runs on the line from A to
    // B and does not keep its offset.
    EXPECT_NEAR(mover.position().z, 0, 1e-4f);
    // Heading is checked only in the middle of a leg; at the ends the turn could fall a step to
    // either side.
    EXPECT_GT(glm::dot(mover.forward(), engine::Vec3{1, 0, 0}), 0.99f);
    w.Run(0.5);
    EXPECT_NEAR(mover.position().x, 20, tolerance);
    w.Run(0.5);
    EXPECT_NEAR(mover.position().x, 10, tolerance);
    EXPECT_GT(glm::dot(mover.forward(), engine::Vec3{-1, 0, 0}), 0.99f);
    w.Run(0.5);
    EXPECT_NEAR(mover.position().x, 0, tolerance);
    w.Run(0.5);  // the next pass starts over
    EXPECT_NEAR(mover.position().x, 10, tolerance);
}

// The cycle is 1 s down, 2 s at the bottom, 1 s up and 1 s at the top. Samples lie 0.1 s inside
// the stays, so a step more or less does not matter, and 6.1 s is 1.1 s into the second cycle.
TEST(ObstacleUpDown, FiveSecondCycleWithDefaults) {
    PropWorld w;
    engine::Node& obs = w.Build(R"({"name": "Sinker", "components": [{"type": "UpDownObs"}],
        "children": [{"name": "UpDown", "position": [0, 0.3, 0]}]})");
    engine::Node& moved = *obs.find_child("UpDown");
    // The template puts the child at 0.3, so 0 before any frame can only come from the component's
    // activation.
    EXPECT_EQ(moved.local_position().y, 0.f);  // reset on activation
    struct Sample {
        double at;  // seconds since activation
        float y;
    };
    double t = 0;
    for (Sample s : {Sample{1.1, -0.95f}, Sample{2.9, -0.95f}, Sample{4.1, 0.f}, Sample{4.9, 0.f},
                     Sample{6.1, -0.95f}}) {
        // Sample times are absolute while Run takes a duration, so only the difference is run.
        w.Run(s.at - t);
        t = s.at;
        EXPECT_NEAR(moved.local_position().y, s.y, 1e-4f) << "at " << s.at;
    }
    // This is 3.5 s into the second cycle, half-way through the rise. Only the bounds are checked,
    // which leaves the easing curve free.
    w.Run(2.4);  // 8.5 s: rising again after the second stay at the bottom
    EXPECT_GT(moved.local_position().y, -0.95f);
    EXPECT_LT(moved.local_position().y, 0.f);

    obs.set_active(false);  // deactivation kills the cycle, activation starts it from the top
    EXPECT_FALSE(w.tweens.is_tweening(obs.get_component<UpDownObs>()));
    // The cycle was stopped in mid-rise, so a height of 0 here shows a fresh start rather than a
    // resumed one.
    obs.set_active(true);
    EXPECT_EQ(moved.local_position().y, 0.f);
    w.Run(1.1);
    EXPECT_NEAR(moved.local_position().y, -0.95f, 1e-4f);
}

TEST(ObstacleUpDown, WaitsItsDelayFirst) {
    PropWorld w;
    engine::Node& obs = w.Build(R"({"name": "Sinker", "components": [{"type": "UpDownObs",
        "delayTime": 2}], "children": [{"name": "UpDown"}]})");
    w.Run(1.9);
    EXPECT_EQ(obs.find_child("UpDown")->local_position().y, 0.f);
    // 3.1 s in all: 2 s of delay, 1 s of sinking and 0.1 s into the stay at the bottom.
    w.Run(1.2);
    EXPECT_NEAR(obs.find_child("UpDown")->local_position().y, -0.95f, 1e-4f);
}

// A contact as the car reports it: this_collider is the car's.
engine::ContactPoint Hit(engine::Collider* car) {
    engine::ContactPoint c;
    c.point = {0, 0.5f, -0.5f};
    c.normal = {0, 0, 1};
    c.this_collider = car;
    return c;
}

TEST(ObstacleHit, WobblesOnceAtATimeAndNeverWithItsOwnBody) {
    PropWorld w;
    engine::Node& obs = w.Build(R"({"name": "Box", "components": [{"type": "ObsTarget"}],
        "children": [{"name": "Graphics"}]})");
    engine::Node& body = w.Build(R"({"name": "Barrel", "components": [{"type": "ObsTarget"},
        {"type": "Rigidbody"}, {"type": "BoxCollider"}], "children": [{"name": "Graphics"}]})");
    auto& plain = *obs.get_component<ObsTarget>();
    auto& heavy = *body.get_component<ObsTarget>();
    // Neither template sets hitAnim; the component switches it off itself for the node that has a
    // Rigidbody.
    EXPECT_TRUE(plain.hitAnim);
    EXPECT_FALSE(heavy.hitAnim);
    EXPECT_EQ(obs.layer(), w.world.layers().find("CastShadow"));
    // The layer has to reach the children too, not just the node with the component.
    EXPECT_EQ(obs.find_child("Graphics")->layer(), w.world.layers().find("CastShadow"));

    heavy.CollisionEffect(Hit(nullptr));
    EXPECT_FALSE(w.tweens.is_tweening(&heavy));

    engine::Node& graphics = *obs.find_child("Graphics");
    plain.CollisionEffect(Hit(nullptr));
    ASSERT_TRUE(w.tweens.is_tweening(&plain));
    w.world.frame(0.1);
    const engine::Quat mid = graphics.rotation();
    // The dot product with the identity is the cosine of half the angle, so below 0.9999 means a
    // turn of more than about 1.6 degrees. The absolute value is needed because q and -q are the
    // same rotation.
    EXPECT_LT(std::abs(glm::dot(mid, engine::Quat{1, 0, 0, 0})), 0.9999f);  // turned
    plain.CollisionEffect(Hit(nullptr));  // a second hit within the wobble starts nothing new
    // The count covers the whole manager, so a second tween stacked on the first would show here.
    EXPECT_EQ(w.tweens.active_count(), 1u);
    // Another 0.5 s lets the wobble run out; the graphics must then be back upright with no tilt
    // left over.
    for (int i = 0; i < 30; ++i) w.world.frame(1.0 / 60);
    EXPECT_FALSE(w.tweens.is_tweening(&plain));
    EXPECT_GT(std::abs(glm::dot(graphics.rotation(), engine::Quat{1, 0, 0, 0})), 0.9999f);
}

TEST(ObstacleHit, FoundOnTheColliderOrItsParent) {
    PropWorld w;
    engine::Node& obs = w.Build(R"({"name": "Wall", "components": [{"type": "ObsTarget"}],
        "children": [{"name": "Part", "components": [{"type": "BoxCollider"}],
          "children": [{"name": "Deep", "components": [{"type": "BoxCollider"}]}]}]})");
    // The search goes up one level only: Part's parent is the Wall and is found, while Deep's
    // parent is Part, which has no ObsTarget, so the result is null.
    EXPECT_EQ(FindObsTarget(*obs.find("Part")->get_component<engine::Collider>()),
              obs.get_component<ObsTarget>());
    EXPECT_EQ(FindObsTarget(*obs.find("Part/Deep")->get_component<engine::Collider>()), nullptr);
}

// The driven car's logic as the entity component knows it by name.
struct FakeVehicle : fw::EntityLogic {};

TEST(PropBarrier, LiftsWhileTheCarWaitsAndStopsAtMinus80) {
    PropWorld w;
    engine::Node& services = w.world.create_node("Framework");
    auto& entities = services.add_component<fw::EntityComponent>();
    entities.logic_registry().add<FakeVehicle>("VehicleEntity");
    game_test::StartGF(w.world, services);
    ASSERT_EQ(GF::Entity(), &entities);

    engine::Node& barrier = w.Build(R"({"name": "Barrier", "components": [
        {"type": "BarrierSwitch", "stick": "./Stick", "openSpeed": 10},
        {"type": "BoxCollider", "is_trigger": true, "size": [3, 2, 3]}],
        "children": [{"name": "Stick", "rotation": [0, 0, 20]}]})");
    engine::Node& stick = *barrier.find_child("Stick");
    // The template tilts the stick by 20 degrees; activation has already closed it.
    EXPECT_GT(std::abs(glm::dot(stick.local_rotation(), engine::Quat{1, 0, 0, 0})), 0.9999f);

    engine::Node& other = w.world.create_node("Cart");  // a body that is not the car
    other.set_position({0, 0, 0});
    other.add_component<engine::Rigidbody>();
    other.add_component<engine::BoxCollider>();
    w.Run(1);
    EXPECT_NEAR(stick.local_euler_angles().z, 0.f, 1e-3f);

    // The cart leaves first, so that what follows is due to the car alone.
    other.destroy();
    engine::Node& car = w.world.create_node("Car");
    car.add_component<engine::Rigidbody>();
    car.add_component<engine::BoxCollider>();
    // Both colliders touch the trigger in the same step. If each contact turned the arm, it would
    // stand at -40 after 2 s instead of -20.
    car.add_component<engine::BoxCollider>().set_center({0, 0, 0.5f});  // two colliders
    car.add_component<FakeVehicle>();
    w.Run(2);
    // Euler angles come back in the range 0 to 360, so an arm at -20 reads 340.
    const float a = stick.local_euler_angles().z - 360.f;
    EXPECT_NEAR(a, -20.f, 0.5f);  // 10 degrees per second, once per step
    // Unchecked, 10 more seconds would bring the arm to -120. It turns 0.2 degrees a step and
    // stops at the first step that reaches -80, so a small overshoot is allowed.
    w.Run(10);
    const float open = stick.local_euler_angles().z - 360.f;
    EXPECT_LE(open, -80.f);
    EXPECT_GT(open, -80.5f);
    w.Run(1);
    EXPECT_NEAR(stick.local_euler_angles().z - 360.f, open, 1e-3f);
    services.destroy();
}

TEST(PropReset, RestoresItsStartPoseOnEveryActivation) {
    PropWorld w;
    engine::Node& prop = w.Build(R"({"name": "Crate", "position": [1, 2, 3],
        "rotation": [0, 45, 0], "components": [{"type": "ResetNode"}, {"type": "ShadowTarget"}]})");
    prop.set_position({9, 9, 9});
    prop.set_euler_angles({0, 90, 0});
    // Position, heading and layer are all spoiled, so the checks below cannot pass on values left
    // from the first activation. ResetNode restores the pose, ShadowTarget the layer.
    prop.set_layer(0);
    prop.set_active(false);
    prop.set_active(true);
    EXPECT_NEAR(glm::distance(prop.position(), engine::Vec3{1, 2, 3}), 0.f, 1e-5f);
    EXPECT_NEAR(prop.euler_angles().y, 45.f, 1e-3f);
    EXPECT_EQ(prop.layer(), w.world.layers().find("CastShadow"));
}

TEST(PropTiling, ScalesTheTextureByTheGroundsSize) {
    PropWorld w;
    engine::Node& ground = w.Build(R"({"name": "Ground", "scale": [4, 1, 6], "components": [
        {"type": "MeshRenderer", "mesh": {"shape": "plane", "size": [1, 1]}},
        {"type": "GroundTilingFix", "maxTiling": 0.5}]})");
    w.world.frame(kPropsStep);
    const engine::Color st =
        ground.get_component<engine::MeshRenderer>()->material().get_color("_MainTex_ST");
    // Tiling is scale times maxTiling: 4 * 0.5 = 2 from x in the first channel, 6 * 0.5 = 3 from z
    // in the second. The height plays no part.
    EXPECT_FLOAT_EQ(st.r, 2.f);
    EXPECT_FLOAT_EQ(st.g, 3.f);
}

TEST(PropView, TurnsTowardItsTarget) {
    PropWorld w;
    engine::Node& scene = w.Build(R"({"name": "Scene", "children": [
        {"name": "Sign", "components": [{"type": "View", "Target": "../Eye"}]},
        {"name": "Eye", "position": [5, 0, 0]}]})");
    // A single frame must complete the turn; there is no easing toward the target.
    w.world.frame(kPropsStep);
    EXPECT_GT(glm::dot(scene.find_child("Sign")->forward(), engine::Vec3{1, 0, 0}), 0.999f);
}

// The light bar's two lamps take turns, half a period each: just before half-way the red
// one still glows, just after it the blue one; just after the full period red again.
TEST(PropLightBar, TheLampsTakeTurnsEachHalfAPeriod) {
    const struct {
        double seconds;
        bool red;
    } cases[] = {{0, true}, {0.249, true}, {0.251, false}, {0.499, false}, {0.501, true}};
    // With a period of 0.5 s the change comes at 0.25 s, and 0.501 s wraps round to 0.001 s, which
    // is red's half again.
    for (const auto& c : cases) EXPECT_EQ(LightBar::RedLit(c.seconds, 0.5f), c.red) << c.seconds;
    // A zero period has no halves to divide time into, so red must stay lit at whatever time is
    // asked.
    EXPECT_TRUE(LightBar::RedLit(3, 0)) << "no period: steady";
}

TEST(PropLightBar, DimsTheUnlitLampOnItsOwnMaterial) {
    PropWorld w;
    engine::Node& bar = w.Build(R"({"name": "Car", "components": [
        {"type": "LightBar", "red": "Bar/Red", "blue": "Bar/Blue", "period": 0.5, "dim": 0.1}],
        "children": [{"name": "Bar", "children": [
          {"name": "Red", "components": [{"type": "MeshRenderer", "mesh": {"shape": "box"}}]},
          {"name": "Blue", "components": [{"type": "MeshRenderer", "mesh": {"shape": "box"}}]}]}]})");
    auto emission = [&](const char* lamp) {
        return bar.find(std::string("Bar/") + lamp)
            ->get_component<engine::MeshRenderer>()
            ->material()
            .get_color("_EmissionColor", engine::Color(0, 0, 0, 1));
    };
    // The glow is set after activation but before the first step, and the dimmed values below are
    // fractions of it, so the bar must take a lamp's own colour no earlier than this.
    bar.find("Bar/Red")->get_component<engine::MeshRenderer>()->material().set_color(
        "_EmissionColor", engine::Color(1, 0, 0, 1));
    bar.find("Bar/Blue")
        ->get_component<engine::MeshRenderer>()
        ->material()
        .set_color("_EmissionColor", engine::Color(0, 0, 1, 1));
    w.Run(0.1);  // red's half
    EXPECT_NEAR(emission("Red").r, 1, 1e-5f);
    EXPECT_NEAR(emission("Blue").b, 0.1f, 1e-5f);
    const auto colour = [&](const char* lamp) {
        return bar.find(std::string("Bar/") + lamp)
            ->get_component<engine::MeshRenderer>()
            ->material()
            .color();
    };
    EXPECT_NEAR(colour("Red").g, 1, 1e-5f) << "lit: its own colour";
    EXPECT_NEAR(colour("Blue").g, 0.1f, 1e-5f) << "dark in the sun too";
    // 0.4 s lies in the second half, from 0.25 to 0.5 s. Blue returning to 1 shows that dimming
    // works from the stored colour; scaling the current one would shrink it further with each
    // frame.
    w.Run(0.3);  // blue's half
    EXPECT_NEAR(emission("Red").r, 0.1f, 1e-5f);
    EXPECT_NEAR(emission("Blue").b, 1, 1e-5f);
}

}  // namespace
