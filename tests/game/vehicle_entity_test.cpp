// The vehicle: every shipped car loads and rests on its wheels; the stick drives, caps the
// speed, brakes, reverses and steers; stuck detection; damaging hits on obstacles; parking
// in a lot; the joystick switched off mid-drive.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "car_stage.h"
#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/level/camera_follower.h"
#include "game/level/entity_extension.h"
#include "game/level/obs_target.h"
#include "game/level/parking_lot.h"
#include "game/level/vehicle_entity.h"
#include "game_world.h"
#include "platform/trail.h"
#include "test_support.h"

namespace {

using game::CarControl;
using game::CarTable;
using game::VehicleEntity;
// Drives real vehicle entities through a simulated physics world and checks what the player would
// notice: speed, braking, steering, lamps, damage, skid marks and parking. The fixture builds a
// reduced framework, runs a frame so that GF can find its services, registers the entity logics,
// loads the shipped car table and lays the ground. A test then shows a car, which the fixture
// keeps in `car`, and advances time through Run or Hold; the car's callbacks feed the damage list
// and the parking counter along the way. Control must be handed over before the stick has an
// effect.
constexpr float kVehicleStep = engine::Time::fixed_delta_time;  // one physics step per frame

// The launch scene's framework node reduced to what the car reaches through GF: events,
// resources, entities, the UI manager with the root canvas and the steering joystick.
constexpr const char* kFrameworkTemplate = R"({
  "name": "GameFramework",
  "components": [
    { "type": "EventComponent" },
    { "type": "ResourceComponent", "mode": "Package" },
    { "type": "DataTableComponent" },
    { "type": "LocalizationComponent" },
    { "type": "EntityComponent", "groups": ["Default", "Effect", "Cars", "Level", "UnRecycle"] },
    { "type": "UIComponent", "groups": ["UIForm", {"name": "Dialog", "depth": 1}, {"name": "Tips", "depth": 2}] },
    { "type": "GF" },
    { "type": "BuiltinViewComponent", "joystick": "./UICanvasRoot/Steer" } ],
  "children": [ {
    "name": "UICanvasRoot",
    "components": [ { "type": "RectTransform" }, { "type": "Canvas", "camera": "UICamera" }, { "type": "CanvasScaler" } ],
    "children": [
      { "name": "Steer", "components": [
          { "type": "RectTransform", "size_delta": [720, 600] }, { "type": "Image" },
          { "type": "Joystick", "name": "Steer", "base": "./Base", "handle": "./Base/Handle",
            "highlights": ["./Base/Up"], "floating": false } ],
        "children": [
          { "name": "Base", "components": [ { "type": "RectTransform", "size_delta": [300, 300] }, { "type": "Image" } ],
            "children": [
              { "name": "Up", "components": [ { "type": "RectTransform", "size_delta": [300, 300] }, { "type": "Image" } ],
                "children": [ { "name": "Wheel", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
              { "name": "Handle", "components": [ { "type": "RectTransform", "size_delta": [120, 120] }, { "type": "Image" } ] } ] } ] } ] } ]
})";

// A checkpoint lot: ground, arrow and fill sprites, effects, glow and its trigger box.
constexpr const char* kLotTemplate = R"({
  "name": "Lot", "components": [ { "type": "ParkingLot" },
                                 { "type": "BoxCollider", "size": [3, 2, 5.5], "center": [0, 1, 0] } ],
  "children": [
    { "name": "Graphics", "components": [ { "type": "SpriteRenderer" } ],
      "children": [
        { "name": "Arrow", "components": [ { "type": "SpriteRenderer" } ] },
        { "name": "Progress", "components": [ { "type": "SpriteRenderer", "material": { "floats": { "_Progress": 0 } } } ] },
        { "name": "Effects" } ] },
    { "name": "ParkingLotGlow" } ]
})";

