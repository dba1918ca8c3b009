// The shop on its shipped template and the shipped car table, through the UI manager in a
// headless world with a UI camera, tapped through the real pointer input: pages of 9 and
// their buttons and dots, the preview camera and car on the "Shop" layer, the stat bars and
// hit points, selecting owned cars only, buying in unlock order with too few and with just
// enough coins, the glow over the locked icons, a purchase on another page, everything
// owned, the coin ad and its raised reward, the busy state and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "engine/ui/pointer_bot.h"
#include "game/core/utility_ext.h"
#include "game/level/entity_base.h"
#include "shop_forms_fixture.h"

using namespace game;

namespace {

// The form fixture with a UI camera over a 720x1280 screen, so that a finger reaches the
// forms through the pointer input and the raycaster.
class TapFormTest : public game_test::UIFormTest {
  protected:
    void SetUp() override {
        UIFormTest::SetUp();
        world.screen().resize(720, 1280);
        pointer = std::make_unique<engine::UiSystem>(world);
        camera = game_test::AddUICamera(world, *ui);
        bot = std::make_unique<engine::PointerBot>(world);
    }
    void TearDown() override {
        bot.reset();
        UIFormTest::TearDown();
        pointer.reset();
    }
    // A finger on the node, then frames for what it starts.
    void Tap(engine::Node& node) {
        ASSERT_TRUE(bot->tap(node)) << node.name() << " is not on screen";
        Frames(3);
    }

    std::unique_ptr<engine::UiSystem> pointer;
    std::unique_ptr<engine::PointerBot> bot;
    engine::Camera* camera = nullptr;
};

class ShopTest : public game_test::ShopFormsTestOf<TapFormTest> {
  protected:
    void SetUp() override {
        ShopFormsTestOf::SetUp();
        ad->showToast = [this](const std::string& text, float) { toasts.push_back(text); };
    }
    // Keeps only the first `n` rows of the shipped car table.
    void KeepCars(int n) {
        auto* cars = tables->get_data_table<CarTable>();
        std::istringstream shipped(game_test::ReadShipped("MainGame/DataTable/CarTable.txt"));
        std::string text, line;
        while (std::getline(shipped, line))
            if (!line.empty() && line[0] != '#' && n-- > 0) text += line + "\n";
        cars->remove_all_rows();
        std::string error;
        ASSERT_TRUE(cars->parse_text(text, {}, error)) << error;
    }
    static bool Active(engine::Node* n) { return n->active_self(); }
    static int ActiveSlots(const ShopUIForm& shop) {
        const auto slots = Slots(shop);
        return static_cast<int>(std::count_if(slots.begin(), slots.end(), Active));
    }
    engine::Node& Slot(const ShopUIForm& shop, int k) { return *Slots(shop)[k]; }
    static float Alpha(engine::Node& slot, const char* image) {
        return slot.find(image)->get_component<engine::Image>()->color.a;
    }
    static int HpShown(const ShopUIForm& shop) {
        int n = 0;
        for (size_t i = 0; i < shop.hpNumNode->child_count(); ++i)
            n += shop.hpNumNode->child(i)->active_self() ? 1 : 0;
        return n;
    }
    engine::Node& Button(ShopUIForm& shop, const char* path) { return *shop.node().find(path); }
    // The car the preview shows: its entity's asset name.
    std::string PreviewAsset(const ShopUIForm& shop) {
        fw::Entity* e = entities->get_entity(shop.carEntityId);
        return e ? e->asset_name() : "";
    }

    std::vector<std::string> toasts;
};

TEST_F(ShopTest, TenCarsGiveTwoPagesAndTheLastHoldsOneIcon) {
    KeepCars(10);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->maxPageIdx, 1);
    EXPECT_EQ(ActiveSlots(*shop), 9);
    EXPECT_FALSE(shop->pageUpDownBts[0]->interactable);
    EXPECT_TRUE(shop->pageUpDownBts[1]->interactable);
    ASSERT_EQ(shop->pageDots->child_count(), 2u);

