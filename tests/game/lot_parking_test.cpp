// Parking lots: the parking test by distance and heading, the finish bay's footprint test,
// the state colours with their icons and the fill per physics step, switching the target,
// the sign that reads from every camera, and the shipped lot and effect templates.
#include <gtest/gtest.h>

#include <string>

#include "app/components.h"
#include "engine/render/camera.h"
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
        app::register_all_components(world.registry());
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

// A sedan-sized body (1.8 x 4.2 m) in the finish bay (2.9 x 6.0 m, 0.3 m of tolerance on
// each side): the footprint may reach 1.75 m sideways and 3.3 m along from the bay's
// centre, so the car's centre may stand 0.85 m sideways and 1.2 m along.
TEST(LotParking, EndTargetAcceptsTheCarOnlyWithItsFootprintInTheBay) {
    struct Case {
        float side, along;  // metres from the bay's centre, in the bay's frame
        float turn;         // degrees between the car and the bay
        bool inside;
    };
    const Case cases[] = {
        {0, 0, 0, true},        {0, 1.19f, 0, true},   {0, 1.21f, 0, false},
        {0, -1.19f, 180, true}, {0, -1.21f, 0, false}, {0.84f, 0, 0, true},
        {-0.86f, 0, 0, false},  {0, 3.0f, 0, false},  // driven past the bay
        {0, 0, 90, false},                            // across the bay
        {0, 0, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " along " + std::to_string(c.along) +
                     " turn " + std::to_string(c.turn));
        LotWorld w;
        ParkingLot& lot = w.Lot("ParkingLotEnd.json", {3, 0, -2}, 30);
        engine::Node& car = w.world.create_node("Car");
        engine::Node& body = w.world.create_node("Collider", &car);
        body.set_local_position({0, 0.84f, 0});
        body.add_component<engine::BoxCollider>().set_size({1.8f, 1.08f, 4.2f});
        const engine::Node& bay = lot.node();
        car.set_position(bay.position() + bay.right() * c.side + bay.forward() * c.along);
        car.set_euler_angles({0, 30 + c.turn, 0});
        EXPECT_EQ(lot.IsInside(car), c.inside);
        EXPECT_FALSE(lot.CurIsSameDir());  // an end target leaves the heading test alone
    }
}

TEST(LotParking, EndTargetWithoutACarBodyTestsTheCarsPosition) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLotEnd.json");
    engine::Node& car = w.world.create_node("Car");
    for (const auto& [at, inside] : {std::pair{engine::Vec3(1.74f, 0, 3.29f), true},
                                     std::pair{engine::Vec3(1.76f, 0, 0), false},
                                     std::pair{engine::Vec3(0, 0, -3.31f), false}}) {
        car.set_position(at);
        EXPECT_EQ(lot.IsInside(car), inside) << at.x << ", " << at.z;
    }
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

    engine::Node* sign = lot.node().find("Graphics/Sign");
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->active_self()) << "only the target carries its sign";
    lot.SetIsTarget(true);
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(glow->active_self());
    EXPECT_TRUE(sign->active_self());
    for (int i = 0; i < 20; ++i) lot.SetState(2);
    lot.SetIsTarget(false);
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(glow->active_self());
    EXPECT_FALSE(sign->active_self());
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

// Beside its colour each state shows a shape: "P" for a lot to drive to, a cross for a car
// in the lot but not parked well, a check while it fills; the icon takes the state colour.
TEST(LotParking, EachStateShowsItsIconBesideItsColour) {
    struct Case {
        bool target;
        int state;
        const char* icon;
    };
    for (const Case c : {Case{false, 0, ""}, Case{true, 0, "Park"}, Case{true, 1, "Cross"},
                         Case{true, 2, "Check"}, Case{true, 7, ""}}) {
        SCOPED_TRACE(std::to_string(c.state) + (c.target ? " target" : ""));
        LotWorld w;
        ParkingLot& lot = w.Lot("ParkingLotDir.json");
        lot.SetIsTarget(c.target);
        lot.SetState(c.state);
        EXPECT_EQ(lot.ShownIcon(), c.icon);
        int shown = 0;
        for (engine::Node* icon : lot.node().find("Graphics/Sign/Icons")->children()) {
            if (!icon->active_self()) continue;
            ++shown;
            EXPECT_EQ(icon->get_component<engine::SpriteRenderer>()->color, LotWorld::Ground(lot));
        }
        EXPECT_EQ(shown, *c.icon ? 1 : 0);
    }
}