// Successive cars in one test share the world, the damage list and the parking counter. ShowCar
// does not hide the previous car, so tests place each new one at a different x and clear the list
// where old reports would disturb the count.
class VehicleTest : public game_test::GameWorldTest {
  protected:
    VehicleTest() : GameWorldTest({.physics = true, .scripted_input = true}) {
        // The canvas in the framework template names UICamera, so the camera is created ahead of
        // it.
        Instantiate(game_test::kUICameraTemplate, "camera.json");
        framework = Instantiate(kFrameworkTemplate, "framework.json");
        Frame();  // GF collects the services
        entities = game::GF::Entity();
        // A constructor cannot use the fatal ASSERT macros, since they return from the function.
        // Failures are recorded here and the pointers stay null, which makes ShowCar or the test's
        // own ASSERT stop later.
        EXPECT_NE(entities, nullptr);
        // The logics have to be known to the entity component before the first car is shown.
        if (entities) game::EntityExtension::RegisterEntityLogics(entities->logic_registry());
        if (auto* tables = game::GF::DataTable()) {
            cars = tables->CreateDataTable<CarTable>();
            std::string error;
            EXPECT_TRUE(cars->parse_text(game_test::ReadShipped("MainGame/DataTable/CarTable.txt"),
                                         {}, error))
                << error;
        }
        Ground();
    }
    void Frame() { world.frame(kVehicleStep); }
    // Frames of one physics step covering `seconds`; `each` runs before every frame.
    void Run(float seconds, const std::function<void()>& each = {}) {
        // Rounding keeps the step count right when the float division lands just under a whole
        // number: 99.9999 would truncate to 99. Passing kVehicleStep itself gives exactly one
        // frame.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kVehicleStep)); i < n; ++i) {
            if (each) each();
            Frame();
        }
    }
    // The car drives with the stick held at (h, v) for `seconds`.
    void Hold(float h, float v, float seconds, const std::function<void()>& each = {}) {
        Run(seconds, [&] {
            // The stick is applied anew before every frame, then `each` runs, then the world
            // steps. A callback therefore sees this frame's drive values but the motion left by
            // the previous step.
            car->Drive(CarControl{h, v}, kVehicleStep);
            if (each) each();
        });
    }

    void Ground() { game_test::AddGround(world, "Ground"); }
    engine::Node& Wall(const std::string& name, const engine::Vec3& position,
                       const engine::Vec3& size) {
        // The node carries a bare collider. Tests that need a hit to cost something add an
        // ObsTarget to it.
        engine::Node& n = world.create_node(name);
        n.set_local_position(position);
        n.add_component<engine::BoxCollider>().set_size(size);
        return n;
    }

    // Shows the car of table row `id` at `position` and waits for it; null on failure.
    VehicleEntity* ShowCar(int id, const engine::Vec3& position = {0, 0.4f, 0}, float yaw = 0) {
        const CarTable* row = cars ? cars->get_row(id) : nullptr;
        // An unknown id returns before `car` is touched, so `car` still points at the previous
        // one; callers have to check the returned pointer.
        if (!row) return nullptr;
        car = game_test::ShowTableCar(world, *entities, *row, position, yaw);
        if (car) {
            // The callbacks are set anew for each car shown. A test that wants its own handler
            // must assign it after ShowCar or DrivenCar, or it is overwritten.
            car->OnDamgeTrigger = [this](int, const engine::Vec3& p) { damages.push_back(p); };
            car->OnParkedTrigger = [this] { ++parked; };
        }
        return car;
    }
    // Shows the car, lets it settle and hands it the controls.
    VehicleEntity* DrivenCar(int id, const engine::Vec3& position = {0, 0.4f, 0}) {
        // ShowCar alone leaves the car without control, so tests that need a yaw or an
        // uncontrolled car call it directly and do the rest themselves.
        if (!ShowCar(id, position)) return nullptr;
        game_test::SettleAndControl(world, *car);
        return car;
    }
    // How straight the visual front wheels stand: the cosine between their axles and the
    // car's (1 when centred; spin turns about the axle and does not count).
    float FrontWheelAlignment() const {
        engine::Node* wheelsNode = car->node().find("Graphics/Wheels");
        // The worse of the two front wheels counts, so one crooked wheel is enough to lower the
        // result. A cosine of 0.99 is about 8 degrees of steering and 0.9999 is under one degree.
        float least = 1;
        for (size_t i = 0; i < 2; ++i)
            least = std::min(least, glm::dot(wheelsNode->child(i)->right(), car->node().right()));
        return least;
    }
    // The sign gives the direction: negative means rolling backward. Sideways sliding adds
    // nothing.
    float ForwardSpeed() const { return glm::dot(car->rbody->velocity(), car->node().forward()); }
    float Yaw() const { return car->node().euler_angles().y; }

    engine::Node* framework = nullptr;
    fw::EntityComponent* entities = nullptr;
    fw::DataTable<CarTable>* cars = nullptr;
    VehicleEntity* car = nullptr;
    // One entry per damage report, from hits and from being stuck alike; the tests look at how
    // many there are.
    std::vector<engine::Vec3> damages;
    int parked = 0;
};

