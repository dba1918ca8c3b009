// The level: missions over the lots in order with the pause between them, hit points and
// stars, the end reported once, the guide line, border cones, the car respawned on a skin
// change, the menu's preview, every shipped course, and a car steered from the spawn point
// into the first lot through the joystick's input axes, and a stick recorded per physics step
// that replays to the same trajectory at any frame rate.
#include "game/level/level_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/ui_table.h"
#include "game/level/camera_follower.h"
#include "game/level/entity_extension.h"
#include "game/level/parking_lot.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/custom_ui_group_helper.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/ui_extension.h"
#include "game_world.h"
#include "level_play.h"
#include "test_support.h"

namespace {

using game::GameUIForm;
using game::LevelEntity;
using game::LevelTable;
using game::ParkingLot;
using game::VehicleEntity;
constexpr float kStep = engine::Time::fixed_delta_time;  // one physics step per frame

using game_test::ReadShipped;

class LevelTest : public game_test::GameWorldTest {
  protected:
    LevelTest() : GameWorldTest({.physics = true}) {
        for (const char* camera :
             {game_test::kUICameraTemplate, game_test::kPlayMainCameraTemplate})
            Instantiate(camera, "camera.json");
        engine::Node* framework = Instantiate(game_test::kPlayFrameworkTemplate, "framework.json");
        if (auto* config = framework ? framework->get_component<fw::ConfigComponent>() : nullptr) {
            EXPECT_TRUE(config->parse_config(game_test::kTestConfig));
        }
        Frame();  // GF collects the services
        entities = game::GF::Entity();
        if (!entities) {
            ADD_FAILURE() << "no entity manager";
            return;
        }
        game::EntityExtension::RegisterEntityLogics(entities->logic_registry());
        fw::DataTableComponent* tables = game::GF::DataTable();
        std::string error;
        EXPECT_TRUE(tables->CreateDataTable<game::CarTable>()->parse_text(
            ReadShipped("MainGame/DataTable/CarTable.txt"), {}, error))
            << error;
        levels = tables->CreateDataTable<LevelTable>();
        EXPECT_TRUE(levels->parse_text(ReadShipped("MainGame/DataTable/LevelTable.txt"), {}, error))
            << error;
        EXPECT_TRUE(tables->CreateDataTable<game::UITable>()->parse_text(
            ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        OpenHud();
    }
    void Frame() { world.frame(kStep); }
    void Run(float seconds, const std::function<void()>& each = {}) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) {
            if (each) each();
            Frame();
        }
    }
    // Runs frames until `done` holds, at most `seconds`; whether it came to hold.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    void OpenHud() {
        fw::UIComponent* ui = game::GF::UI();
        ASSERT_NE(ui, nullptr);
        const int id = game::UIExtension::ShowUIForm(*ui, game::UIViews::GameUIForm);
        for (int i = 0; i < 10 && !ui->has_ui_form(id); ++i) Frame();
        fw::UIForm* form = ui->get_ui_form(id);
        hud = form ? dynamic_cast<GameUIForm*>(form->logic()) : nullptr;
        ASSERT_NE(hud, nullptr) << "the HUD opens";
    }

