// Parking lots: the parking test by distance and heading, the state colours and the fill
// per physics step, switching the target, and the shipped lot and effect templates.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/renderer.h"
#include "game/level/level_components.h"
#include "game/level/parking_lot.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "test_support.h"

using game::ParkingLot;

namespace {

const std::string kLots = "Assets/MainGame/Templates/Entity/Lots/";
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};

// A headless world with physics and tweens that builds templates from the shipped assets.
struct LotWorld {
    engine::FileAssetSource assets{PP_SOURCE_DIR "/assets"};
    engine::World world;
    engine::PhysicsWorld physics{world};
    tween::TweenManager tweens{world};

    LotWorld() {
        world.set_assets(&assets);
        world.set_service<tween::TweenManager>(&tweens);
        engine::register_render_components(world.registry());
        engine::register_physics_components(world.registry());
        game::RegisterLevelComponents(world.registry());
    }
    ~LotWorld() {
        world.destroy_all();
        world.frame(0);
    }
    // A lot template placed at `position`, turned by `yaw` degrees.
    ParkingLot& Lot(const std::string& file, engine::Vec3 position = {}, float yaw = 0) {
        std::string error;
        engine::Node* n = engine::instantiate_template_asset(world, kLots + file, nullptr, &error);
        EXPECT_NE(n, nullptr) << error;
        n->set_position(position);
        n->set_euler_angles({0, yaw, 0});
        return *n->get_component<ParkingLot>();
    }
    static engine::Color Ground(ParkingLot& lot) {
        return lot.node().find_child("Graphics")->get_component<engine::SpriteRenderer>()->color;
    }
    static engine::Color Arrow(ParkingLot& lot) {
        return lot.node().find("Graphics/Arrow")->get_component<engine::SpriteRenderer>()->color;
    }
};

struct InsideCase {
    const char* lot;
    float distance;    // metres from the lot's centre, sideways
    float headingOff;  // degrees between the car's heading and the lot's forward direction
    bool inside;
    bool sameDir;
};

TEST(LotParking, IsInsideByDistanceAndHeading) {
    const InsideCase cases[] = {
        {"ParkingLot.json", 0.79f, 44, true, true},
        {"ParkingLot.json", 0.79f, -44, true, true},
        {"ParkingLot.json", 0.79f, 46, false, false},
        {"ParkingLot.json", 0.80f, 0, false, true},
        {"ParkingLot.json", 0.50f, 180, true, false},  // reversed in: parallel is enough
        {"ParkingLot.json", 0.50f, 140, true, false},
        {"ParkingLot.json", 0.50f, 90, false, false},
        {"ParkingLotDir.json", 0.50f, 180, false, false},
        {"ParkingLotDir.json", 0.50f, 30, true, true},
        {"ParkingLotDir.json", 0.81f, 0, false, true},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(std::string(c.lot) + " d=" + std::to_string(c.distance) +
                     " off=" + std::to_string(c.headingOff));
        LotWorld w;
        // Lots turned and moved away from the origin, so that local and world frames differ.
        ParkingLot& lot = w.Lot(c.lot, {3, 0, -2}, 30);
        engine::Node& car = w.world.create_node("Car");
        car.set_position(lot.node().position() + lot.node().right() * c.distance);
        car.set_euler_angles({0, 30 + c.headingOff, 0});
        EXPECT_EQ(lot.IsInside(car), c.inside);
        EXPECT_EQ(lot.CurIsSameDir(), c.sameDir);
    }
}

TEST(LotParking, EndTargetAcceptsAnyCarInItsTrigger) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLotEnd.json");
    engine::Node& car = w.world.create_node("Car");
    car.set_position({1.1f, 0, 1.7f});
    car.set_euler_angles({0, 120, 0});
    EXPECT_TRUE(lot.IsInside(car));
    EXPECT_FALSE(lot.CurIsSameDir());  // left as it was
}

TEST(LotParking, ReversedCarTurnsTheArrowRedOnlyWithMatchDir) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLotDir.json");
    lot.SetIsTarget(true);
    engine::Node& car = w.world.create_node("Car");
    car.set_euler_angles({0, 180, 0});
    lot.SetState(lot.IsInside(car) ? 2 : 1);
    EXPECT_EQ(LotWorld::Ground(lot), kRed);
    EXPECT_EQ(LotWorld::Arrow(lot), kRed);
    car.set_euler_angles({0, 10, 0});
    lot.SetState(lot.IsInside(car) ? 2 : 1);
    EXPECT_EQ(LotWorld::Ground(lot), kGreen);
    EXPECT_EQ(LotWorld::Arrow(lot), kGreen);
}