// Every car row: its template builds, its wheels stand on the ground and carry the row's
// suspension, and it comes to rest level on them.
TEST_F(VehicleTest, EveryCarOfTheTableRestsOnItsWheels) {
    ASSERT_NE(cars, nullptr);
    ASSERT_GT(cars->count(), 0u);
    for (size_t i = 0; i < cars->count(); ++i) {
        const CarTable& row = *cars->row_at(i);
        SCOPED_TRACE(row.PfbName());
        // Ten metres between cars keeps them from touching, as the earlier ones stay in the world.
        const float x = static_cast<float>(i) * 10;
        ASSERT_NE(ShowCar(row.Id(), {x, 0.4f, 0}), nullptr);
        // Pointer equality: the car refers to the row in the table and does not hold a copy.
        EXPECT_EQ(car->CarData(), &row);
        EXPECT_EQ(car->Hp(), row.Hp());
        EXPECT_FALSE(car->CanControl());
        ASSERT_EQ(car->wheelCols.size(), 4u);
        EXPECT_FLOAT_EQ(car->rbody->mass(), row.Mass());
        // The row's brake value is a multiple of its motor power: 2 with a motor power of 300
        // would brake with 600.
        EXPECT_FLOAT_EQ(car->brakePower, row.BrakePower() * row.MotorPower());
        // The car is placed 0.4 m up, so it needs time to drop and for the springs to calm down
        // before anything is measured.
        Run(2.0f);
        for (engine::WheelCollider* w : car->wheelCols) {
            EXPECT_TRUE(w->is_grounded());
            EXPECT_GT(w->radius, 0.3f);
            EXPECT_FLOAT_EQ(w->spring, row.WheelSpring());
            EXPECT_FLOAT_EQ(w->suspension_distance, row.SpringLen());
        }
        EXPECT_LT(glm::length(car->rbody->velocity()), 0.05f);
        EXPECT_NEAR(car->node().position().y, 0, 0.1f) << "wheels at their rest position";
        // 0.999 allows a tilt of about two and a half degrees.
        EXPECT_GT(car->node().up().y, 0.999f);
        EXPECT_EQ(car->node().layer(), world.layers().find("CastShadow"));
        // The visual wheel follows its physics wheel.
        engine::Node* visual = car->node().find("Graphics/Wheels")->child(0);
        Frame();
        EXPECT_LT(glm::length(visual->position() - car->wheelCols[0]->world_position()), 0.05f);
    }
}

struct SpeedCase {
    int carId;
};
// Each parameter runs as its own test with a fresh fixture, so no car meets another. The values
// are table ids for get_row, not positions in the table.
class VehicleSpeedTest : public VehicleTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(VehicleSpeedTest, FullStickReachesAndHoldsTheRowsMaxSpeed) {
    ASSERT_NE(DrivenCar(GetParam().carId), nullptr);
    // Without its drag (as down a long slope) the car would run on: the cap holds it.
    car->rbody->set_drag(0);
    const float cap = car->CarData()->MaxSpeed();
    float top = 0;
    // Six seconds go unmeasured to bring the car up to speed. The next three record the highest
    // value, so a brief overshoot is caught even if the speed has dropped again by the end.
    Hold(0, 1, 6.0f);
    Hold(0, 1, 3.0f, [&] { top = std::max(top, car->carSpeed); });
    EXPECT_GT(car->carSpeed, cap - 2) << "reaches the cap";
    EXPECT_LT(top, cap + 2) << "and does not run past it";
    EXPECT_GT(ForwardSpeed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, VehicleSpeedTest,
                         ::testing::Values(SpeedCase{1}, SpeedCase{9}, SpeedCase{12}));

TEST_F(VehicleTest, StickBackBrakesWhileRollingForwardThenReverses) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Hold(0, 1, 2.0f);  // below the speed cap
    const float rolling = ForwardSpeed();
    ASSERT_GT(rolling, 5);
    // A single step shows the decision itself: the brake is full while the motor already pulls
    // backward. Once the roll has turned, the brake must go back to zero or the car could not
    // reverse freely.
    Hold(0, -1, kVehicleStep);
    EXPECT_FLOAT_EQ(car->curBrakePower, car->brakePower) << "braking against the roll";
    EXPECT_LT(car->curMotorPower, 0);
    Hold(0, -1, 0.5f);
    EXPECT_LT(ForwardSpeed(), rolling - 2);
    Hold(0, -1, 4.0f);
    EXPECT_LT(ForwardSpeed(), -2) << "reversing";
    EXPECT_EQ(car->curBrakePower, 0) << "no brake once the wheels turn backward";
}

TEST_F(VehicleTest, ReleasedStickBrakesFullyAndStops) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Hold(0, 1, 2.0f);
    // Letting go of the stick is not coasting: the motor is cut and the brake is fully on.
    Hold(0, 0, 3.0f);
    EXPECT_EQ(car->curMotorPower, 0);
    EXPECT_FLOAT_EQ(car->curBrakePower, car->brakePower);
    EXPECT_LT(glm::length(car->rbody->velocity()), 0.1f);
}