    // Shows level `levelId` (in play with the HUD, or as the menu's preview) and waits for
    // its car; null on failure.
    LevelEntity* ShowLevel(int levelId, bool preview = false) {
        const LevelTable* row = levels ? levels->get_row(levelId) : nullptr;
        if (!row) return nullptr;
        fw::ParamDictPtr p = fw::make_params();
        if (preview) {
            p->set("IsPreview", true);
        } else {
            p->set("GameUI", hud);
            p->set("LevelTable", row);
            p->set("OnGameOver", LevelEntity::GameOverCallback(
                                     [this](int stars) { gameOvers.push_back(stars); }));
        }
        const int id = game::EntityExtension::ShowEntity(
            *entities, game::UtilityExt::Path::GetEntityPath(row->PfbName()), "LevelEntity",
            game::Const::EntityGroup::Level, p);
        RunUntil([&] { return entities->has_entity(id); }, 2);
        fw::Entity* e = entities->get_entity(id);
        level = e ? dynamic_cast<LevelEntity*>(e->logic()) : nullptr;
        if (!level) return nullptr;
        RunUntil([&] { return Car() != nullptr; }, 2);
        return Car() ? level : nullptr;
    }
    // The level's current car once it is shown (in preview too).
    VehicleEntity* Car() const {
        fw::Entity* e = level ? entities->get_entity(level->curVehicleId) : nullptr;
        return e ? dynamic_cast<VehicleEntity*>(e->logic()) : nullptr;
    }
    // Puts the car at rest in `lot`, facing the lot's way.
    void Teleport(const ParkingLot& lot) {
        VehicleEntity* car = Car();
        car->node().set_position(lot.node().position());
        car->node().set_rotation(lot.node().rotation());
        car->rbody->set_velocity(engine::Vec3(0));
        car->rbody->set_angular_velocity(engine::Vec3(0));
    }
    // Parks the car in the current lot and waits for the fill to complete the mission.
    bool ParkInCurrentLot() {
        ParkingLot* lot = level->curParkingLot;
        if (!lot || !lot->IsTarget()) return false;
        Teleport(*lot);
        return RunUntil([&] { return !lot->IsTarget(); }, 4);
    }
    // Holds the stick at (h, v) through the input axes the joystick reads.
    void Hold(float h, float v, float seconds) {
        world.input().apply(engine::InputEvent::set_axis("Horizontal", h));
        world.input().apply(engine::InputEvent::set_axis("Vertical", v));
        Run(seconds);
    }
    void Damage(int times) {
        for (int i = 0; i < times; ++i) Car()->OnDamgeTrigger(level->curVehicleId, {});
    }
    engine::Color Checkmark(int i) const {
        return hud->missionNode->child(static_cast<size_t>(i))
            ->find("Checkmark")
            ->get_component<engine::Image>()
            ->color;
    }
    int Cones() const {
        auto* group = entities->get_entity_group("Default");
        return group ? static_cast<int>(group->entity_count()) : 0;
    }

    fw::EntityComponent* entities = nullptr;
    fw::DataTable<LevelTable>* levels = nullptr;
    GameUIForm* hud = nullptr;
    LevelEntity* level = nullptr;
    std::vector<int> gameOvers;
};

TEST_F(LevelTest, MissionsFollowTheLotsInOrderWithAPauseBetweenAndTheLastEndsTheLevel) {
    ASSERT_NE(ShowLevel(3), nullptr);
    ASSERT_EQ(level->targetLotList.size(), 3u);
    EXPECT_EQ(level->curMissionIdx, 0);
    EXPECT_TRUE(level->targetLotList[0]->IsTarget());
    EXPECT_TRUE(Car()->CanControl());
    EXPECT_EQ(Checkmark(0), GameUIForm::MissionYellow);
    EXPECT_EQ(hud->missionNode->child(2)->active_self(), true);

    for (size_t i = 0; i + 1 < level->targetLotList.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ParkInCurrentLot());
        EXPECT_EQ(Checkmark(static_cast<int>(i)), GameUIForm::MissionGreen);
        EXPECT_FALSE(Car()->CanControl()) << "no control between missions";
        Run(1.8f);
        EXPECT_EQ(level->curMissionIdx, static_cast<int>(i));
        for (ParkingLot* lot : level->targetLotList) EXPECT_FALSE(lot->IsTarget());
        Run(0.3f);
        EXPECT_EQ(level->curMissionIdx, static_cast<int>(i + 1)) << "2 seconds later";
        EXPECT_TRUE(level->targetLotList[i + 1]->IsTarget());
        EXPECT_TRUE(Car()->CanControl());
        EXPECT_EQ(Checkmark(static_cast<int>(i + 1)), GameUIForm::MissionYellow);
    }
    EXPECT_TRUE(gameOvers.empty());
    ASSERT_TRUE(ParkInCurrentLot());
    EXPECT_EQ(gameOvers, std::vector<int>{3});
    EXPECT_TRUE(level->gameOver);
    EXPECT_FALSE(Car()->CanControl());
    Run(3);
    EXPECT_EQ(gameOvers.size(), 1u) << "the end is reported once";
}