// The sign turns to the camera however the lot is turned and wherever the camera looks
// from: it faces the camera squarely (never edge-on) and its text runs left to right on
// screen (never mirrored).
TEST(LotParking, TheSignReadsLeftToRightFromEveryCamera) {
    LotWorld w;
    engine::Node& camNode = w.world.create_node("MainCamera");
    auto& camera = camNode.add_component<engine::Camera>();
    camera.is_main = true;
    for (float lotYaw : {0.f, 90.f, 180.f, 270.f}) {
        ParkingLot& lot = w.Lot("ParkingLotEnd.json", {4, 0, 6}, lotYaw);
        lot.SetText(true);
        lot.SetIsTarget(true);
        for (float cameraYaw : {0.f, 90.f, 180.f, 270.f, 35.f}) {
            SCOPED_TRACE("lot " + std::to_string(lotYaw) + " camera " + std::to_string(cameraYaw));
            // The follow camera's pose: behind and above the car, looking down at the lot.
            const engine::Vec3 lotPos = lot.node().position();
            camNode.set_position(lotPos + engine::quat_from_euler({0, cameraYaw, 0}) *
                                              engine::Vec3(0, 12.65f, -17.25f));
            camNode.look_at(lotPos);
            w.world.frame(0.02);
            auto* text = lot.node().find("Graphics")->get_component_in_children<engine::TextMesh>();
            ASSERT_NE(text, nullptr);
            const engine::Node& label = text->node();
            EXPECT_GT(glm::dot(label.forward(), camNode.forward()), 0.999f) << "faces the camera";
            const float half = text->text_size().x * 0.5f;
            const engine::Vec3 first =
                camera.world_to_screen_point(label.transform_point({-half, 0, 0}));
            const engine::Vec3 last =
                camera.world_to_screen_point(label.transform_point({half, 0, 0}));
            EXPECT_GT(last.x - first.x, 10.f) << "reads left to right, not squeezed";
            EXPECT_NEAR(last.y, first.y, 0.5f) << "level on screen";
        }
        lot.node().destroy();
    }
}

// The plate behind the label grows with the text and holds the icon at the text's left,
// so neither "CHECK POINT" nor "FINISH" runs off it.
TEST(LotParking, TheSignsPlateHoldsTheIconAndTheLabel) {
    LotWorld w;
    ParkingLot& lot = w.Lot("ParkingLot.json");
    lot.SetIsTarget(true);
    engine::Node* sign = lot.node().find("Graphics/Sign");
    ASSERT_NE(sign, nullptr);
    auto* plate = sign->find_child("Plate")->get_component<engine::SpriteRenderer>();
    auto* text = sign->get_component_in_children<engine::TextMesh>();
    auto* icon = sign->find("Icons/Park")->get_component<engine::SpriteRenderer>();
    float previous = 0;
    for (bool isFinal : {true, false}) {
        lot.SetText(isFinal);
        const float plateHalf =
            plate->sprite->world_size().x * plate->node().local_scale().x * 0.5f;
        const float textLeft = text->node().local_position().x - text->text_size().x * 0.5f;
        const float textRight = textLeft + text->text_size().x;
        const float iconX = sign->find_child("Icons")->local_position().x;
        const float iconHalf = icon->sprite->world_size().x * 0.5f;
        EXPECT_LT(textRight, plateHalf) << text->text;
        EXPECT_GT(iconX - iconHalf, -plateHalf) << text->text;
        EXPECT_LT(iconX + iconHalf, textLeft) << text->text;
        EXPECT_GT(plateHalf, previous) << "\"CHECK POINT\" is the longer";
        previous = plateHalf;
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
