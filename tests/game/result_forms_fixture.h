#pragma once
// The form fixture over the shipped content for the result and unlock screens: the shipped
// UI table, car table, templates, pictures and car templates (the resource manager reads
// the repository's assets folder), the player data store, the ads gateway (ads skipped, so
// a rewarded ad pays at once) with its analytics journal, the entity groups of the launch
// scene and GF. `Base` is the headless form fixture or its offscreen variant.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/components.h"
#include "engine/physics/register.h"
#include "engine/render/renderer.h"
#include "game/ads/ad_component.h"
#include "game/ads/ads_components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/data/car_table.h"
#include "game/data/level_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/ui/game_over_ui_form.h"
#include "game/ui/reward_ui_form.h"
#include "platform/physics.h"
#include "test_support.h"
#include "ui_form_fixture.h"

namespace game_test {

// Checks that the preview `camera` sees the whole body box (the "Collider" child) of `car`
// however it is turned: its eight corners inside the view every 30 degrees of a full turn.
// The car is left at its first heading.
inline void ExpectWholeInView(const engine::Camera& camera, engine::Node& car) {
    const engine::Node* body = car.find("Collider");
    const auto* box = body ? body->get_component<engine::BoxCollider>() : nullptr;
    ASSERT_NE(box, nullptr) << car.name() << " has no body box";
    const engine::Vec3 heading = car.euler_angles();
    const engine::Vec3 half = box->size() * 0.5f;
    for (float yaw = 0; yaw < 360; yaw += 30) {
        car.set_euler_angles({0, yaw, 0});
        for (int k = 0; k < 8; ++k) {
            const engine::Vec3 corner =
                box->center() + engine::Vec3(k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y,
                                             k & 4 ? half.z : -half.z);
            const engine::Vec3 v = camera.world_to_viewport_point(body->transform_point(corner));
            EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1)
                << car.name() << " at " << yaw << " degrees: corner " << k << " at " << v.x << ", "
                << v.y;
        }
    }
    car.set_euler_angles(heading);
}

inline const char* kResultConfig =
    "#\tName\tType\tValue\n"
    "\tDEFAULT_COINS\tint\t200\n"
    "\tAD_REWARD_MULTI\tint\t3\n"
    "\tUNLOCK_PROGRESS_LV\tint\t20\n"
    "\tUNLOCK_PROGRESS_AD\tint\t30\n";

template <class Base>
class ResultFormsTestOf : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        this->Frames(1);
        ASSERT_EQ(game::GF::AD(), ad);
    }
    void AddFrameworkParts() override {
        Base::AddFrameworkParts();
        engine::World& world = this->world;
        app::register_all_components(world.registry());
        world.set_assets(&shipped);
        this->resources->set_root(PP_SOURCE_DIR "/assets");
        auto* uiTable = this->tables->template get_data_table<game::UITable>();
        uiTable->remove_all_rows();
        std::string error;
        ASSERT_TRUE(uiTable->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        auto* cars = this->tables->template CreateDataTable<game::CarTable>();
        ASSERT_TRUE(cars->parse_text(ReadShipped("MainGame/DataTable/CarTable.txt"), {}, error))
            << error;
        // The launch scene's UI root: a canvas drawn by an orthographic UI camera, 100 canvas
        // units to the metre, so that world distances on the canvas are the game's.
        engine::Node& canvasRoot = this->ui->instance_root();
        if (!canvasRoot.template get_component<engine::Canvas>()) {
            engine::Node& camNode = world.create_node("UICamera");
            camNode.set_position({0, 0, -10});
            auto& camera = camNode.template add_component<engine::Camera>();
            camera.orthographic = true;
            camera.orthographic_size = 6.4f;
            camera.culling_mask = 1u << world.layers().index("UI");
            canvasRoot.template get_or_add_component<engine::RectTransform>();
            canvasRoot.template add_component<engine::Canvas>().set_render_camera(&camera);
            canvasRoot.template add_component<engine::CanvasScaler>().match_width_or_height = 0;
            canvasRoot.template add_component<engine::GraphicRaycaster>();
        }
        for (std::string_view group : {"Default", "Cars", "Level"})
            this->entities->add_entity_group(std::string(group));
        // As in the launch scene: hidden preview cars are not kept for reuse.
        this->entities->add_entity_group("UnRecycle", 0);

        folder.path = temp.path();
        world.set_service<fw::DataFolder>(&folder);
        world.set_service<sdk::AdNetwork>(&network);
        world.begin_batch();
        setting = &this->framework->template add_component<fw::SettingComponent>();
        config = &this->framework->template add_component<fw::ConfigComponent>();
        this->framework->template add_component<fw::DataNodeComponent>();
        user = &this->framework->template add_component<game::UserDataComponent>();
        ad = &this->framework->template add_component<game::ADComponent>();
        world.end_batch();
        ASSERT_TRUE(config->parse_config(kResultConfig));
        ad->skipAd = true;
    }

    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = this->ui->get_ui_form(serialId);
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    bool Open(int serialId) const { return this->ui->has_ui_form(serialId); }
    // Replaces a configuration value.
    void SetConfig(const std::string& name, int value) {
        config->remove_config(name);
        ASSERT_TRUE(config->add_config(name, std::to_string(value)));
    }

    // The analytics events sent so far: (name, description).
    std::vector<std::pair<std::string, std::string>> Sent() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& line : ad->analytics()->journal().PendingLines()) {
            const auto j = nlohmann::json::parse(line);
            out.emplace_back(j["event"], j["params"]["description"]);
        }
        return out;
    }
    // Whether an event of that name was sent whose description is `part` or, for a
    // publisher event (its parameters as JSON), has a parameter of that value.
    bool SentWith(const std::string& name, const std::string& part) const {
        for (const auto& [n, d] : Sent()) {
            if (n != name) continue;
            if (d == part || part.empty()) return true;
            const auto j = nlohmann::json::parse(d, nullptr, false);
            if (!j.is_object()) continue;
            for (const auto& [key, value] : j.items())
                if (value.is_string() && value.template get<std::string>() == part) return true;
        }
        return false;
    }

    engine::FileAssetSource shipped{PP_SOURCE_DIR "/assets"};
    TempFolder temp;
    fw::DataFolder folder;
    sdk::AdNetwork network{[] {
                               sdk::AdSettings s;
                               s.latency_seconds =
                                   1000;  // nothing loads: every ad is skipped anyway
                               s.seed = 1;
                               return s;
                           }(),
                           nullptr, true};
    fw::SettingComponent* setting = nullptr;
    fw::ConfigComponent* config = nullptr;
    game::UserDataComponent* user = nullptr;
    game::ADComponent* ad = nullptr;
};