TEST_F(LevelTest, HidingDuringThePauseStartsNothingAndTheNextShowStartsOver) {
    ASSERT_NE(ShowLevel(2), nullptr);
    LevelEntity* first = level;
    std::vector<ParkingLot*> lots = level->targetLotList;
    Damage(3);
    ASSERT_TRUE(ParkInCurrentLot());
    entities->hide_entity(level->id());
    Run(3);
    for (ParkingLot* lot : lots) EXPECT_FALSE(lot->IsTarget()) << "no mission after the hide";
    EXPECT_TRUE(gameOvers.empty());

    ASSERT_NE(ShowLevel(2), nullptr);
    EXPECT_EQ(level, first) << "the pooled course is reused";
    EXPECT_EQ(level->curMissionIdx, 0);
    EXPECT_TRUE(level->targetLotList[0]->IsTarget());
    EXPECT_FALSE(level->targetLotList[1]->IsTarget());
    EXPECT_EQ(level->CurHp(), 6);
    EXPECT_EQ(level->StarNum(), 3);
    EXPECT_EQ(Checkmark(0), GameUIForm::MissionYellow);
    EXPECT_EQ(Checkmark(1).a, 0) << "pending";
    EXPECT_TRUE(Car()->CanControl());
}

TEST_F(LevelTest, EveryHitCostsOnePointAndTheStarsFollowTheLimits) {
    ASSERT_NE(ShowLevel(1), nullptr);  // StarLimit 2,4,6
    ASSERT_EQ(level->LvTable()->StarLimit(), glm::ivec3(2, 4, 6));
    EXPECT_EQ(level->CurHp(), 6);
    EXPECT_EQ(level->StarNum(), 3);
    EXPECT_FLOAT_EQ(hud->hpSlider->max_value, 6);
    struct Step {
        int hp, stars;
    };
    const Step afterHit[] = {{5, 3}, {4, 2}, {3, 2}, {2, 1}, {1, 1}};
    for (const Step& s : afterHit) {
        Damage(1);
        EXPECT_EQ(level->CurHp(), s.hp);
        EXPECT_EQ(level->StarNum(), s.stars) << "at " << s.hp;
        EXPECT_EQ(Car()->ImpactLevel(), s.stars) << "the car dents more easily";
        EXPECT_TRUE(gameOvers.empty());
    }
    Car()->OnDamgeTrigger(level->curVehicleId + 1000, {});  // another car's report
    EXPECT_EQ(level->CurHp(), 1);
    Damage(1);
    EXPECT_EQ(level->CurHp(), 0);
    EXPECT_EQ(level->StarNum(), 0);
    EXPECT_EQ(gameOvers, std::vector<int>{0}) << "the last hit point loses the level";
    EXPECT_FALSE(Car()->CanControl());
    Run(0.5f);
    EXPECT_FLOAT_EQ(hud->hpSlider->value(), 0);
    Damage(2);
    EXPECT_EQ(gameOvers.size(), 1u) << "hits after the end change nothing";
}

TEST_F(LevelTest, WritingHitPointsClampsToTheLevelsRange) {
    ASSERT_NE(ShowLevel(2), nullptr);
    struct Case {
        int write, hp, stars;
    };
    for (Case c : {Case{99, 6, 3}, Case{-4, 0, 0}, Case{3, 3, 2}, Case{6, 6, 3}}) {
        level->SetCurHp(c.write);
        EXPECT_EQ(level->CurHp(), c.hp) << c.write;
        EXPECT_EQ(level->StarNum(), c.stars) << c.write;
    }
    EXPECT_TRUE(gameOvers.empty()) << "only damage ends a level";
}

