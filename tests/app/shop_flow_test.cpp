// The shop in the running game, headless through the real launch scene, tapped at each
// control's place on screen through the real pointer input: opened by the menu's SHOP
// button, it takes the scene's taps while it is open; buying with too few coins shows the
// toast and buys nothing, buying with enough takes the price and the next level drives the
// new car; an owned car selected in the shop is the one driven; the coin ad pays and raises
// the next reward.
#include <gtest/gtest.h>

#include <memory>

#include "engine/ui/pointer_bot.h"
#include "flow_fixture.h"
#include "framework/ui/ui_component.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/entity_base.h"
#include "game/level/level_entity.h"
#include "game/level/vehicle_entity.h"
#include "game/ui/menu_ui_form.h"
#include "game/ui/shop_ui_form.h"
#include "game/ui/ui_extension.h"

namespace {

using game::UIViews;

class ShopFlowTest : public flow_test::FlowFixture {
  protected:
    // Boots to the menu, once it takes taps.
    game::MenuUIForm* ToMenu() {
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
        return menu;
    }
    template <class T>
    T* Form(UIViews view) {
        fw::UIComponent* ui = game::GF::UI();
        if (!ui) return nullptr;
        auto forms = ui->get_ui_forms(game::UIExtension::GetUIFormAssetName(*ui, view));
        return forms.empty() ? nullptr : dynamic_cast<T*>(forms.front()->logic());
    }
    bool IsOpen(UIViews view) { return game::UIExtension::HasUIForm(*game::GF::UI(), view); }
    void TapNode(engine::Node& node) {
        ASSERT_TRUE(bot->tap(node)) << node.name() << " is not on screen";
        RunUntil([&] { return !bot->busy(); }, 1);
        Run(0.1f);
    }
    // The shop from the menu's SHOP button, once it takes taps and shows its preview car.
    game::ShopUIForm* OpenShop(game::MenuUIForm& menu) {
        TapNode(*menu.node().find("ShopButton"));
        game::ShopUIForm* shop = nullptr;
        RunUntil(
            [&] {
                shop = Form<game::ShopUIForm>(UIViews::ShopUIForm);
                return shop && shop->Interactable() && !shop->IsLoading() && shop->CarEntity();
            },
            3);
        return shop;
    }
    // Closes the shop by its back button and starts play with a tap on the scene; the car
    // the level drives.
    const game::CarTable* CloseAndPlay(game::ShopUIForm& shop) {
        TapNode(*shop.node().find("TopBar/Back"));
        if (!RunUntil([&] { return !IsOpen(UIViews::ShopUIForm); }, 1)) return nullptr;
        EXPECT_EQ(World().find("RenderCamera"), nullptr) << "the preview camera goes with it";
        TapSceneCentre();
        if (!RunUntil([&] { return IsCurrent<game::GameProcedure>(); }, 2)) return nullptr;
        auto* play = Procedure<game::GameProcedure>();
        RunUntil([&] { return play->LvEntity() && play->LvEntity()->CurVehicle(); }, 5);
        game::VehicleEntity* car = play->LvEntity() ? play->LvEntity()->CurVehicle() : nullptr;
        return car ? car->CarData() : nullptr;
    }
    std::vector<std::string> toasts;
    std::unique_ptr<engine::PointerBot> bot;
};

TEST_F(ShopFlowTest, TooFewCoinsBuyNothingEnoughBuyTheNextCarAndTheLevelDrivesIt) {
    game::MenuUIForm* menu = ToMenu();
    ASSERT_NE(menu, nullptr);
    game::UserDataComponent* user = game::GF::UserData();
    game::GF::AD()->showToast = [this](const std::string& text, float) { toasts.push_back(text); };
    user->SetMONEY(299);  // the Hatch costs 300
    game::ShopUIForm* shop = OpenShop(*menu);
    ASSERT_NE(shop, nullptr);

    Tap({12, 640});  // the shop's backdrop takes a tap on the scene
    TapSceneCentre();
    EXPECT_TRUE(IsCurrent<game::MenuProcedure>()) << "nothing starts under the shop";

    TapNode(*shop->node().find("Buttons/Buy"));
    Run(2.5f);
    EXPECT_EQ(toasts, std::vector<std::string>{"You need 1 coins more to unlock the next one."});
    EXPECT_EQ(user->MONEY(), 299);
    EXPECT_EQ(user->GetOwnCars(), std::vector<int>{1});

    user->SetMONEY(1000);
    TapNode(*shop->node().find("Buttons/Buy"));
    ASSERT_TRUE(RunUntil([&] { return user->CAR_SKIN_ID() == 2; }, 4)) << "the glow, then 2";
    EXPECT_EQ(user->MONEY(), 700);
    ASSERT_TRUE(RunUntil([&] { return !shop->IsLoading() && shop->CarEntity(); }, 2));

    const game::CarTable* driven = CloseAndPlay(*shop);
    ASSERT_NE(driven, nullptr);
    EXPECT_EQ(driven->Id(), 2);
}

TEST_F(ShopFlowTest, AnOwnedCarSelectedInTheShopIsDrivenInTheNextLevel) {
    game::MenuUIForm* menu = ToMenu();
    ASSERT_NE(menu, nullptr);
    game::UserDataComponent* user = game::GF::UserData();
    user->AddOwnCar(3);
    game::ShopUIForm* shop = OpenShop(*menu);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->CurSelectId(), 1);
    Run(1);  // the preview turns in place, held against the scene's gravity
    EXPECT_LT(glm::distance(shop->CarEntity()->node().position(), shop->previewPos), 1e-3f);
    TapNode(*shop->listView->content()->node().child(2));  // the Taxi's icon
    EXPECT_EQ(user->CAR_SKIN_ID(), 3);
    ASSERT_TRUE(RunUntil([&] { return !shop->IsLoading() && shop->CarEntity(); }, 2));

    const game::CarTable* driven = CloseAndPlay(*shop);
    ASSERT_NE(driven, nullptr);
    EXPECT_EQ(driven->Id(), 3);
}

TEST_F(ShopFlowTest, TheCoinAdPaysAndRaisesTheNextReward) {
    game::MenuUIForm* menu = ToMenu();
    ASSERT_NE(menu, nullptr);
    game::UserDataComponent* user = game::GF::UserData();
    game::GF::AD()->skipAd = true;  // the rewarded ad counts as watched
    const int coins = user->MONEY();
    const int reward = user->AD2MONEY();
    game::ShopUIForm* shop = OpenShop(*menu);
    ASSERT_NE(shop, nullptr);
    engine::Text* adText = shop->bottomBts[1]->node().get_component_in_children<engine::Text>(true);
    EXPECT_EQ(adText->text, "+" + std::to_string(reward));

    TapNode(*shop->node().find("Buttons/Ad"));
    ASSERT_TRUE(RunUntil([&] { return user->MONEY() == coins + reward; }, 1.5f));
    EXPECT_GT(user->AD2MONEY(), reward);
    Run(0.1f);
    EXPECT_EQ(adText->text, "+" + std::to_string(user->AD2MONEY()));
    EXPECT_EQ(shop->moneyNumText->text, game::UtilityExt::Valuer::ToCoins(coins + reward));
}

}  // namespace
