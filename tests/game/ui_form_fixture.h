#pragma once
// A headless world for the game's form tests: the framework's events, resources, data
// tables, localization, entities, sounds and UI manager (groups UIForm 0, Dialog 1, Tips 2
// with the game's group helper) and a started GF over a temporary assets folder, a UI
// table, form templates that carry a recording form class, and back-key presses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/components.h"
#include "engine/audio/audio_hookup.h"
#include "engine/audio/headless_audio.h"
#include "engine/ui/register.h"
#include "framework_runtime/temp_assets.h"
#include "game/core/const.h"
#include "game/data/ui_table.h"
#include "game/ui/custom_ui_group_helper.h"
#include "game/ui/ui_extension.h"
#include "game/ui/ui_form_base.h"
#include "test_support.h"

namespace game_test {

// Records its hooks as "<hook>:<serial id>" into the fixture's list (a world service).
struct FormJournal {
    std::vector<std::string> lines;
};

class RecordingForm : public game::UIFormBase {
  public:
    using UIFormBase::canvasGroup;
    using UIFormBase::isOnEscape;
    using UIFormBase::topBar;
    using UIFormBase::UICanvas;

  protected:
    void OnOpen(const fw::UserData& userData) override {
        UIFormBase::OnOpen(userData);
        Write("open");
    }
    void OnUIShowComplete() override {
        UIFormBase::OnUIShowComplete();
        Write("shown");
    }
    void OnClose(bool isShutdown, const fw::UserData& userData) override {
        UIFormBase::OnClose(isShutdown, userData);
        Write("close");
    }

  private:
    void Write(const std::string& hook) {
        if (auto* j = world().service<FormJournal>())
            j->lines.push_back(hook + ":" + std::to_string(serial_id()));
    }
};

// Ids, groups and animation codes of the test UI table.
inline const char* kUITable =
    "#\tId\t\tSortOrder\tUITemplate\tPauseCoveredUI\tUIGroup\tOpenAnimType\tCloseAnimType\tEscapeCl"
    "ose\n"
    "\t1\tHUD\t10\tHud\tFalse\tUIForm\t0\t0\tTrue\n"
    "\t2\tsettings\t20\tFading\tTrue\tDialog\t1\t1\tTrue\n"
    "\t4\ttips\t30\tTips\tFalse\tTips\t0\t0\tTrue\n"
    "\t5\tcommon\t21\tPlain\tFalse\tDialog\t0\t0\tTrue\n"
    "\t6\ttoast\t40\tToast\tFalse\tTips\t0\t0\tFalse\n"
    "\t8\tmenu\t11\tMenu\tFalse\tUIForm\t0\t0\tFalse\n";

// Every form template: a top bar 5 units below its anchor, an inactive localized label and
// a button with an id.
inline const char* kFormTemplate =
    R"({"components": [{"type": "RecordingForm", "topBar": "TopBar"}],
  "children": [
    {"name": "TopBar", "components": [{"type": "RectTransform", "anchored_position": [3, -5]}]},
    {"name": "Title", "active": false,
     "components": [{"type": "Text", "text": "raw"}, {"type": "LocalizationKey", "key": "TITLE"}]},
    {"name": "Unmarked", "components": [{"type": "Text", "text": "stays"}]},
    {"name": "Ok", "components": [{"type": "Button", "id": "OK"}]}]})";

// The UI camera (orthographic over the 720x1280 design) and the UI manager's root canvas
// on it, as the launch scene has them, so that forms can be drawn and tapped.
inline engine::Camera* AddUICamera(engine::World& world, fw::UIComponent& ui) {
    engine::Node& camNode = world.create_node("UICamera");
    camNode.set_position({0, 0, -10});
    auto* camera = &camNode.add_component<engine::Camera>();
    camera->orthographic = true;
    camera->orthographic_size = 6.4f;
    camera->culling_mask = 1u << world.layers().index("UI");
    engine::Node& canvasRoot = ui.instance_root();
    canvasRoot.get_or_add_component<engine::RectTransform>();
    canvasRoot.add_component<engine::Canvas>().set_render_camera(camera);
    canvasRoot.add_component<engine::CanvasScaler>().match_width_or_height = 0;
    canvasRoot.add_component<engine::GraphicRaycaster>();
    return camera;
}

class UIFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::register_all_components(world.registry());
        game::RegisterUIForm<RecordingForm>(world.registry(), "RecordingForm");
        for (const char* name : {"Hud", "Fading", "Tips", "Plain", "Toast", "Menu"})
            files.write(std::string("MainGame/Templates/UI/") + name + ".json", kFormTemplate);
        files.write("MainGame/Templates/Entity/Effect/Money.json", R"({"name": "Money"})");
        world.set_service<FormJournal>(&journal);
        world.set_service<tween::TweenManager>(&tweens);

        framework = &world.create_node("Framework");
        world.begin_batch();
        events = &framework->add_component<fw::EventComponent>();
        resources = &framework->add_component<fw::ResourceComponent>();
        resources->set_mode(fw::ResourceMode::Package);
        resources->set_root(files.root());
        tables = &framework->add_component<fw::DataTableComponent>();
        localization = &framework->add_component<fw::LocalizationComponent>();
        entities = &framework->add_component<fw::EntityComponent>();
        entities->add_entity_group("Effect");
        sound = &framework->add_component<fw::SoundComponent>();
        sound->add_sound_group({"Sound", 4});
        ui = &framework->add_component<fw::UIComponent>();
        ui->group_helper_type = "CustomUIGroupHelper";
        ui->add_ui_group("UIForm", 0);
        ui->add_ui_group("Dialog", 1);
        ui->add_ui_group("Tips", 2);
        world.end_batch();
        world.input().add_source(&script);

        auto* table = tables->CreateDataTable<game::UITable>();
        std::string error;
        ASSERT_TRUE(table->parse_text(kUITable, {}, error)) << error;
        localization->add_raw_string("TITLE", "Parking!");
        // Sound requests by asset name (the clips are not in the temporary folder).
        for (int id :
             {fw::PlaySoundSuccessEventArgs::EventId, fw::PlaySoundFailureEventArgs::EventId})
            events->subscribe(id, [this](fw::EventSender, const fw::GameEventArgs& a) {
                sounds.push_back(
                    a.Id() == fw::PlaySoundSuccessEventArgs::EventId
                        ? static_cast<const fw::PlaySoundSuccessEventArgs&>(a).sound_asset_name
                        : static_cast<const fw::PlaySoundFailureEventArgs&>(a).sound_asset_name);
            });
        AddFrameworkParts();
        StartGF(world, *framework);
    }
    // Runs once the framework's managers are up, before GF starts (GF fits the root canvas
    // it finds then): derived fixtures add their managers, cameras and canvas here.
    virtual void AddFrameworkParts() {}
    void TearDown() override { world.destroy_all(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // Opens the view and runs frames until it is open; returns the serial id.
    int Show(game::UIViews view, fw::ParamDictPtr parms = nullptr) {
        const int id = game::UIExtension::ShowUIForm(*ui, view, std::move(parms));
        for (int i = 0; i < 5 && ui->is_loading_ui_form(id); ++i) Frames(1);
        EXPECT_TRUE(ui->has_ui_form(id)) << static_cast<int>(view);
        return id;
    }
    RecordingForm* Form(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        return f ? dynamic_cast<RecordingForm*>(f->logic()) : nullptr;
    }
    // The back key goes down in the next frame and up in the one after.
    void PressBack() {
        const uint64_t next = world.time().frame_count;
        script.at(next, engine::InputEvent::key_down(engine::Key::Escape));
        script.at(next + 1, engine::InputEvent::key_up(engine::Key::Escape));
        Frames(2);
    }

    fwtest::TempAssets files;
    FormJournal journal;
    std::vector<std::string> sounds;
    engine::HeadlessAudioDevice device{8};  // outlives the world's nodes
    engine::World world;
    engine::AudioHookup hookup{world, device};
    tween::TweenManager tweens{world};
    engine::ScriptedInput script;
    engine::Node* framework = nullptr;
    fw::EventComponent* events = nullptr;
    fw::ResourceComponent* resources = nullptr;
    fw::DataTableComponent* tables = nullptr;
    fw::LocalizationComponent* localization = nullptr;
    fw::EntityComponent* entities = nullptr;
    fw::SoundComponent* sound = nullptr;
    fw::UIComponent* ui = nullptr;
};

}  // namespace game_test