TEST_F(LevelTest, TheGuideLineFollowsThePathToAFinishOrRunsFromTheCarToACheckpoint) {
    // Level 1's only lot is its finish: the line follows the path and no banner shows.
    ASSERT_NE(ShowLevel(1), nullptr);
    engine::LineRenderer* line = level->arrowLine;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->node().active_self());
    EXPECT_EQ(line->sorting_order, 10);
    engine::Node* path = level->node().find_child("PathPoints");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(line->position_count(), path->child_count());
    Run(0.5f);
    for (size_t i = 0; i < path->child_count(); ++i)
        EXPECT_EQ(line->positions[i], path->child(i)->position());
    EXPECT_FALSE(hud->missionTip->node().active_self());
    entities->hide_entity(level->id());

    ASSERT_NE(ShowLevel(2), nullptr);  // a checkpoint first
    line = level->arrowLine;
    Hold(0, 1, 0.5f);  // the line keeps up with the moving car
    ASSERT_EQ(line->position_count(), 3u);
    const engine::Vec3 car = Car()->node().position(),
                       lot = level->curParkingLot->node().position();
    EXPECT_NEAR(glm::distance(line->positions[0], engine::Vec3(car.x, 0.2f, car.z)), 0, 0.3f);
    EXPECT_NEAR(glm::distance(line->positions[2], engine::Vec3(lot.x, 0.2f, lot.z)), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(line->positions[1], (line->positions[0] + line->positions[2]) * 0.5f),
                0, 1e-4f);
    EXPECT_TRUE(hud->missionTip->node().active_self()) << "two lots: the banner shows";

    // Bold enough to follow: a wide band of chevrons that run toward the lot.
    EXPECT_GE(line->start_width, 0.5f);
    EXPECT_NE(line->shared_material()->main_texture(), nullptr);
    auto offset = [&] { return line->shared_material()->get_color("_MainTex_ST", {}).b; };
    const float before = offset();
    Run(0.1f);
    EXPECT_LT(offset(), before) << "the pattern moves from the car toward the lot";
}

TEST_F(LevelTest, BorderConesStandAtEachCornerAndEveryTwoUnitsBack) {
    ASSERT_NE(ShowLevel(1), nullptr);  // a 10 x 26 outline
    Run(0.2f);
    // Sides of 10 and 26 units: 5 and 13 cones each, none twice at a corner.
    EXPECT_EQ(level->coneIds.size(), 36u);
    EXPECT_EQ(Cones(), 36);
    std::vector<engine::Vec3> spots;
    for (int id : level->coneIds) {
        fw::Entity* e = entities->get_entity(id);
        ASSERT_NE(e, nullptr);
        spots.push_back(e->node()->position());
    }
    for (size_t i = 0; i < spots.size(); ++i)
        for (size_t j = i + 1; j < spots.size(); ++j)
            EXPECT_GT(glm::distance(spots[i], spots[j]), 1.5f) << i << " and " << j;
    EXPECT_NEAR(glm::distance(spots[0], engine::Vec3(5, 0, -14)), 0, 1e-4f) << "at B first";
    EXPECT_NEAR(glm::distance(spots[4], engine::Vec3(-3, 0, -14)), 0, 1e-4f) << "2 from A";

    // Hiding the level takes its cones and its car along.
    const int carId = level->curVehicleId;
    entities->hide_entity(level->id());
    Run(0.1f);
    EXPECT_EQ(Cones(), 0);
    EXPECT_FALSE(entities->has_entity(carId));
}

TEST_F(LevelTest, ChoosingAnotherCarRespawnsItUntilTheLevelIsOver) {
    ASSERT_NE(ShowLevel(2), nullptr);
    game::UserDataComponent* user = game::GF::UserData();
    const int firstId = level->curVehicleId;
    user->SetCAR_SKIN_ID(3);
    ASSERT_TRUE(RunUntil([&] { return level->curVehicleId != firstId && Car(); }, 2));
    EXPECT_FALSE(entities->has_entity(firstId));
    EXPECT_EQ(Car()->CarData()->Id(), 3);
    EXPECT_TRUE(Car()->CanControl()) << "the new car is driven";
    const engine::Vec3 spawn = level->spawnCarNode.lock()->position();
    EXPECT_LT(glm::distance(Car()->node().position(), spawn), 1.0f);

    Damage(6);
    ASSERT_EQ(gameOvers, std::vector<int>{0});
    const int lastId = level->curVehicleId;
    user->SetCAR_SKIN_ID(4);
    Run(0.5f);
    EXPECT_EQ(level->curVehicleId, lastId) << "no respawn after the end";
}

