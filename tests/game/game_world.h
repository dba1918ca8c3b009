#pragma once
// The headless game world most game tests start from: the shipped assets, a 720x1280
// screen, the UI and tween systems, and the engine, framework and game components
// registered. A test names the optional parts it needs (physics, the game's UI forms,
// the level, the scripted input) and builds its own launch scene from templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/components.h"
#include "engine/render/renderer.h"
#include "engine/ui/register.h"
#include "framework/core/core_components.h"
#include "framework/runtime/runtime_components.h"
#include "framework/ui/ui_component.h"
#include "game/ads/ads_components.h"
#include "game/core/core_components.h"
#include "game/level/camera_follower.h"
#include "game/level/level_components.h"
#include "game/ui/custom_ui_group_helper.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/level_ui_form.h"
#include "game/ui/menu_ui_form.h"
#include "game/ui/shop_ui_form.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace game_test {

// The UI camera of the launch scene: orthographic, fitted to the screen by GF.
inline constexpr const char* kUICameraTemplate = R"({
  "name": "UICamera",
  "components": [ { "type": "Camera", "orthographic": true }, { "type": "ScreenSizeFitter" } ]
})";

// The optional parts of a world. Every component type of the program is registered.
struct WorldParts {
    bool physics = false;         // a physics world for the colliders and bodies
    bool scripted_input = false;  // `script` feeds the world's input
};

class GameWorldTest : public ::testing::Test {
  protected:
    explicit GameWorldTest(WorldParts parts)
        : physics(parts.physics ? std::make_unique<engine::PhysicsWorld>(world) : nullptr) {
        world.set_assets(&assets);
        world.set_service<tween::TweenManager>(tweens.get());
        world.screen().resize(720, 1280);
        // Every component type the program knows: one list (app/components.cpp).
        app::register_all_components(world.registry());
        if (parts.scripted_input) world.input().add_source(&script);
    }
    // Fixtures holding services of their own destroy the scene first themselves; doing
    // it again here is harmless.
    ~GameWorldTest() override {
        world.destroy_all();
        world.frame(0);
    }

    // The scene object built from template `json` (named `file` in errors); fails the
    // test and returns null when it does not build.
    engine::Node* Instantiate(const char* json, const char* file) {
        std::string error;
        engine::Node* node = engine::instantiate_template(world, json, file, nullptr, &error);
        EXPECT_NE(node, nullptr) << error;
        return node;
    }

    engine::FileAssetSource assets{PP_SOURCE_DIR "/assets"};
    engine::World world;
    std::unique_ptr<engine::UiSystem> ui_system = std::make_unique<engine::UiSystem>(world);
    std::unique_ptr<tween::TweenManager> tweens = std::make_unique<tween::TweenManager>(world);
    std::unique_ptr<engine::PhysicsWorld> physics;
    engine::ScriptedInput script;
};

}  // namespace game_test