// The tail lamps glow brighter exactly while the car brakes under control; the head lamps
// keep their glow.
TEST_F(VehicleTest, TailLightsGlowWhileBraking) {
    ASSERT_NE(DrivenCar(1), nullptr);
    // A missing lamp or renderer yields -1, which the checks for a positive glow below turn into a
    // failure instead of comparing two absent lamps.
    auto emission = [&](const char* lamp) {
        engine::Node* n = car->node().find(std::string("Graphics/Lights/") + lamp);
        auto* r = n ? n->get_component<engine::MeshRenderer>() : nullptr;
        return r ? r->shared_material()->get_color("_EmissionColor", {}).r : -1.f;
    };
    // The resting glow is taken from the left tail lamp and later compared with the right one, so
    // both sides must match as well.
    const float tail = emission("TailLightLeft"), head = emission("HeadLightLeft");
    ASSERT_GT(tail, 0) << "the shipped tail lamps glow";
    ASSERT_GT(head, 0);
    const float bright = tail * VehicleEntity::kBrakeLightGlow;
    struct Step {
        const char* what;
        float v;
        bool braking;
    };
    // The order of the steps matters. The second one drives for a full second and gives the car
    // the speed that the last two need; those last a single step each, so the car is still rolling
    // when the lamps are read.
    for (const Step& s :
         {Step{"stick released at rest", 0, true}, Step{"driving forward", 1, false},
          Step{"stick back against the roll", -1, true},
          Step{"stick released while rolling", 0, true}}) {
        Hold(0, s.v, s.v > 0 ? 1.0f : kVehicleStep);
        EXPECT_EQ(car->BrakeLightsOn(), s.braking) << s.what;
        EXPECT_FLOAT_EQ(emission("TailLightRight"), s.braking ? bright : tail) << s.what;
        EXPECT_FLOAT_EQ(emission("HeadLightLeft"), head) << s.what;
    }
    // Losing control also puts the brake on, so the lamps cannot follow the brake alone: control
    // is part of the condition.
    car->SetCanControl(false);
    EXPECT_FALSE(car->BrakeLightsOn()) << "a parked car's lamps are dim";
    EXPECT_FLOAT_EQ(emission("TailLightLeft"), tail);
}

TEST_F(VehicleTest, SteeringTurnsTheCarTowardTheStick) {
    struct Case {
        float h;
        float sign;
    };
    for (Case c : {Case{1, 1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.h);
        // The two runs start 50 m to either side, out of each other's way.
        ASSERT_NE(DrivenCar(1, {c.h * 50, 0.4f, 0}), nullptr);
        Hold(c.h, 1, kVehicleStep);
        EXPECT_FLOAT_EQ(car->wheelCols[0]->steer_angle, c.h * car->maxSteerAngle);
        EXPECT_EQ(car->wheelCols[2]->steer_angle, 0) << "rear wheels do not steer";
        Hold(c.h, 1, 2.0f);
        float yaw = Yaw();
        // Yaw is brought into -180..180 so that its sign gives the side. A left turn read as 330
        // becomes -30, and times the sign -1 that is 30, above the required 20.
        if (yaw > 180) yaw -= 360;
        EXPECT_GT(yaw * c.sign, 20);
    }
}

// The visual wheels stand and turn exactly where their colliders are, steered and spun.
TEST_F(VehicleTest, VisualWheelsTakeTheirCollidersWorldPoses) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Hold(0.7f, 1, 1.0f);
    // No frame follows this call, so the visual wheels are compared before physics can move the
    // colliders again.
    car->Drive(CarControl{0.7f, 1}, kVehicleStep);
    ASSERT_EQ(car->wheels.size(), car->wheelCols.size());
    for (size_t i = 0; i < car->wheels.size(); ++i) {
        SCOPED_TRACE(i);
        engine::Vec3 p;
        engine::Quat q;
        car->wheelCols[i]->get_world_pose(p, q);
        // The car holds its visual wheels through weak references, which have to be locked and may
        // come back null.
        auto visual = car->wheels[i].lock();
        ASSERT_NE(visual, nullptr);
        EXPECT_LT(glm::length(visual->position() - p), 1e-4f);
        // A quaternion and its negative describe the same rotation, hence the absolute value. The
        // limit leaves about half a degree.
        EXPECT_GT(std::abs(glm::dot(visual->rotation(), q)), 0.99999f);
    }
}

// The stick's two axes, "<name>.Horizontal" and "<name>.Vertical", clamped to -1..1; a name
// of any length.
TEST(CarControlStick, ReadsTheNamedSticksAxesClamped) {
    struct Case {
        std::string stick;
        float h, v;
        float wantH, wantV;
    };
    // With ".Horizontal" added the axis name is 91 characters long, so a short fixed buffer would
    // cut it and the lookup would miss.
    const std::string longName(80, 'S');
    for (const Case& c :
         {Case{"Steer", 0.25f, -0.5f, 0.25f, -0.5f}, Case{"Steer", 3.f, -2.f, 1.f, -1.f},
          Case{longName, -0.75f, 1.5f, -0.75f, 1.f}}) {
        SCOPED_TRACE(c.stick.size());
        engine::Input input;
        input.apply(engine::InputEvent::set_axis(c.stick + ".Horizontal", c.h));
        input.apply(engine::InputEvent::set_axis(c.stick + ".Vertical", c.v));
        // Another stick's axis is set as well, so reading the wrong one would show up as 0.9.
        input.apply(engine::InputEvent::set_axis("Other.Horizontal", 0.9f));
        const CarControl control = CarControl::FromJoystick(input, c.stick);
        EXPECT_EQ(control.horizontal, c.wantH);
        EXPECT_EQ(control.vertical, c.wantV);
    }
    EXPECT_EQ(CarControl::FromJoystick(engine::Input{}, "Steer").horizontal, 0) << "never set";
}