TEST_F(LevelTest, PreviewShowsCourseAndCarButRunsNoMission) {
    ASSERT_NE(ShowLevel(3, true), nullptr);
    EXPECT_TRUE(level->isPreview);
    EXPECT_EQ(level->GameUi(), nullptr);
    for (ParkingLot* lot : level->targetLotList) EXPECT_FALSE(lot->IsTarget());
    Run(0.2f);
    EXPECT_FALSE(Car()->CanControl());
    EXPECT_EQ(level->CurVehicle(), nullptr) << "never driven in preview";
    EXPECT_FALSE(level->arrowLine->node().active_self());
    game::CameraFollower* follower = game::CameraFollower::Instance();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->Target(), &Car()->node());
    EXPECT_FLOAT_EQ(follower->distance, 12);
    EXPECT_FLOAT_EQ(follower->height, 5);
    EXPECT_FLOAT_EQ(follower->offsetAngle, 150);

    const engine::Vec3 before = Car()->node().position();
    Hold(0, 1, 2);
    EXPECT_LT(glm::distance(Car()->node().position(), before), 0.3f) << "the stick does nothing";
    EXPECT_TRUE(gameOvers.empty());
}

TEST_F(LevelTest, EveryShippedCourseHasItsLotsSpawnPointAndOutline) {
    game_test::LogCapture log;
    int checked = 0;
    for (size_t i = 0; i < levels->count(); ++i) {
        const LevelTable& row = *levels->row_at(i);
        const std::string asset = game::UtilityExt::Path::GetEntityPath(row.PfbName());
        if (!assets.exists(asset)) continue;  // courses not built yet
        SCOPED_TRACE(row.PfbName());
        ++checked;
        std::string error;
        engine::Node* course =
            engine::instantiate_template(world, *assets.read(asset), asset, nullptr, &error);
        ASSERT_NE(course, nullptr) << error;
        engine::Node* lots = course->find_child("Lots");
        ASSERT_NE(lots, nullptr);
        auto list = lots->get_components_in_children<ParkingLot>(true);
        ASSERT_GE(list.size(), 1u);
        ASSERT_LE(list.size(), 6u) << "the HUD's row of mission points fits six";
        EXPECT_TRUE(list.back()->IsEndTarget()) << "the last lot is the finish";
        for (size_t k = 0; k + 1 < list.size(); ++k) EXPECT_FALSE(list[k]->IsEndTarget());
        EXPECT_NE(course->find_child("SpawnPoint"), nullptr);
        engine::Node* outline = course->find_child("MoveRectangle");
        ASSERT_NE(outline, nullptr);
        EXPECT_GE(outline->child_count(), 3u);
        EXPECT_NE(course->find_child("PathPoints"), nullptr) << "toward the finish";
        course->destroy();
    }
    EXPECT_GE(checked, 5);
    // Played, each course starts without a warning or error.
    for (int id = 1; id <= checked; ++id) {
        SCOPED_TRACE(id);
        ASSERT_NE(ShowLevel(id), nullptr);
        Run(0.5f);
        EXPECT_EQ(level->CurHp(), level->LvTable()->StarLimit().z);
        EXPECT_TRUE(Car()->CanControl());
        entities->hide_entity(level->id());
        Run(0.1f);
    }
    for (auto& [l, m] : log.lines) EXPECT_EQ(l, engine::LogLevel::Info) << m;
}

// Level 1's steering hint goes once the player drives, and at the latest when the level
// ends (a level that ends while the hint still plays must not leave it on screen); the
// guide line goes at the end too.
TEST_F(LevelTest, TheSteeringHintGoesOnceThePlayerDrivesOrTheLevelEnds) {
    ASSERT_NE(ShowLevel(1), nullptr);
    Run(GameUIForm::GuideDelaySeconds + 0.1f);
    ASSERT_TRUE(hud->guideNode->active_self()) << "the hint plays";
    Hold(0, 0, 0.5f);
    EXPECT_TRUE(hud->guideNode->active_self()) << "a stick at rest is not driving";
    Hold(0.3f, 0, kStep);
    EXPECT_FALSE(hud->guideNode->active_self()) << "gone at the first push";
    Run(2);
    EXPECT_FALSE(hud->guideNode->active_self()) << "and stays gone";
    Hold(0, 0, kStep);
    entities->hide_entity(level->id());
    Frame();

    ASSERT_NE(ShowLevel(1), nullptr);
    Run(GameUIForm::GuideDelaySeconds + 0.1f);
    ASSERT_TRUE(hud->guideNode->active_self());
    Damage(level->CurHp());  // lost without touching the stick
    ASSERT_EQ(gameOvers, std::vector<int>{0});
    EXPECT_FALSE(hud->guideNode->active_self());
    EXPECT_FALSE(level->arrowLine->node().active_self()) << "nor the guide line";
    Run(GameUIForm::GuideLoops * 2.f + 1);
    EXPECT_FALSE(hud->guideNode->active_self()) << "its loops do not bring it back";
}

