// The settings dialog in the running game, headless through the real launch scene: the
// settings buttons of the menu and of the level HUD open it, a level pauses under it, and
// its switches, its home and restart buttons and the version taps work through the real
// pointer input, at the place of each control on screen, as a player's thumb would.
#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "framework/core/base_component.h"
#include "framework/core/setting_component.h"
#include "framework/runtime/debugger_component.h"
#include "framework/sound/sound_component.h"
#include "framework/ui/ui_component.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/level_entity.h"
#include "game/ui/game_ui_form.h"
#include "game/ui/setting_dialog.h"
#include "game/ui/ui_extension.h"

namespace {

class SettingsFlowTest : public flow_test::FlowFixture {
  protected:
    fw::UIComponent& UI() { return *game::GF::UI(); }
    bool Paused() { return game::GF::Base()->is_game_paused(); }
    bool ToMenu() {
        return RunUntil(
            [&] {
                return IsCurrent<game::MenuProcedure>() &&
                       Procedure<game::MenuProcedure>()->IsReady();
            },
            10);
    }
    // From the menu into the current level by a tap on the scene; the play procedure once
    // its HUD and level are shown.
    game::GameProcedure* ToLevel() {
        if (!ToMenu()) return nullptr;
        TapSceneCentre();
        auto* play = Procedure<game::GameProcedure>();
        const bool shown = RunUntil(
            [&] { return IsCurrent<game::GameProcedure>() && play->LvEntity() && play->GameUI(); },
            5);
        return shown ? play : nullptr;
    }
    // A tap at the middle of the node's rect on screen.
    void TapNode(engine::Node& node) {
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 p =
            game::GF::UICamera()->world_to_screen_point((corners[0] + corners[2]) * 0.5f);
        Tap({p.x, p.y});
    }
    // Taps the button of that id below the form's node once it takes taps (its form's
    // fade is over).
    void TapButton(engine::Node& form, const std::string& id) {
        for (engine::Button* b : form.get_components_in_children<engine::Button>(false)) {
            if (b->click_id != id) continue;
            EXPECT_TRUE(RunUntil([&] { return b->is_interactable(); }, 1)) << id;
            return TapNode(b->node());
        }
        ADD_FAILURE() << "no button " << id << " on " << form.name();
    }
    // The settings dialog once it is open and takes taps (its fade is over); else null.
    game::SettingDialog* OpenedSettings() {
        game::SettingDialog* dialog = nullptr;
        RunUntil(
            [&] {
                auto forms = UI().get_ui_forms(
                    game::UIExtension::GetUIFormAssetName(UI(), game::UIViews::SettingDialog));
                dialog =
                    forms.empty() ? nullptr : dynamic_cast<game::SettingDialog*>(forms[0]->logic());
                return dialog && dialog->Interactable();
            },
            2);
        return dialog;
    }
    bool SettingsOpen() { return game::UIExtension::HasUIForm(UI(), game::UIViews::SettingDialog); }
};

TEST_F(SettingsFlowTest, InALevelTheHudOpensItOverThePausedGameAndRestartAndHomeWork) {
    ASSERT_TRUE(Start());
    game::GameProcedure* play = ToLevel();
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(Paused());

    TapButton(play->GameUI()->node(), "SETTING");
    game::SettingDialog* dialog = OpenedSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Paused()) << "the dialog covers the HUD";
    EXPECT_TRUE(dialog->homeBt->active_in_hierarchy());
    EXPECT_TRUE(dialog->restartBt->active_in_hierarchy());

    // The sound switch: off mutes the effects and stores the flag.
    TapNode(dialog->settingTgs[0]->node());
    EXPECT_FALSE(dialog->settingTgs[0]->is_on());
    EXPECT_TRUE(game::GF::Setting()->get_bool("Sound", false));
    EXPECT_TRUE(game::GF::Sound()->get_sound_group("Sound")->mute());

    // Eight taps on the version under the paused game flip the debugger window, however
    // slow they come.
    fw::DebuggerComponent* debugger = game::GF::Debugger();
    ASSERT_NE(debugger, nullptr);
    const bool window = debugger->get_active_window();
    for (int i = 0; i < 8; ++i) {
        Run(0.6f);
        TapNode(dialog->versionText->node());
    }
    EXPECT_NE(debugger->get_active_window(), window);

    // Restart: the same level from its start with a new car, the game running again.
    const int level = play->curLvId;
    const int firstCar = play->LvEntity()->curVehicleId;
    TapNode(*dialog->restartBt);
    ASSERT_TRUE(RunUntil([&] { return play->LvEntity() && play->GameUI(); }, 3));
    EXPECT_TRUE(IsCurrent<game::GameProcedure>());
    EXPECT_EQ(play->curLvId, level);
    EXPECT_NE(play->LvEntity()->curVehicleId, firstCar);
    EXPECT_FALSE(SettingsOpen());
    EXPECT_FALSE(Paused());

    // Home: back to the menu.
    TapButton(play->GameUI()->node(), "SETTING");
    dialog = OpenedSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->settingTgs[0]->is_on()) << "the stored flag";
    TapNode(*dialog->homeBt);
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>());
    EXPECT_TRUE(ToMenu());
    EXPECT_FALSE(SettingsOpen());
    EXPECT_FALSE(Paused());
}

TEST_F(SettingsFlowTest, FromTheMenuItHasNoLevelButtonsAndTheBackKeyClosesIt) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToMenu());
    auto menus =
        UI().get_ui_forms(game::UIExtension::GetUIFormAssetName(UI(), game::UIViews::MenuUIForm));
    ASSERT_EQ(menus.size(), 1u);
    TapButton(menus[0]->logic()->node(), "SETTING");
    game::SettingDialog* dialog = OpenedSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->homeBt->active_in_hierarchy());
    EXPECT_FALSE(dialog->restartBt->active_in_hierarchy());

    TapNode(dialog->settingTgs[1]->node());
    EXPECT_TRUE(game::GF::Setting()->get_bool("Vibrate", false));

    script.at(World().time().frame_count, engine::InputEvent::key_down(engine::Key::Escape));
    script.at(World().time().frame_count + 1, engine::InputEvent::key_up(engine::Key::Escape));
    ASSERT_TRUE(RunUntil([&] { return !SettingsOpen(); }, 1));
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>());
    TapSceneCentre();
    EXPECT_TRUE(IsCurrent<game::GameProcedure>()) << "the menu takes taps again";
}

}  // namespace
