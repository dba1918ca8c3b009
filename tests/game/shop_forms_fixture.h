#pragma once
// The shop's setup, shared by its headless and its render tests: over the shipped content
// of the result-screen fixture (UI and car tables, templates, pictures, car templates, the
// player data store, ads skipped so that a rewarded ad pays at once, the UnRecycle group)
// it registers the shop, sets the coin-ad configuration and opens the shop.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/register.h"
#include "engine/render/renderer.h"
#include "game/ui/shop_ui_form.h"
#include "result_forms_fixture.h"

namespace game_test {

template <class Base>
class ShopFormsTestOf : public ResultFormsTestOf<Base> {
  protected:
    void SetUp() override {
        ResultFormsTestOf<Base>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        this->SetConfig("AD2MONEY_BASE", 100);
        this->SetConfig("AD2MONEY_EXT", 50);
        this->SetConfig("AD2MONEY_LV_MAX", 10);
    }
    // Opens the shop and waits out its open fade, its first page and its preview car.
    game::ShopUIForm* OpenShop() {
        shopId = game::UIExtension::ShowUIForm(*this->ui, game::UIViews::ShopUIForm);
        this->Seconds(0.5);
        auto* shop = this->template Logic<game::ShopUIForm>(shopId);
        if (shop) WaitIdle(*shop);
        return shop;
    }
    void WaitIdle(game::ShopUIForm& shop) {
        for (int i = 0; i < 600 && (shop.IsLoading() || !shop.CarEntity()); ++i) this->Frames(1);
    }
    // The icon slots of the page on screen, in child order.
    static std::vector<engine::Node*> Slots(const game::ShopUIForm& shop) {
        std::vector<engine::Node*> slots;
        engine::Node& content = shop.listView->content()->node();
        for (size_t k = 0; k < content.child_count(); ++k) slots.push_back(content.child(k));
        return slots;
    }
    // The player owns exactly these cars.
    void Own(const std::vector<int>& ids) {
        this->setting->set_string("OWN_CARS", nlohmann::json(ids).dump());
    }

    int shopId = -1;
};

}  // namespace game_test