TEST_F(VehicleTest, StuckCarReportsEveryThreeSecondsOfHeldStick) {
    ASSERT_NE(DrivenCar(1), nullptr);
    // The wall's near face is at 2.32 - 0.2 = 2.12 m. As it has no ObsTarget, a report here must
    // come from the stuck check and not from a hit.
    Wall("Wall", {0, 1.5f, 2.32f}, {6, 3, 0.4f});  // right against the bumper, no obstacle
    Hold(0, 0, kVehicleStep);                      // the reference position: here
    Hold(0, 1, 2.9f);
    EXPECT_TRUE(damages.empty());
    // The held time adds up to 2.9 + 0.2 = 3.1 s, just past the first period, and the next 3 s
    // bring it to 6.1 s, just past the second.
    Hold(0, 1, 0.2f);
    EXPECT_EQ(damages.size(), 1u) << "at 3 seconds";
    Hold(0, 1, 3.0f);
    EXPECT_EQ(damages.size(), 2u) << "and again at 6 seconds";
    Hold(0, 0, kVehicleStep);
    // Held time is now 9 s in total, where a timer that ran on across the release would reach its
    // third period.
    Hold(0, 1, 2.9f);
    EXPECT_EQ(damages.size(), 2u) << "releasing the stick restarts the period";
}

TEST_F(VehicleTest, MovingCarIsNeverStuck) {
    ASSERT_NE(DrivenCar(1), nullptr);
    // Seven seconds cover two full periods of the stuck check, so a car wrongly judged stuck would
    // have reported.
    Hold(0.3f, 1, 7.0f);
    EXPECT_TRUE(damages.empty());
}

TEST_F(VehicleTest, HardHitOnAnObstacleReportsOnceASoftTouchNever) {
    ASSERT_NE(DrivenCar(1), nullptr);
    auto& follower = world.create_node("MainCamera").add_component<game::CameraFollower>();
    follower.SetTarget(&car->node(), 10, 8, 0);
    engine::Node& cone = Wall("Cone", {0, 0.5f, 12}, {4, 1, 0.5f});
    // This component is what makes the hit count; the same wall without it costs nothing.
    cone.add_component<game::ObsTarget>();
    float shake = 0;
    // A shake fades again, so its peak is tracked in every frame instead of being read at the end.
    Hold(0, 1, 4.0f, [&] { shake = std::max(shake, glm::length(follower.ShakeOffset())); });
    ASSERT_EQ(damages.size(), 1u) << "one report for the hit, bounces inside the interval";
    EXPECT_GT(shake, VehicleEntity::kMinShake * 0.5f) << "the hit shakes the view";
    EXPECT_GT(car->rbody->velocity().z, -100);
    Hold(0, 0, 1.5f);
    EXPECT_EQ(damages.size(), 1u);
    EXPECT_TRUE(car->carImpact->is_deformed()) << "the body dents";

    // A second car creeping into the same obstacle from the other side.
    damages.clear();
    // Twenty metres to the side, away from the first car and the cone.
    ASSERT_NE(DrivenCar(1, {20, 0.4f, 0}), nullptr);
    engine::Node& post = Wall("Post", {20, 0.5f, 2.5f}, {4, 1, 0.3f});
    post.add_component<game::ObsTarget>();
    // The brake is released by hand and the car is pushed at 0.5 m/s, half the damaging speed. Run
    // is used instead of Hold because a neutral stick would put the brake back on.
    for (engine::WheelCollider* w : car->wheelCols) w->brake_torque = 0;
    car->rbody->set_velocity(car->node().forward() * 0.5f);
    follower.SetTarget(&car->node(), 10, 8, 0);
    // The peak starts over. The exact zero expected below also needs the first hit's shake to have
    // run out by now.
    shake = 0;
    Run(2.0f, [&] { shake = std::max(shake, glm::length(follower.ShakeOffset())); });
    EXPECT_TRUE(damages.empty()) << "below 1 m/s";
    EXPECT_EQ(shake, 0.f) << "no shake without a hit";
}

// How hard a hit is, for its shake and its smoke: nothing at the slowest damaging speed,
// all from kHardHitSpeed.
TEST(VehicleHit, StrengthGrowsWithSpeedUpToTheHardHit) {
    const float hard = VehicleEntity::kHardHitSpeed, soft = VehicleEntity::kMinDamageSpeed;
    EXPECT_EQ(VehicleEntity::HitStrength(soft), 0.f);
    // Halfway between the two speeds gives half the strength. The checks 0.05 on either side of
    // the hard hit show that the value still grows just below it and is capped above.
    EXPECT_NEAR(VehicleEntity::HitStrength((soft + hard) / 2), 0.5f, 1e-5f);
    EXPECT_LT(VehicleEntity::HitStrength(hard - 0.05f), 1.f);
    EXPECT_EQ(VehicleEntity::HitStrength(hard + 0.05f), 1.f);
    EXPECT_LT(game::ObsTarget::SmokeScale(0), game::ObsTarget::SmokeScale(1));
    EXPECT_EQ(game::ObsTarget::SmokeScale(1), game::ObsTarget::kSmokeScale);
}

