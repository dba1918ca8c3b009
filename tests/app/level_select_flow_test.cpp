// The main menu and the level list in the running game, headless through the real launch
// scene, tapped at each control's place on screen through the real pointer input: the
// list opens from the menu, takes the scene's taps while it is open, starts an unlocked
// level and ignores a locked one, and closes by the back key.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/pointer_bot.h"
#include "flow_fixture.h"
#include "framework/ui/ui_component.h"
#include "game/core/user_data_component.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/ui/level_ui_form.h"
#include "game/ui/menu_ui_form.h"
#include "game/ui/ui_extension.h"

namespace {

using game::UIViews;

class LevelSelectFlowTest : public flow_test::FlowFixture {
  protected:
    // Boots to the menu with the player at `level`, once the menu takes taps.
    game::MenuUIForm* ToMenu(int level) {
        if (!Start()) return nullptr;
        bot = std::make_unique<engine::PointerBot>(World());
        game::MenuUIForm* menu = nullptr;
        RunUntil(
            [&] {
                menu = Form<game::MenuUIForm>(UIViews::MenuUIForm);
                return IsCurrent<game::MenuProcedure>() &&
                       Procedure<game::MenuProcedure>()->IsReady() && menu && menu->Interactable();
            },
            10);
        game::GF::UserData()->SetGAME_LEVEL(level);
        return menu;
    }
    template <class T>
    T* Form(UIViews view) {
        fw::UIComponent* ui = game::GF::UI();  // null until GF has started
        if (!ui) return nullptr;
        auto forms = ui->get_ui_forms(game::UIExtension::GetUIFormAssetName(*ui, view));
        return forms.empty() ? nullptr : dynamic_cast<T*>(forms.front()->logic());
    }
    bool IsOpen(UIViews view) { return game::UIExtension::HasUIForm(*game::GF::UI(), view); }
    // A finger on the node, then a few frames for what it starts.
    void TapNode(engine::Node& node) {
        ASSERT_TRUE(bot->tap(node)) << node.name() << " is not on screen";
        RunUntil([&] { return !bot->busy(); }, 1);
        Run(0.1f);
    }
    // The level list from the menu's LEVEL button, once it takes taps.
    game::LevelUIForm* OpenList(game::MenuUIForm& menu) {
        TapNode(*menu.node().find("LevelButton"));
        game::LevelUIForm* list = nullptr;
        RunUntil(
            [&] {
                list = Form<game::LevelUIForm>(UIViews::LevelUIForm);
                return list && list->Interactable();
            },
            2);
        return list;
    }
    static engine::Node& ItemOf(game::LevelUIForm& list, int level) {
        const int k = (level - 1) % game::LevelUIForm::PageSize;
        return *list.listView->content()->node().child(static_cast<size_t>(k))->find("Tile");
    }

    std::unique_ptr<engine::PointerBot> bot;
};

TEST_F(LevelSelectFlowTest, TheListTakesTheScenesTapsAndStartsAnUnlockedLevelOnly) {
    game::MenuUIForm* menu = ToMenu(3);
    ASSERT_NE(menu, nullptr);
    game::LevelUIForm* list = OpenList(*menu);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->curPageIdx, 0);

    Tap({12, 12});  // the screen's corner, outside the panel: the list's backdrop takes it
    TapSceneCentre();
    TapNode(ItemOf(*list, 4));  // above the current level: locked
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>());
    EXPECT_TRUE(IsOpen(UIViews::LevelUIForm));

    TapNode(ItemOf(*list, 2));
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::GameProcedure>(); }, 1));
    EXPECT_EQ(Procedure<game::GameProcedure>()->curLvId, 2);
    EXPECT_TRUE(RunUntil([&] { return !IsOpen(UIViews::LevelUIForm); }, 1));
    EXPECT_TRUE(RunUntil([&] { return !IsOpen(UIViews::MenuUIForm); }, 1));
}

TEST_F(LevelSelectFlowTest, TheBackKeyClosesTheListAndTheSceneStartsTheCurrentLevelAgain) {
    game::MenuUIForm* menu = ToMenu(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(OpenList(*menu), nullptr);
    script.at(World().time().frame_count, engine::InputEvent::key_down(engine::Key::Escape));
    script.at(World().time().frame_count + 1, engine::InputEvent::key_up(engine::Key::Escape));
    ASSERT_TRUE(RunUntil([&] { return !IsOpen(UIViews::LevelUIForm); }, 1));
    EXPECT_TRUE(IsOpen(UIViews::MenuUIForm)) << "one key press closes the top form only";
    TapSceneCentre();
    ASSERT_TRUE(RunUntil([&] { return IsCurrent<game::GameProcedure>(); }, 1));
    EXPECT_EQ(Procedure<game::GameProcedure>()->curLvId, 2);
}

}  // namespace