    Tap(Button(*shop, "Skins/Next"));
    WaitIdle(*shop);
    EXPECT_EQ(shop->curPageIdx, 1);
    EXPECT_EQ(ActiveSlots(*shop), 1);
    EXPECT_TRUE(Active(Slots(*shop)[0]));
    EXPECT_TRUE(shop->pageUpDownBts[0]->interactable);
    EXPECT_FALSE(shop->pageUpDownBts[1]->interactable) << "no page after the last";
    EXPECT_TRUE(shop->pageDots->child(1)->get_component<engine::Toggle>()->is_on());
    EXPECT_FALSE(shop->pageDots->child(0)->get_component<engine::Toggle>()->is_on());
    EXPECT_EQ(shop->skinItems.count(10), 1u);
    shop->ChangePage(1);  // beyond the last page: ignored
    Frames(3);
    EXPECT_EQ(shop->curPageIdx, 1);

    Tap(Button(*shop, "Skins/Prev"));
    WaitIdle(*shop);
    EXPECT_EQ(shop->curPageIdx, 0);
    EXPECT_EQ(ActiveSlots(*shop), 9);
}

TEST_F(ShopTest, ThePreviewCameraDrawsTheTurningSelectedCarOnTheShopLayer) {
    user->SetCAR_SKIN_ID(1);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    engine::Node* camNode = shop->RenderCamera();
    ASSERT_NE(camNode, nullptr);
    EXPECT_EQ(camNode->name(), "RenderCamera");
    auto* cam = camNode->get_component<engine::Camera>();
    const int shopLayer = world.layers().find("Shop");
    ASSERT_GE(shopLayer, 0);
    EXPECT_EQ(cam->culling_mask, 1u << shopLayer);
    EXPECT_EQ(cam->target_texture, shop->carRenderTex);
    EXPECT_EQ(shop->carPreview->texture, shop->carRenderTex);
    const engine::Vec3 camPos = camNode->position() - shop->previewPos;
    EXPECT_NEAR(camPos.y, 2.15f, 1e-4f);
    EXPECT_NEAR(camPos.z, 5.0f, 1e-4f);

    EntityBase* car = shop->CarEntity();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(PreviewAsset(*shop), UtilityExt::Path::GetEntityPath("Cars/Sedan"));
    EXPECT_EQ(car->node().layer(), shopLayer);
    EXPECT_LT(glm::distance(car->node().position(), shop->previewPos), 1e-3f);
    // It turns about its vertical axis at carRotateSpeed and does not fall.
    const engine::Vec3 before = car->node().forward();
    Seconds(1);
    const engine::Vec3 after = car->node().forward();
    const float turned = glm::degrees(std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f)));
    EXPECT_NEAR(turned, shop->carRotateSpeed, 1.0f);
    EXPECT_LT(glm::distance(car->node().position(), shop->previewPos), 1e-3f);

    // Closing takes the camera and the car away.
    const int carId = shop->carEntityId;
    Tap(Button(*shop, "TopBar/Back"));
    Seconds(0.4);
    EXPECT_FALSE(Open(shopId));
    EXPECT_EQ(world.find("RenderCamera"), nullptr);
    EXPECT_FALSE(entities->has_entity(carId));
}