// Tyre marks only while the tyres skid: sliding sideways, or braking hard at speed.
TEST(VehicleSkid, MarksFromSlipOrHardBrakingAboveTheirThresholds) {
    const float slip = VehicleEntity::kSkidSlip, brake = VehicleEntity::kSkidBrakeSpeed;
    struct Case {
        float lateral, forward;
        bool fullBrake, skids;
    };
    // Each threshold is tried 0.01 below and above, and with negative values, since sliding left
    // or rolling backward counts the same. The last row shows that speed alone, without the full
    // brake, leaves no marks.
    for (const Case c : {Case{slip - 0.01f, 8, false, false}, Case{slip + 0.01f, 0, false, true},
                         Case{-slip - 0.01f, 0, false, true}, Case{0, brake - 0.01f, true, false},
                         Case{0, brake + 0.01f, true, true}, Case{0, -brake - 0.01f, true, true},
                         Case{0, 11, false, false}}) {
        EXPECT_EQ(VehicleEntity::IsSkidding(c.lateral, c.forward, c.fullBrake), c.skids)
            << c.lateral << " across, " << c.forward << " along, brake " << c.fullBrake;
    }
}

TEST_F(VehicleTest, WheelTrailsMarkTheGroundOnlyWhileSkidding) {
    ASSERT_NE(DrivenCar(1), nullptr);
    auto trails = [&] {
        return car->node()
            .find("Graphics/TrailNodes")
            ->get_components_in_children<engine::TrailRenderer>(true);
    };
    ASSERT_EQ(trails().size(), car->wheels.size()) << "one trail per wheel";
    bool marked = false;
    // The flag latches, so one skidding frame anywhere in the two seconds is enough to fail.
    Hold(0, 1, 2.0f, [&] { marked = marked || car->Skidding(); });
    EXPECT_FALSE(marked) << "driving straight leaves no marks";
    for (auto* trail : trails()) EXPECT_FALSE(trail->emitting);
    // The next check needs a car faster than the braking threshold; a slower one would leave no
    // marks even with the brake fully on.
    ASSERT_GT(ForwardSpeed(), VehicleEntity::kSkidBrakeSpeed);
    Hold(0, 0, kVehicleStep);  // let go at speed: the full brake
    EXPECT_TRUE(car->Skidding());
    for (auto* trail : trails()) EXPECT_TRUE(trail->emitting);
    Hold(0, 0, 3.0f);  // stopped
    // The brake is still fully on, but without speed it no longer counts as a skid.
    EXPECT_FALSE(car->Skidding());
    for (auto* trail : trails()) EXPECT_FALSE(trail->emitting);
}

TEST_F(VehicleTest, CollisionWithoutObstacleOrControlCostsNothing) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Wall("PlainWall", {0, 1, 10}, {6, 2, 0.5f});
    // Part of the three seconds goes into reaching the wall, so the stuck check cannot come due
    // and be taken for damage from the hit.
    Hold(0, 1, 3.0f);  // a hard hit
    EXPECT_TRUE(damages.empty());

    ASSERT_NE(DrivenCar(1, {20, 0.4f, 0}), nullptr);
    Wall("Cone", {20, 0.5f, 14}, {4, 1, 0.5f}).add_component<game::ObsTarget>();
    Hold(0, 1, 1.0f);
    car->SetCanControl(false);
    // Taking control away applies the full brake, so the wheels have to be freed after that call;
    // done before it, the release would be overwritten and the car would stop short.
    for (engine::WheelCollider* w : car->wheelCols) w->brake_torque = 0;  // coasting on
    car->rbody->set_drag(0);
    Run(3.0f);
    // The obstacle's near face is at 13.75 m and the car's nose about 2 m ahead of its centre, so
    // the centre comes to rest well short of the face. Without this check an empty damage list
    // would prove nothing.
    EXPECT_GT(car->node().position().z, 10) << "reached the obstacle";
    EXPECT_TRUE(damages.empty());
}