// The seed of an autopilot: steers through the joystick's input axes toward the lot.
TEST_F(LevelTest, ACarSteeredAtTheFirstLotParksThereAndWinsLevelOne) {
    ASSERT_NE(ShowLevel(1), nullptr);
    ParkingLot* lot = level->curParkingLot;
    ASSERT_NE(lot, nullptr);
    engine::Input& input = world.input();
    auto steer = [&] {
        engine::Node& car = Car()->node();
        const engine::Vec3 to = lot->node().position() - car.position();
        const float distance = glm::length(engine::Vec2(to.x, to.z));
        const engine::Vec3 f = car.forward();
        // Signed angle from the car's heading to the lot, + to the right.
        const float angle =
            glm::degrees(std::atan2(f.z * to.x - f.x * to.z, f.x * to.x + f.z * to.z));
        input.apply(engine::InputEvent::set_axis("Horizontal", std::clamp(angle / 30, -1.f, 1.f)));
        // Slows down on the way in so as to stop in the bay, not past it.
        const float speed = glm::length(Car()->rbody->velocity());
        const bool push = distance > 0.5f && speed < 0.6f * distance + 0.3f;
        input.apply(engine::InputEvent::set_axis(
            "Vertical", push ? std::clamp(distance / 10, 0.3f, 1.f) : 0.f));
    };
    EXPECT_TRUE(RunUntil(
        [&] {
            steer();
            return !gameOvers.empty();
        },
        20));
    EXPECT_EQ(gameOvers, std::vector<int>{3});
    // A finish accepts the car once its footprint is in the bay.
    EXPECT_TRUE(lot->InBay(Car()->node()))
        << "stopped in the bay, " << world.time().time << " s after the start";
}

// Destroyed outside the managers (a restart, a scene unload), the level and the HUD leave
// nothing that reaches them: not their event handlers, not the car's callbacks, not their
// tweens. Under the sanitizer build a stale pointer here is a use-after-free.
TEST_F(LevelTest, ALevelAndHudDestroyedOutsideTheManagersLeaveNothingPointingAtThem) {
    ASSERT_NE(ShowLevel(1), nullptr);  // level 1: the steering hint is pending 0.4 s
    VehicleEntity* car = Car();
    const int carId = level->curVehicleId;
    Damage(1);  // the HUD's bar tweens
    fw::EventComponent* events = game::GF::Event();
    const int dataHandlers = events->count(game::UserDataChangedEventArgs::EventId);
    const int showHandlers = events->count(fw::ShowEntitySuccessEventArgs::EventId);

    level->node().destroy();
    hud->node().destroy();
    EXPECT_EQ(events->count(game::UserDataChangedEventArgs::EventId), dataHandlers - 2)
        << "both handlers end with their nodes, before the memory goes";
    EXPECT_EQ(events->count(fw::ShowEntitySuccessEventArgs::EventId), showHandlers - 1);
    Frame();  // the destroyed nodes are freed

    // The events they listened to, the car's reports, and time for every tween.
    game::UserDataComponent* user = game::GF::UserData();
    user->SetMONEY(user->MONEY() + 10);
    user->SetCAR_SKIN_ID(3);
    auto shown = events->acquire<fw::ShowEntitySuccessEventArgs>();
    shown->entity_id = carId;
    shown->entity = entities->get_entity(carId);
    events->fire_now(nullptr, std::move(shown));
    ASSERT_EQ(entities->get_entity(carId) ? entities->get_entity(carId)->logic() : nullptr, car)
        << "the car lives on";
    if (car->OnDamgeTrigger) car->OnDamgeTrigger(carId, {});
    if (car->OnParkedTrigger) car->OnParkedTrigger();
    EXPECT_FALSE(car->CanControl()) << "the level let its car go";
    Run(3);
    EXPECT_TRUE(gameOvers.empty());
}