TEST_F(ShopTest, StatBarsSpanAllCarsAndHitPointsFollowTheCar) {
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    // Each bar spans its stat over the shipped cars, and the bars tell every two cars apart.
    auto* cars = tables->get_data_table<CarTable>();
    ASSERT_NE(cars, nullptr);
    const CarTable& first = *cars->row_at(0);
    float lo[3] = {first.MotorPower(), first.BrakePower(), first.MaxSteerAngle()};
    float hi[3] = {lo[0], lo[1], lo[2]};
    std::set<std::tuple<float, float, float>> seen;
    for (size_t i = 0; i < cars->count(); ++i) {
        const CarTable& r = *cars->row_at(i);
        const float v[3] = {r.MotorPower(), r.BrakePower(), r.MaxSteerAngle()};
        for (int b = 0; b < 3; ++b) lo[b] = std::min(lo[b], v[b]), hi[b] = std::max(hi[b], v[b]);
        EXPECT_TRUE(seen.insert({v[0], v[1], v[2]}).second) << r.PfbName() << " looks like another";
    }
    const float shown[3][2] = {{shop->minEnginePower, shop->maxEnginePower},
                               {shop->minBrakePower, shop->maxBrakePower},
                               {shop->minSteerPower, shop->maxSteerPower}};
    for (int b = 0; b < 3; ++b) {
        EXPECT_FLOAT_EQ(shown[b][0], lo[b]) << "bar " << b;
        EXPECT_FLOAT_EQ(shown[b][1], hi[b]) << "bar " << b;
        ASSERT_GT(hi[b], lo[b]) << "bar " << b << " shows every car alike";
    }
    // The selected Sedan's place on each bar.
    const float sedan[3] = {first.MotorPower(), first.BrakePower(), first.MaxSteerAngle()};
    for (int b = 0; b < 3; ++b)
        EXPECT_NEAR(shop->carSliders[static_cast<size_t>(b)]->normalized_value(),
                    ShopUIForm::StatBarFill(sedan[b], lo[b], hi[b]), 1e-4f)
            << "bar " << b;
    EXPECT_EQ(HpShown(*shop), 3);
    EXPECT_EQ(shop->hpNumNode->child_count(), 3u) << "cloned from the one in the template";

    Own({1, 12});
    shop->OnItemClick(12);  // the Truck: 7 hit points
    WaitIdle(*shop);
    EXPECT_EQ(HpShown(*shop), 7);
    const CarTable& truck = *cars->get_row(12);
    EXPECT_NEAR(shop->carSliders[0]->normalized_value(),
                ShopUIForm::StatBarFill(truck.MotorPower(), lo[0], hi[0]), 1e-4f);
    shop->OnItemClick(1);
    WaitIdle(*shop);
    EXPECT_EQ(HpShown(*shop), 3);
    EXPECT_EQ(shop->hpNumNode->child_count(), 7u) << "the extra icons are only hidden";
}

// The bars' rule on a small table whose stats sit at, and just inside, both ends of the
// spread: the weakest car still shows the floor on every bar, the next one a little more,
// the strongest a full bar, one just below it a little less; and the same on all three.
TEST_F(ShopTest, StatBarsShowEveryCarAboveEmptyAndTellNeighboursApart) {
    struct Stats {
        float engine, brake, steer, fill;
    };
    const float step = (1 - ShopUIForm::StatBarFloor) / 100;  // one hundredth of the spread
    const Stats cars[] = {{600, 0.70f, 35, ShopUIForm::StatBarFloor},
                          {605, 0.7037f, 35.11f, ShopUIForm::StatBarFloor + step},
                          {1095, 1.0663f, 45.89f, 1 - step},
                          {1100, 1.07f, 46, 1}};
    // The shipped Sedan row, with its id, shop order and three stats replaced.
    std::string sedan;
    std::istringstream shipped(game_test::ReadShipped("MainGame/DataTable/CarTable.txt"));
    while (std::getline(shipped, sedan) && (sedan.empty() || sedan[0] == '#')) {
    }
    std::vector<std::string> cols;
    for (std::istringstream in(sedan); std::getline(in, cols.emplace_back(), '\t');) {
    }
    cols.pop_back();
    ASSERT_EQ(cols[3], "Cars/Sedan");
    std::string text;
    for (size_t i = 0; i < std::size(cars); ++i) {
        cols[1] = cols[6] = std::to_string(i + 1);
        cols[12] = std::to_string(cars[i].steer);
        cols[13] = std::to_string(cars[i].engine);
        cols[14] = std::to_string(cars[i].brake);
        for (size_t c = 0; c < cols.size(); ++c) text += (c ? "\t" : "") + cols[c];
        text += "\n";
    }
    auto* table = tables->get_data_table<CarTable>();
    table->remove_all_rows();
    std::string error;
    ASSERT_TRUE(table->parse_text(text, {}, error)) << error;
    Own({1, 2, 3, 4});
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    for (int id = 1; id <= 4; ++id) {
        if (id != shop->CurSelectId()) shop->OnItemClick(id);
        WaitIdle(*shop);
        ASSERT_EQ(shop->CurSelectId(), id);
        for (size_t b = 0; b < 3; ++b)
            EXPECT_NEAR(shop->carSliders[b]->normalized_value(), cars[id - 1].fill, 1e-3f)
                << "car " << id << ", bar " << b;
    }
}