TEST_F(VehicleTest, ParkingFillsTheTargetLotAndReportsOnce) {
    std::string error;
    engine::Node* lotNode =
        engine::instantiate_template(world, kLotTemplate, "lot.json", nullptr, &error);
    ASSERT_NE(lotNode, nullptr) << error;
    auto* lot = lotNode->get_component<game::ParkingLot>();
    // The lot is made the target before the car arrives on it.
    lot->SetIsTarget(true);
    ASSERT_NE(DrivenCar(1), nullptr);
    // Replaces the counter that ShowCar installed, so it has to come after DrivenCar.
    car->OnParkedTrigger = [&] {
        ++parked;
        car->SetCanControl(false);  // as the level does on completion
    };
    Hold(0, 0, 1.0f);
    EXPECT_GT(lot->Progress(), 0.5f);
    EXPECT_EQ(parked, 0);
    // The car stays in the full lot for the rest of the two seconds, which shows that the report
    // is not repeated. UpdateController takes its input from the joystick instead of a given stick
    // position.
    Run(2.0f, [&] { car->UpdateController(); });
    EXPECT_EQ(parked, 1);
    EXPECT_GE(lot->Progress(), 1);
}

TEST_F(VehicleTest, ParkingOutOfPositionKeepsTheLotEmpty) {
    std::string error;
    engine::Node* lotNode =
        engine::instantiate_template(world, kLotTemplate, "lot.json", nullptr, &error);
    ASSERT_NE(lotNode, nullptr) << error;
    auto* lot = lotNode->get_component<game::ParkingLot>();
    // The lot is a target here too, so an empty lot can be put down to the car's position alone.
    lot->SetIsTarget(true);
    ASSERT_NE(DrivenCar(1, {0, 0.4f, 1.5f}), nullptr);  // in the trigger, 1.5 m off centre
    // Twice the time after which a well-placed car has filled more than half of the lot.
    Hold(0, 0, 2.0f);
    EXPECT_EQ(lot->Progress(), 0);
    EXPECT_EQ(parked, 0);
}

TEST_F(VehicleTest, HidingTheJoystickMidDriveStopsTheThrottle) {
    ASSERT_NE(DrivenCar(1), nullptr);
    game::BuiltinViewComponent* view = game::GF::BuiltinView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Joystick()->joystick_enabled()) << "control shows the joystick";
    // The key goes down in the coming frame and no release is ever scheduled, so it counts as held
    // for the rest of the test.
    script.at(world.time().frame_count, engine::InputEvent::key_down(engine::Key::W));
    Run(2.0f, [&] { car->UpdateController(); });
    ASSERT_GT(ForwardSpeed(), 5) << "the keyboard drives through the joystick's axes";

    view->HideJoystick();  // key still held
    // One update must be enough: the motor is cut and the brake is full on every wheel although
    // the key is still down.
    Run(kVehicleStep, [&] { car->UpdateController(); });
    for (engine::WheelCollider* w : car->wheelCols) {
        EXPECT_EQ(w->motor_torque, 0);
        EXPECT_FLOAT_EQ(w->brake_torque, car->brakePower);
    }
    Run(3.0f, [&] { car->UpdateController(); });
    EXPECT_LT(glm::length(car->rbody->velocity()), 0.1f);
}

TEST_F(VehicleTest, LosingControlHidesTheJoystickAndParksTheWheels) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Hold(1, 1, 1.0f);
    // Makes sure there is something to centre; with straight wheels the later checks would pass
    // without proving anything.
    ASSERT_LT(FrontWheelAlignment(), 0.99f) << "the front wheels are at full lock";
    car->SetCanControl(false);
    EXPECT_FALSE(game::GF::BuiltinView()->Joystick()->joystick_enabled());
    // No frame runs between losing control and these checks, so the call itself has to set the
    // wheels, visual ones included.
    for (engine::WheelCollider* w : car->wheelCols) {
        EXPECT_EQ(w->motor_torque, 0);
        EXPECT_FLOAT_EQ(w->brake_torque, car->brakePower);
        EXPECT_EQ(w->steer_angle, 0) << "the front wheels are centred";
    }
    EXPECT_GT(FrontWheelAlignment(), 0.9999f) << "and so are the visual ones";
    const engine::Vec3 before = car->node().position();
    Hold(0, 1, 1.0f);  // ignored without control
    EXPECT_EQ(car->curMotorPower, 0);
    // The car was still rolling when control went, so the limit leaves room for the braking
    // distance while ruling out a second of driving on.
    EXPECT_LT(glm::length(car->node().position() - before), 3.0f);
}

TEST_F(VehicleTest, PooledCarComesBackWithItsWheelsCentred) {
    ASSERT_NE(DrivenCar(1), nullptr);
    Hold(-1, 1, 1.0f);
    VehicleEntity* first = car;
    ASSERT_LT(FrontWheelAlignment(), 0.99f);
    // Hidden while still under control and at full lock, as when a level ends abruptly.
    entities->hide_entity(car->id());
    // A frame passes between hiding the car and showing the next one, so the pool can take the
    // first one back.
    Frame();
    ASSERT_NE(ShowCar(1, {30, 0.4f, 0}), nullptr);
    // The checks on the wheels mean something just because this is the same car; a newly built one
    // would have straight wheels anyway.
    EXPECT_EQ(car, first) << "the pool hands the same car back";
    EXPECT_FALSE(car->CanControl());
    for (engine::WheelCollider* w : car->wheelCols) EXPECT_EQ(w->steer_angle, 0);
    EXPECT_GT(FrontWheelAlignment(), 0.9999f);
}