// The level holds the HUD by a weak handle: a HUD destroyed mid-level is skipped, and a car
// destroyed outside the entity manager is simply gone until the next one comes.
TEST_F(LevelTest, ALevelPlaysOnWhenItsHudOrCarIsDestroyedByOthers) {
    ASSERT_NE(ShowLevel(3), nullptr);
    ASSERT_NE(level->GameUi(), nullptr);
    hud->node().destroy();
    EXPECT_EQ(level->GameUi(), nullptr) << "at once";
    Frame();
    Damage(1);
    EXPECT_EQ(level->CurHp(), level->LvTable()->StarLimit().z - 1);
    ASSERT_TRUE(ParkInCurrentLot());
    Run(2.5f);
    EXPECT_EQ(level->curMissionIdx, 1) << "the next mission starts without a HUD";

    Car()->node().destroy();
    EXPECT_EQ(level->CurVehicle(), nullptr);
    EXPECT_FALSE(game::GF::BuiltinView()->Joystick()->joystick_enabled())
        << "the destroyed car took its joystick along";
    Hold(0, 1, 0.5f);
    game::GF::UserData()->SetCAR_SKIN_ID(2);
    ASSERT_TRUE(RunUntil([&] { return level->CurVehicle() != nullptr; }, 2));
    EXPECT_TRUE(Car()->CanControl());
    EXPECT_TRUE(gameOvers.empty());
}

// A course played from a stick recorded per physics step. The recording is fed in a
// FixedPhysics system, before the step's fixed updates read it, as an autopilot or a
// replay does; the trajectory hash covers the car's pose at every step.
class StickReplay : public LevelTest {
  public:
    void TestBody() override {}
    uint64_t Play(double frameSeconds, const std::vector<engine::Vec2>& stick) {
        if (!ShowLevel(2)) {
            ADD_FAILURE() << "level 2 shows";
            return 0;
        }
        uint64_t hash = 1469598103934665603ull;  // FNV-1a over the pose's bits
        auto mix = [&](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i)
                hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
        };
        size_t step = 0;
        world.add_system(
            engine::Phase::FixedPhysics,
            [&] {
                if (step >= stick.size()) return;
                const engine::Node& car = Car()->node();
                const engine::Vec3 p = car.position();
                const engine::Quat q = car.rotation();
                for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
                world.input().apply(
                    engine::InputEvent::set_axis("Steer.Horizontal", stick[step].x));
                world.input().apply(engine::InputEvent::set_axis("Steer.Vertical", stick[step].y));
                ++step;
            },
            -100);
        while (step < stick.size()) world.frame(frameSeconds);
        EXPECT_TRUE(gameOvers.empty());
        return hash;
    }
};

// Forward with a weaving wheel, a stop, then back: 4 seconds of steps.
std::vector<engine::Vec2> RecordedStick(float steerScale) {
    std::vector<engine::Vec2> stick;
    for (int i = 0; i < 200; ++i) {
        const float h = steerScale * std::sin(static_cast<float>(i) * 0.07f);
        const float v = i < 110 ? 1.f : i < 140 ? 0.f : -0.6f;
        stick.push_back({h, v});
    }
    return stick;
}

uint64_t PlayStick(double frameSeconds, const std::vector<engine::Vec2>& stick) {
    StickReplay run;
    return run.Play(frameSeconds, stick);
}

TEST(LevelReplay, ARecordedStickDrivesTheSameWayEveryTimeAndAtAnyFrameRate) {
    const std::vector<engine::Vec2> stick = RecordedStick(0.8f);
    const uint64_t first = PlayStick(1.0 / 60, stick);
    EXPECT_EQ(PlayStick(1.0 / 60, stick), first) << "replayed";
    EXPECT_EQ(PlayStick(1.0 / 30, stick), first) << "at 30 frames a second";
    EXPECT_EQ(PlayStick(engine::Time::fixed_delta_time, stick), first) << "one step a frame";
    EXPECT_NE(PlayStick(1.0 / 60, RecordedStick(0.7f)), first) << "the hash sees the stick";
}

}  // namespace