// Values outside the cars' spread (a template may set a higher maximum, a lower value than
// any car) stay on the bar, and a spread without width shows a full bar.
TEST(ShopStatBar, FillIsHeldWithinTheBar) {
    const struct {
        float value, min, max, fill;
    } cases[] = {
        {99.9f, 100, 200, ShopUIForm::StatBarFloor},  // just below the weakest car
        {200.1f, 100, 200, 1},                        // just above the strongest
        {150, 100, 200, (1 + ShopUIForm::StatBarFloor) / 2},
        {100, 100, 100, 1},  // one car, or every car alike
        {std::nanf(""), 100, 200, ShopUIForm::StatBarFloor},
        {150, 100, std::numeric_limits<float>::infinity(), ShopUIForm::StatBarFloor},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ShopUIForm::StatBarFill(c.value, c.min, c.max), c.fill, 1e-5f)
            << c.value << " in " << c.min << ".." << c.max;
}

// Every car, the long ones too, shows whole in the preview however far it has turned: the
// corners of its body's box stay inside the preview camera's view.
TEST_F(ShopTest, EveryCarShowsWholeInThePreviewAtEveryTurn) {
    std::vector<int> all;
    for (const CarTable* row : tables->get_data_table<CarTable>()->get_all_rows())
        all.push_back(row->Id());
    Own(all);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    auto* camera = shop->RenderCamera()->get_component<engine::Camera>();
    for (int id : all) {
        shop->OnItemClick(id);
        WaitIdle(*shop);
        EntityBase* car = shop->CarEntity();
        ASSERT_NE(car, nullptr);
        game_test::ExpectWholeInView(*camera, car->node());
    }
}

TEST_F(ShopTest, ACarWithoutHitPointsShowsNoIcons) {
    auto* cars = tables->get_data_table<CarTable>();
    std::string text = game_test::ReadShipped("MainGame/DataTable/CarTable.txt");
    // The Sedan's (row 1) hit points, the last column but one, become 0.
    const auto row = text.find("\t1\tSedan\t");
    ASSERT_NE(row, std::string::npos);
    const auto end = text.find('\n', row);
    const auto speed = text.rfind('\t', end), hp = text.rfind('\t', speed - 1);
    ASSERT_EQ(text.substr(hp, speed - hp), "\t3");
    text.replace(hp, speed - hp, "\t0");
    cars->remove_all_rows();
    std::string error;
    ASSERT_TRUE(cars->parse_text(text, {}, error)) << error;
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(HpShown(*shop), 0);
}

TEST_F(ShopTest, OnlyAnOwnedCarOtherThanTheSelectedOneIsSelected) {
    Own({1, 2});
    user->SetCAR_SKIN_ID(1);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    const int firstPreview = shop->carEntityId;
    EXPECT_NEAR(Alpha(Slot(*shop, 0), "Checkmark"), 1, 1e-4f) << "the selected car is marked";
    EXPECT_FLOAT_EQ(Slot(*shop, 0).find("Frame/Icon")->local_scale().x, ShopUIForm::SelectedScale);
    EXPECT_FALSE(Slot(*shop, 2).get_component<engine::Button>()->interactable) << "locked";
    EXPECT_GT(Slot(*shop, 2).find("Frame/Icon")->get_component<engine::UIEffect>()->effect_factor,
              0.99f);

    Tap(Slot(*shop, 0));   // the selected car
    Tap(Slot(*shop, 2));   // a locked car
    shop->OnItemClick(3);  // locked, however it is reached
    Frames(3);
    EXPECT_EQ(user->CAR_SKIN_ID(), 1);
    EXPECT_EQ(shop->carEntityId, firstPreview) << "the preview stays";

    Tap(Slot(*shop, 1));
    EXPECT_EQ(user->CAR_SKIN_ID(), 2);
    EXPECT_EQ(shop->CurSelectId(), 2);
    WaitIdle(*shop);
    EXPECT_EQ(PreviewAsset(*shop), UtilityExt::Path::GetEntityPath("Cars/Hatch"));
    EXPECT_FALSE(entities->has_entity(firstPreview));
    Seconds(0.5);
    EXPECT_NEAR(Alpha(Slot(*shop, 1), "Checkmark"), 1, 1e-4f);
    EXPECT_NEAR(Alpha(Slot(*shop, 0), "Checkmark"), 0, 1e-4f);
    EXPECT_NEAR(Slot(*shop, 0).find("Frame/Icon")->local_scale().x, ShopUIForm::NormalScale, 1e-4f);
}