TEST(LotParking, FillsPerStepAtItsSpeedAndEmptiesWhenOutOfPlace) {
    struct Case {
        const char* lot;
        float speed;
        int stepsToFill;  // ceil(1 / (0.02 × speed)); float sums may need one more
    };
    for (const Case c : {Case{"ParkingLot.json", 0.67f, 75}, Case{"ParkingLotEnd.json", 1.f, 50}}) {
        SCOPED_TRACE(c.lot);
        LotWorld w;
        ParkingLot& lot = w.Lot(c.lot);
        lot.SetIsTarget(true);
        EXPECT_FLOAT_EQ(lot.ProgressSpeed(), c.speed);
        EXPECT_EQ(LotWorld::Ground(lot), ParkingLot::kTargetColor);
        EXPECT_EQ(LotWorld::Arrow(lot), ParkingLot::kTargetColor);

        for (int i = 0; i < 10; ++i) lot.SetState(2);
        EXPECT_NEAR(lot.Progress(), 10 * 0.02f * c.speed, 1e-5f);
        EXPECT_EQ(LotWorld::Ground(lot), kGreen);
        lot.SetState(1);  // one step out of position
        EXPECT_EQ(lot.Progress(), 0.f);
        EXPECT_EQ(LotWorld::Ground(lot), kRed);

        int steps = 0;
        while (lot.Progress() < 1.f && steps < 1000) {
            lot.SetState(2);
            ++steps;
        }
        EXPECT_GE(steps, c.stepsToFill);
        EXPECT_LE(steps, c.stepsToFill + 1);
        lot.SetState(7);  // unknown: white, fill kept
        EXPECT_EQ(LotWorld::Ground(lot), engine::Color::white());
        EXPECT_GE(lot.Progress(), 1.f);
        lot.SetState(0);
        EXPECT_EQ(lot.Progress(), 0.f);
    }
}

TEST(LotParking, TargetSwitchesTriggerGlowAndColours) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLot.json");
    auto* box = lot.node().get_component<engine::BoxCollider>();
    engine::Node* glow = lot.node().find_child("ParkingLotGlow");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(box->is_trigger());
    EXPECT_FALSE(lot.IsTarget());
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(glow->active_self());

    lot.SetIsTarget(true);
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(glow->active_self());
    for (int i = 0; i < 20; ++i) lot.SetState(2);
    lot.SetIsTarget(false);
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(glow->active_self());
    EXPECT_EQ(lot.Progress(), 0.f);
    EXPECT_EQ(LotWorld::Ground(lot), engine::Color::white());
    EXPECT_EQ(LotWorld::Arrow(lot), engine::Color::white());
}

TEST(LotParking, EachLotOwnsItsFill) {
    LotWorld w;
    ParkingLot& a = w.Lot("ParkingLot.json");
    ParkingLot& b = w.Lot("ParkingLot.json");
    a.SetIsTarget(true);
    a.SetState(2);
    EXPECT_GT(a.Progress(), 0.f);
    EXPECT_EQ(b.Progress(), 0.f);
}

TEST(LotParking, ActivationHidesTheEffectAndShowsTheArrowOnlyWithMatchDir) {
    LotWorld w;
    for (const char* file : {"ParkingLot.json", "ParkingLotDir.json"}) {
        ParkingLot& lot = w.Lot(file);
        EXPECT_EQ(lot.node().find("Graphics/Arrow")->active_self(), lot.IsMatchDir()) << file;
        engine::Node* effects = lot.node().find("Graphics/Effects");
        lot.PlayEffect();
        EXPECT_TRUE(effects->active_self());
        for (auto* ps : effects->get_components_in_children<engine::ParticleSystem>(true))
            EXPECT_TRUE(ps->is_playing());
        lot.node().set_active(false);
        lot.node().set_active(true);
        EXPECT_FALSE(effects->active_self());
    }
}

TEST(LotParking, LabelShowsFinishOrCheckPoint) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLot.json");
    auto* text =
        lot.node().find_child("Graphics")->get_component_in_children<engine::TextMesh>(true);
    ASSERT_NE(text, nullptr);
    lot.SetText(true);
    EXPECT_EQ(text->text, "FINISH");
    lot.SetText(false);
    EXPECT_EQ(text->text, "CHECK POINT");
}

// A car body sitting in a lot reaches the lot's trigger only while the lot is the target.
struct StayCounter : engine::Component {
    int stays = 0;
    void on_trigger_stay(engine::Collider&) override { ++stays; }
};

TEST(LotParking, TriggerReportsTheCarOnlyWhileTarget) {
    LotWorld w;
    w.physics.set_gravity({0, 0, 0});
    ParkingLot& lot = w.Lot("ParkingLot.json");
    engine::Node& car = w.world.create_node("Car");
    car.set_position({0, 0.5f, 0});
    car.add_component<engine::Rigidbody>();
    car.add_component<engine::BoxCollider>();
    auto& counter = car.add_component<StayCounter>();
    for (int i = 0; i < 5; ++i) w.world.frame(0.02);
    EXPECT_EQ(counter.stays, 0);
    lot.SetIsTarget(true);
    for (int i = 0; i < 5; ++i) w.world.frame(0.02);
    EXPECT_GT(counter.stays, 0);
}

TEST(LotTemplates, EveryLotEffectAndConeTemplateLoads) {
    LotWorld w;
    for (const char* name :
         {"Lots/ParkingLot", "Lots/ParkingLotDir", "Lots/ParkingLotEnd", "Effect/WinEffect",
          "Effect/Hit_SmokePuff", "Effect/Money", "Effect/EmojiHeartBreak", "Conus"}) {
        game_test::LogCapture log;
        std::string error;
        const std::string asset = std::string("Assets/MainGame/Templates/Entity/") + name + ".json";
        engine::Node* n = engine::instantiate_template_asset(w.world, asset, nullptr, &error);
        EXPECT_NE(n, nullptr) << name << ": " << error;
        for (auto& [level, line] : log.lines)
            EXPECT_NE(level, engine::LogLevel::Error) << name << ": " << line;
    }
    for (const char* name : {"Effect/Money"}) {
        engine::Node* n = engine::instantiate_template_asset(
            w.world, std::string("Assets/MainGame/Templates/Entity/") + name + ".json", nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n->get_component_in_children<engine::TextMesh>(true), nullptr);
    }
}

}  // namespace