// Control taken away while the car rolls on a 5° slope (a level's end): the full brake
// holds it where it stops, uphill or down, forward or in reverse.
TEST_F(VehicleTest, ControlTakenAwayWhileRollingOnASlopeEndsStill) {
    struct Case {
        const char* what;
        float yaw, stick;
    };
    const Case cases[] = {{"forward downhill", 0, 1},
                          {"reverse uphill", 0, -1},
                          {"forward uphill", 180, 1},
                          {"reverse downhill", 180, -1}};
    engine::Node& slope = world.create_node("Slope");
    slope.set_local_position({500, 0, 0});
    slope.set_local_euler_angles({5, 0, 0});
    auto& box = slope.add_component<engine::BoxCollider>();
    box.set_size({200, 1, 200});
    // Half the box height down, so the top face passes through the node's origin and a car at z =
    // 0 starts 0.4 m above the slope. The four cars stand at x 452 to 488, inside the slab's 400
    // to 600.
    box.set_center({0, -0.5f, 0});
    float x = 440;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called directly because DrivenCar takes no yaw; settling and handing over control follow
        // by hand.
        ASSERT_NE(ShowCar(1, {x += 12, 0.4f, 0}, c.yaw), nullptr);
        Run(1.0f);
        car->SetCanControl(true);
        Hold(0, c.stick, 1.5f);
        ASSERT_GT(glm::length(car->rbody->velocity()), 1.5f) << "rolling";
        car->SetCanControl(false);
        Run(2.0f);  // it stops
        const engine::Vec3 stopped = car->node().position();
        // Five seconds are long enough for a slow creep to show: a car free to roll on this slope
        // would travel metres, and the limit is 2 mm.
        Run(5.0f);
        EXPECT_LT(glm::length(car->node().position() - stopped), 0.002f) << "and stays";
        EXPECT_LT(glm::length(car->rbody->velocity()), 0.01f);
    }
}

TEST_F(VehicleTest, ImpactLevelSetsTheBodyHardness) {
    ASSERT_NE(ShowCar(1), nullptr);
    ASSERT_NE(car->carImpact, nullptr);
    struct Case {
        int level;
        int expect;
        float hardness;
    };
    // Levels are clamped to 1..3, so 0 acts as 1 and 7 as 3. The hardness is not linear: 0.2, 0.4,
    // then 100 at the top level.
    for (Case c :
         {Case{3, 3, 100}, Case{2, 2, 0.4f}, Case{1, 1, 0.2f}, Case{0, 1, 0.2f}, Case{7, 3, 100}}) {
        car->SetImpactLevel(c.level);
        EXPECT_EQ(car->ImpactLevel(), c.expect);
        EXPECT_FLOAT_EQ(car->carImpact->hardness, c.hardness);
    }
    // Hit points are clamped as well, to between zero and the row's own value.
    car->SetHp(99);
    EXPECT_EQ(car->Hp(), car->CarData()->Hp());
    car->SetHp(-1);
    EXPECT_EQ(car->Hp(), 0);
}

// The police car's roof bar flashes red and blue in turn.
TEST_F(VehicleTest, ThePoliceCarsLightBarFlashes) {
    const CarTable* police = nullptr;
    // The row is found by its template name, so the test does not depend on the car's id.
    for (size_t i = 0; i < cars->count(); ++i)
        if (cars->row_at(i)->PfbName() == "Cars/Police") police = cars->row_at(i);
    ASSERT_NE(police, nullptr);
    ASSERT_NE(ShowCar(police->Id()), nullptr);
    auto glow = [&](const char* lamp) {
        engine::Node* n = car->node().find(std::string("Graphics/LightBar/") + lamp);
        auto* r = n ? n->get_component_in_children<engine::MeshRenderer>() : nullptr;
        // A missing lamp reads as black. Both flags are then false when the other lamp is dark,
        // and the check for exactly one lit lamp fails.
        const engine::Color c =
            r ? r->material().get_color("_EmissionColor", engine::Color(0, 0, 0, 1))
              : engine::Color(0, 0, 0, 1);
        return c.r + c.g + c.b;
    };
    // Over one period and a bit: each lamp glows at times and is dim at others, never both.
    int redTimes = 0, blueTimes = 0;
    for (int i = 0; i < 30; ++i) {
        Frame();
        const bool red = glow("LightBarRed") > 0.5f, blue = glow("LightBarBlue") > 0.5f;
        EXPECT_NE(red, blue) << "frame " << i << ": one lamp at a time";
        redTimes += red, blueTimes += blue;
    }
    // One lamp is lit in each frame, so the two counts add up to 30. More than five for both shows
    // that the bar alternates instead of leaving one lamp on.
    EXPECT_GT(redTimes, 5);
    EXPECT_GT(blueTimes, 5);
}

}  // namespace