// Tapping through the cars faster than the check mark fades in leaves one car marked.
TEST_F(ShopTest, AQuickSecondChoiceLeavesOnlyTheLastCarMarked) {
    Own({1, 2, 3});
    user->SetCAR_SKIN_ID(1);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    Tap(Slot(*shop, 1));
    WaitIdle(*shop);
    ASSERT_LT(Alpha(Slot(*shop, 1), "Checkmark"), 0.5f) << "still fading in";
    Tap(Slot(*shop, 2));
    ASSERT_EQ(shop->CurSelectId(), 3);
    Seconds(1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Alpha(Slot(*shop, k), "Checkmark"), k == 2 ? 1 : 0, 1e-4f) << "slot " << k;
        EXPECT_NEAR(Slot(*shop, k).find("Frame/Icon")->local_scale().x,
                    k == 2 ? ShopUIForm::SelectedScale : ShopUIForm::NormalScale, 1e-4f)
            << "slot " << k;
    }
}

TEST_F(ShopTest, BuyingNeedsThePriceAndTakesIt) {
    // The Hatch costs 300: one coin less shows the missing coin, the price buys.
    struct Case {
        int coins;
        bool buys;
        const char* toast;
    } cases[] = {{299, false, "You need 1 coins more to unlock the next one."},
                 {300, true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        Own({1});
        user->SetCAR_SKIN_ID(1);
        user->SetMONEY(c.coins);
        toasts.clear();
        ShopUIForm* shop = OpenShop();
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->node().find("Buttons/Buy/PriceText")->get_component<engine::Text>()->text,
                  "300");
        Tap(Button(*shop, "Buttons/Buy"));
        Seconds(3);
        WaitIdle(*shop);
        const auto owned = user->GetOwnCars();
        const bool bought = std::find(owned.begin(), owned.end(), 2) != owned.end();
        EXPECT_EQ(bought, c.buys);
        EXPECT_EQ(user->MONEY(), c.buys ? 0 : c.coins);
        EXPECT_EQ(user->CAR_SKIN_ID(), c.buys ? 2 : 1);
        if (c.toast)
            EXPECT_EQ(toasts, std::vector<std::string>{c.toast});
        else
            EXPECT_TRUE(toasts.empty());
        EXPECT_EQ(SentWith("Purchase_Skins", "How many skins player bought."), c.buys);
        if (c.buys) {
            EXPECT_EQ(shop->CurSelectId(), 2);
            EXPECT_EQ(PreviewAsset(*shop), UtilityExt::Path::GetEntityPath("Cars/Hatch"));
            EXPECT_TRUE(Slot(*shop, 1).get_component<engine::Button>()->interactable);
            EXPECT_EQ(
                shop->node().find("Buttons/Buy/PriceText")->get_component<engine::Text>()->text,
                "500")
                << "the next car's price";
        }
        UIExtension::CloseUIForms(*ui, UIViews::ShopUIForm, "");
        Frames(1);
    }
}