// Where the level result procedure went: the play or the menu procedure, which only
// record their arrival ("Game:<level>" or "Menu").
struct Arrivals {
    std::vector<std::string> lines;
};
class ArrivingGameProcedure : public game::GameProcedure {
  public:
    explicit ArrivingGameProcedure(Arrivals& arrivals) : arrivals_(arrivals) {}
    void on_init(fw::ProcedureOwner&) override {}
    void on_enter(fw::ProcedureOwner& fsm) override {
        const int level = fsm.get_data<int>(game::MenuProcedure::LevelKey).value_or(-1);
        arrivals_.lines.push_back("Game:" + std::to_string(level));
    }
    void on_leave(fw::ProcedureOwner&, bool) override {}

  private:
    Arrivals& arrivals_;
};
class ArrivingMenuProcedure : public game::MenuProcedure {
  public:
    explicit ArrivingMenuProcedure(Arrivals& arrivals) : arrivals_(arrivals) {}
    void on_init(fw::ProcedureOwner&) override {}
    void on_enter(fw::ProcedureOwner&) override { arrivals_.lines.push_back("Menu"); }
    void on_update(fw::ProcedureOwner&, float, float) override {}
    void on_leave(fw::ProcedureOwner&, bool) override {}

  private:
    Arrivals& arrivals_;
};

// The result screen as the level result procedure opens it: the shipped level table, the
// car templates with physics, every car owned (so a win goes straight to the result
// screen), and the procedure between a recording play and menu procedure.
template <class Base>
class ResultFlowTestOf : public ResultFormsTestOf<Base> {
  protected:
    void SetUp() override {
        ResultFormsTestOf<Base>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        physics = std::make_unique<engine::PhysicsWorld>(this->world);
        std::string error;
        auto* levels = this->tables->template CreateDataTable<game::LevelTable>();
        ASSERT_TRUE(levels->parse_text(ReadShipped("MainGame/DataTable/LevelTable.txt"), {}, error))
            << error;
        const auto* cars = this->tables->template get_data_table<game::CarTable>();
        for (const game::CarTable* row : cars->get_all_rows()) this->user->AddOwnCar(row->Id());
    }
    void TearDown() override {
        fsm.reset();  // its leave still closes the screen
        ResultFormsTestOf<Base>::TearDown();
        physics.reset();
    }
    // Settles level `levelId` with `stars` through the procedure and returns the result
    // screen it opens (after its 1.5 s or 1 s wait); null when none opens.
    game::GameOverUIForm* OpenResult(int stars, int levelId = 1) {
        if (fsm) fsm->shutdown();
        std::vector<std::unique_ptr<fw::ProcedureBase>> list;
        list.push_back(std::make_unique<game::GameOverProcedure>());
        list.push_back(std::make_unique<ArrivingGameProcedure>(arrivals));
        list.push_back(std::make_unique<ArrivingMenuProcedure>(arrivals));
        fsm = std::make_unique<fw::Fsm>("Procedure", std::move(list));
        fsm->set_data<int>(std::string(game::GameProcedure::StarNumKey), stars);
        fsm->set_data<int>(std::string(game::GameProcedure::LevelIdKey), levelId);
        arrivals.lines.clear();
        EXPECT_TRUE(fsm->template start<game::GameOverProcedure>());
        procedure = fsm->template get_state<game::GameOverProcedure>();
        // The procedure's wait runs on game time: hurried, and back to normal once it opened.
        this->world.time().time_scale = 8;
        for (int i = 0; i < 60 && !this->Open(procedure->ResultFormId()); ++i) this->Frames(1);
        this->world.time().time_scale = 1;
        resultId = procedure->ResultFormId();
        return this->template Logic<game::GameOverUIForm>(resultId);
    }

    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<fw::Fsm> fsm;
    Arrivals arrivals;
    game::GameOverProcedure* procedure = nullptr;
    int resultId = -1;
};

}  // namespace game_test
