/*
 * Test fixture that plays shipped levels without a window. Its constructor builds the cameras and
 * the framework node, runs one frame, then registers entity logics, loads the three tables and
 * opens the HUD, each step relying on those before it. A test then calls ShowLevel, advances time
 * with Frame or RunUntil, reads the stars collected in gameOvers, and calls HideLevel before
 * showing another level. Forms and entities are awaited over frames rather than expected at once.
 */
#pragma once
// A headless world in which a level is played: the launch scene's framework node with
// what a level reaches through GF (events, resources, tables, settings, player data,
// entities, the UI manager with its root canvas and the steering joystick with its steering
// picture), the UI and main
// cameras, the shipped car, level and UI tables, and the HUD. Frames are one physics step
// long, as the game's fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"
#include "game/level/entity_extension.h"
#include "game/level/level_entity.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/ui_extension.h"
#include "game_world.h"
#include "test_support.h"

namespace game_test {

// References between nodes are paths relative to the node holding the component: the joystick path
// starts at GameFramework, while "./Base/Handle" starts at Steer. Renaming or moving a node means
// changing these paths too.
inline constexpr const char* kPlayFrameworkTemplate = R"({
  "name": "GameFramework",
  "components": [
    { "type": "EventComponent" },
    { "type": "ResourceComponent", "mode": "Package" },
    { "type": "DataTableComponent" },
    { "type": "LocalizationComponent" },
    { "type": "SettingComponent" },
    { "type": "ConfigComponent" },
    { "type": "UserDataComponent" },
    { "type": "EntityComponent", "groups": ["Default", "Effect", "Cars", "Level", "UnRecycle"] },
    { "type": "UIComponent", "groups": ["UIForm", {"name": "Dialog", "depth": 1}, {"name": "Tips", "depth": 2}],
      "group_helper": "CustomUIGroupHelper" },
    { "type": "GF" },
    { "type": "BuiltinViewComponent", "joystick": "./UICanvasRoot/Steer" } ],
  "children": [ {
    "name": "UICanvasRoot",
    "components": [ { "type": "RectTransform", "size_delta": [720, 1280] }, { "type": "Canvas", "camera": "UICamera" }, { "type": "CanvasScaler" } ],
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

inline constexpr const char* kPlayMainCameraTemplate = R"({
  "name": "MainCamera", "components": [ { "type": "Camera" }, { "type": "CameraFollower" } ]
})";

class LevelPlayTest : public GameWorldTest {
  protected:
    static constexpr float kStep = engine::Time::fixed_delta_time;

    LevelPlayTest() : GameWorldTest({.physics = true}) {
        // The cameras come before the framework, whose canvas refers to its camera by the name
        // UICamera.
        for (const char* camera : {kUICameraTemplate, kPlayMainCameraTemplate})
            Instantiate(camera, "camera.json");
        engine::Node* framework = Instantiate(kPlayFrameworkTemplate, "framework.json");
        if (auto* config = framework ? framework->get_component<fw::ConfigComponent>() : nullptr) {
            EXPECT_TRUE(config->parse_config(kTestConfig));
        }
        Frame();  // GF collects the services
        entities = game::GF::Entity();
        // ADD_FAILURE is not fatal, so the test body still runs after this return, with levels and
        // hud left null. ShowLevel then returns null instead of using them.
        if (!entities) {
            ADD_FAILURE() << "no entity manager";
            return;
        }
        // Has to precede ShowLevel, which asks for its logic by the name "LevelEntity".
        game::EntityExtension::RegisterEntityLogics(entities->logic_registry());
        fw::DataTableComponent* tables = game::GF::DataTable();
        std::string error;
        EXPECT_TRUE(tables->CreateDataTable<game::CarTable>()->parse_text(
            ReadShipped("MainGame/DataTable/CarTable.txt"), {}, error))
            << error;
        levels = tables->CreateDataTable<game::LevelTable>();
        EXPECT_TRUE(levels->parse_text(ReadShipped("MainGame/DataTable/LevelTable.txt"), {}, error))
            << error;
        EXPECT_TRUE(tables->CreateDataTable<game::UITable>()->parse_text(
            ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        OpenHud();
    }

    void Frame() { world.frame(kStep); }
    // Runs frames until `done` holds, at most `seconds`; whether it came to hold.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        // Rounding keeps the frame count exact where the float quotient falls just short of a
        // whole number: with a step of 0.02 s, 2 seconds give 100 frames, never 99.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kStep)); i < n; ++i) {
            // Testing before the frame means a condition that already holds costs no time.
            if (done()) return true;
            Frame();
        }
        // The last frame may have fulfilled the condition, so it is tested once more; with zero
        // seconds this is the only test.
        return done();
    }

    // A void method of its own because the ASSERT macros return from the enclosing function and
    // cannot be used in a constructor. A failure here leaves hud null.
    void OpenHud() {
        fw::UIComponent* ui = game::GF::UI();
        ASSERT_NE(ui, nullptr);
        const int id = game::UIExtension::ShowUIForm(*ui, game::UIViews::GameUIForm);
        // The form may take some frames to appear; after ten the lookup below decides.
        for (int i = 0; i < 10 && !ui->has_ui_form(id); ++i) Frame();
        fw::UIForm* form = ui->get_ui_form(id);
        hud = form ? dynamic_cast<game::GameUIForm*>(form->logic()) : nullptr;
        ASSERT_NE(hud, nullptr) << "the HUD opens";
    }

    // Shows level `levelId` in play with the HUD and waits for its car; null on failure.
    game::LevelEntity* ShowLevel(int levelId) {
        const game::LevelTable* row = levels ? levels->get_row(levelId) : nullptr;
        if (!row) return nullptr;
        fw::ParamDictPtr p = fw::make_params();
        p->set("GameUI", hud);
        p->set("LevelTable", row);
        // The callback captures this fixture, so the level must not call it after the fixture is
        // gone.
        p->set("OnGameOver", game::LevelEntity::GameOverCallback(
                                 [this](int stars) { gameOvers.push_back(stars); }));
        const int id = game::EntityExtension::ShowEntity(
            *entities, game::UtilityExt::Path::GetEntityPath(row->PfbName()), "LevelEntity",
            game::Const::EntityGroup::Level, p);
        RunUntil([&] { return entities->has_entity(id); }, 2);
        fw::Entity* e = entities->get_entity(id);
        level = e ? dynamic_cast<game::LevelEntity*>(e->logic()) : nullptr;
        if (!level) return nullptr;
        // The car may arrive later than the level entity, so it gets its own two seconds. If it
        // never comes, the result is null but the level member stays set, and HideLevel can still
        // remove the entity.
        RunUntil([&] { return level->CurVehicle() != nullptr; }, 2);
        return level->CurVehicle() ? level : nullptr;
    }
    void HideLevel() {
        if (level) entities->hide_entity(level->id());
        // Dropped before the frame runs, so the fixture holds no pointer to a level being hidden.
        level = nullptr;
        gameOvers.clear();
        Frame();
    }

    fw::EntityComponent* entities = nullptr;
    fw::DataTable<game::LevelTable>* levels = nullptr;
    game::GameUIForm* hud = nullptr;
    game::LevelEntity* level = nullptr;
    // Stars from each game-over call, in order of arrival, until HideLevel clears them.
    std::vector<int> gameOvers;
};

}  // namespace game_test