TEST_F(ShopTest, TheGlowRunsTwiceOverTheLockedIconsAndStopsOnTheNewCar) {
    // Page 0 locks 5, 7 and 9; the next car, 5, is the first of them (a = 0, n = 3).
    Own({1, 2, 3, 4, 6, 8});
    user->SetMONEY(100000);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(user->GetNextUnlockCarId(0), 5);
    // Flashes per slot.
    const int slotOf[] = {4, 6, 8};  // slots of cars 5, 7, 9
    std::vector<int> flashes(9, 0);
    std::vector<bool> lit(9, false);
    shop->BuySkin(false);
    EXPECT_TRUE(shop->IsLoading());
    float lastLitAt = 0;
    for (int frame = 0; frame < 4 * 60; ++frame) {
        Frames(1);
        for (int k = 0; k < 9; ++k) {
            const bool on = Alpha(Slot(*shop, k), "Glow") > 0.5f;
            if (on && !lit[k]) {
                ++flashes[k];
                lastLitAt = static_cast<float>(frame + 1) / 60;
                EXPECT_NE(std::find(std::begin(slotOf), std::end(slotOf), k), std::end(slotOf))
                    << "slot " << k << " is owned";
            }
            lit[k] = on;
        }
    }
    // n = 3, a = 0: k runs 0..6, seven flashes of 0.2 s: 5 three times, 7 and 9 twice.
    EXPECT_EQ(flashes[4], 3);
    EXPECT_EQ(flashes[6], 2);
    EXPECT_EQ(flashes[8], 2);
    EXPECT_NEAR(lastLitAt, 6 * 0.2f + 0.05f, 0.05f) << "the last flash is the new car's";
    EXPECT_EQ(user->CAR_SKIN_ID(), 5);
}

TEST_F(ShopTest, FourLockedIconsWithTheNewCarSecondLightTenIcons) {
    // The store's next car is the first unowned row; the shop orders by ShopOrder, so a
    // swapped order puts the next car second among the page's locked icons.
    auto* cars = tables->get_data_table<CarTable>();
    std::string text = game_test::ReadShipped("MainGame/DataTable/CarTable.txt");
    // Swap the shop order of car 3 (3) and car 5 (5): page 0 shows 1, 2, 5, 4, 3, ...
    const auto row3 = text.find("\tVehicleEntity\t500\t3\t");
    const auto row5 = text.find("\tVehicleEntity\t1200\t5\t");
    ASSERT_NE(row3, std::string::npos);
    ASSERT_NE(row5, std::string::npos);
    text.replace(row3, 21, "\tVehicleEntity\t500\t5\t");
    text.replace(row5, 22, "\tVehicleEntity\t1200\t3\t");
    cars->remove_all_rows();
    std::string error;
    ASSERT_TRUE(cars->parse_text(text, {}, error)) << error;
    Own({1, 2, 4, 6, 8});
    user->SetMONEY(100000);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(user->GetNextUnlockCarId(0), 3);
    // Page order 1, 2, 5, 4, 3, 6, 7, 8, 9: locked 5, 3, 7, 9 with 3 second (a = 1).
    int flashes = 0;
    std::vector<bool> lit(9, false);
    int lastSlot = -1;
    shop->BuySkin(false);
    for (int frame = 0; frame < 4 * 60; ++frame) {
        Frames(1);
        for (int k = 0; k < 9; ++k) {
            const bool on = Alpha(Slot(*shop, k), "Glow") > 0.5f;
            if (on && !lit[k]) {
                ++flashes;
                lastSlot = k;
            }
            lit[k] = on;
        }
    }
    EXPECT_EQ(flashes, 1 + 2 * 4 + 1);
    EXPECT_EQ(lastSlot, 4) << "the light stops on car 3";
    EXPECT_EQ(user->CAR_SKIN_ID(), 3);
}

TEST_F(ShopTest, BuyingACarOnAnotherPageShowsThatPageFirst) {
    Own({1, 2, 3, 4, 5, 6, 7, 8, 9});
    user->SetMONEY(3600);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->curPageIdx, 0) << "each opening starts on page 0";
    Tap(Button(*shop, "Buttons/Buy"));
    Frames(2);
    EXPECT_EQ(shop->curPageIdx, 1) << "the new car's page";
    EXPECT_TRUE(shop->IsLoading()) << "the glow runs";
    EXPECT_NE(user->CAR_SKIN_ID(), 10);
    // Busy: the page buttons and the back button do nothing.
    Tap(Button(*shop, "Skins/Prev"));
    Tap(Button(*shop, "TopBar/Back"));
    EXPECT_EQ(shop->curPageIdx, 1);
    EXPECT_TRUE(Open(shopId));
    Seconds(2);
    WaitIdle(*shop);
    EXPECT_EQ(user->CAR_SKIN_ID(), 10);
    EXPECT_EQ(user->MONEY(), 0);
    EXPECT_EQ(shop->CurSelectId(), 10);
    EXPECT_NEAR(Alpha(Slot(*shop, 0), "Checkmark"), 1, 1e-4f);
}

TEST_F(ShopTest, WithEveryCarOwnedTheBuyButtonIsOff) {
    Own({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    user->SetMONEY(99999);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->bottomBts[0]->interactable);
    shop->BuySkin(false);  // however it is reached: nothing is sold twice
    Seconds(3);
    EXPECT_EQ(user->MONEY(), 99999);
    EXPECT_FALSE(SentWith("Purchase_Skins", ""));
}

TEST_F(ShopTest, TheCoinAdPaysTheRewardOfItsMomentAndRaisesTheNext) {
    user->SetMONEY(10);
    user->SetAD2MONEY_LV(0);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    engine::Text* adText = shop->bottomBts[1]->node().get_component_in_children<engine::Text>(true);
    EXPECT_EQ(adText->text, "+100");
    EXPECT_TRUE(SentWith("ombrel_game_button_show", "商店_看广告得金币"));
    Tap(Button(*shop, "Buttons/Ad"));
    EXPECT_TRUE(SentWith("ombrel_game_button_click", "商店_看广告得金币"));
    EXPECT_TRUE(SentWith("RV_button_click_Shop", "How many ShopAdBt player clicked"));
    EXPECT_TRUE(shop->IsLoading());
    EXPECT_EQ(user->MONEY(), 10) << "the coins fly first";
    Seconds(0.6);
    EXPECT_FALSE(shop->IsLoading());
    EXPECT_EQ(user->MONEY(), 110);
    EXPECT_EQ(user->AD2MONEY_LV(), 1);
    Frames(2);  // the change events arrive
    EXPECT_EQ(adText->text, "+150");
    EXPECT_EQ(shop->moneyNumText->text, UtilityExt::Valuer::ToCoins(110));
    Tap(Button(*shop, "Buttons/Ad"));
    Seconds(0.6);
    EXPECT_EQ(user->MONEY(), 260) << "the raised reward";
}

TEST_F(ShopTest, AFreeClaimBuysTheNextCarOnceWithoutTheCoinTest) {
    Own({1});
    user->SetMONEY(0);
    auto parms = fw::make_params();
    parms->set(std::string(ShopUIForm::FreeSkinParm), true);
    shopId = UIExtension::ShowUIForm(*ui, UIViews::ShopUIForm, parms);
    Seconds(3);
    auto* shop = Logic<ShopUIForm>(shopId);
    ASSERT_NE(shop, nullptr);
    WaitIdle(*shop);
    EXPECT_EQ(user->GetOwnCars(), (std::vector<int>{1, 2}));
    EXPECT_EQ(user->CAR_SKIN_ID(), 2);
    EXPECT_EQ(user->MONEY(), 0) << "the price is taken down to 0 at the least";
    Seconds(3);
    EXPECT_EQ(user->GetOwnCars().size(), 2u) << "one car per claim";
}

// The icon atlas and the preview car load after the call that asks for them; a shop
// destroyed meanwhile (outside the UI manager: a scene unload, a restart) must not be
// reached by their callbacks. The sanitizer build checks that nothing touches it.
TEST_F(ShopTest, AShopDestroyedWhileItsIconsAndPreviewLoadIgnoresTheLateCallbacks) {
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    shop->RefreshPage(1);
    ASSERT_TRUE(shop->IsLoading()) << "the atlas is still on its way";
    shop->node().destroy();
    Frames(5);
}

TEST_F(ShopTest, TheBackKeyClosesTheShop) {
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    PressBack();
    Seconds(0.4);
    EXPECT_FALSE(Open(shopId));
    EXPECT_EQ(world.find("RenderCamera"), nullptr);
    // Opened again, it starts over on page 0 with a new preview.
    shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_NE(shop->RenderCamera(), nullptr);
    EXPECT_NE(shop->CarEntity(), nullptr);
}

}  // namespace
