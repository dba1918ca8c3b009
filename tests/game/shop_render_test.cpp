// The shop drawn: the shipped template over the shipped cars, with the preview car lit by a
// sun and drawn by the shop's own camera into its picture, rendered by the GLES3 backend
// on SDL's offscreen driver in English and Chinese at 720x1280 and at a 9:19.5 size with a
// notch, saved as PNGs and checked where the parts are: every label on screen and none over
// another, the car in the preview, the icons, the bars and the buttons in their colours.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/light.h"
#include "game/level/entity_base.h"
#include "offscreen_frame.h"
#include "platform/json.h"
#include "shop_forms_fixture.h"

using namespace game;

namespace {

using game_test::RenderCase;
using game_test::Rgb;

class ShopRender : public game_test::ShopFormsTestOf<game_test::OffscreenFormTest>,
                   public ::testing::WithParamInterface<RenderCase> {
  protected:
    ShopRender() {
        frameWidth = GetParam().width;
        frameHeight = GetParam().height;
    }
    void SetUp() override {
        ShopFormsTestOf::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        world.screen().safe_area.height -= static_cast<float>(GetParam().notch);
        if (GetParam().language) {
            const auto dictionary = nlohmann::json::parse(game_test::ReadShipped(
                std::string("MainGame/Language/") + GetParam().language + ".json"));
            for (auto& [key, value] : dictionary.items())
                localization->add_raw_string(key, value.get<std::string>());
        }
        // The menu scene's sun.
        engine::Node& sun = world.create_node("Sun");
        sun.set_euler_angles({50, -30, 0});
        sun.add_component<engine::Light>();
    }
    engine::Vec4 ScreenRect(engine::Node& node) const {
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 lo = camera->world_to_screen_point(corners[0]);
        const engine::Vec3 hi = camera->world_to_screen_point(corners[2]);
        return {lo.x, lo.y, hi.x, hi.y};
    }
    void ExpectLabelsClear(engine::Node& form) {
        std::vector<std::pair<std::string, engine::Vec4>> shown;
        for (engine::Text* label : form.get_components_in_children<engine::Text>()) {
            if (label->text.empty()) continue;
            const engine::Vec4 r = ScreenRect(label->node());
            const std::string name = label->node().name() + " '" + label->text + "'";
            EXPECT_GE(r.x, 0) << name;
            EXPECT_GE(r.y, 0) << name;
            EXPECT_LE(r.z, static_cast<float>(frameWidth)) << name;
            EXPECT_LE(r.w, static_cast<float>(frameHeight) - GetParam().notch) << name;
            for (auto& [other, o] : shown) {
                const bool apart = r.z <= o.x || o.z <= r.x || r.w <= o.y || o.w <= r.y;
                EXPECT_TRUE(apart) << name << " over " << other;
            }
            shown.push_back({name, r});
        }
        EXPECT_FALSE(shown.empty());
    }
    // Parts of the form must not overlap one another.
    void ExpectApart(engine::Node& form, const char* a, const char* b) {
        const engine::Vec4 r = ScreenRect(*form.find(a)), o = ScreenRect(*form.find(b));
        EXPECT_TRUE(r.z <= o.x || o.z <= r.x || r.w <= o.y || o.w <= r.y) << a << " over " << b;
    }
};

const RenderCase kShopCases[] = {
    {"en", 720, 1280, 0, nullptr},
    {"zh", 720, 1280, 0, "ChineseSimplified"},
    {"en_tall", 720, 1560, 88, nullptr},
    {"zh_tall", 720, 1560, 88, "ChineseSimplified"},
};

TEST_P(ShopRender, Shop) {
    Own({1, 2, 3, 5});
    user->SetCAR_SKIN_ID(3);
    user->SetMONEY(12345);
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    Seconds(0.5);  // the check mark's fade
    Draw();
    if (HasFatalFailure()) return;
    Save("shop_" + std::string(GetParam().name));
    engine::Node& form = shop->node();
    ExpectLabelsClear(form);
    for (const char* part : {"Stage", "Stats", "Skins", "Buttons"})
        EXPECT_GE(ScreenRect(*form.find(part)).y, 0) << part;
    ExpectApart(form, "Stats", "Skins");
    ExpectApart(form, "Skins", "Buttons");
    EXPECT_LE(ScreenRect(*form.find("TopBar/Back")).w, frameHeight - GetParam().notch);

    // The yellow taxi turns in the preview's middle.
    const Rgb car = AtRect(*form.find("Stage/CarPreview"), 0.5f, 0.45f);
    const Rgb backdrop = AtRect(*form.find("Backdrop"), 0.02f, 0.5f);
    EXPECT_GT(car.distance(backdrop), 60) << "the car shows in the preview";
    const Rgb buy = AtRect(*form.find("Buttons/Buy"), 0.15f, 0.5f);
    EXPECT_GT(buy.g, buy.b + 60) << "green buy button";
    const Rgb adBt = AtRect(*form.find("Buttons/Ad"), 0.15f, 0.5f);
    EXPECT_GT(adBt.r, adBt.b + 80) << "orange ad button";
    // An owned icon in colour, a locked one grey: the most saturated of a few points over
    // the car (some fall on glass, tyres or the shadow).
    auto saturation = [&](engine::Node& icon) {
        int top = 0;
        for (float fx : {0.35f, 0.5f, 0.65f})
            for (float fy : {0.35f, 0.45f, 0.55f})
                top = std::max(top, AtRect(icon, fx, fy).saturation());
        return top;
    };
    EXPECT_GT(saturation(*Slots(*shop)[2]->find("Frame/Icon")),
              saturation(*Slots(*shop)[3]->find("Frame/Icon")) + 40);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShopRender, ::testing::ValuesIn(kShopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The shop's cars at one size.
class ShopCarsRender : public ShopRender {};

// Every car of the table in the preview, selected in turn: the car fills the middle of the
// picture in its own colours over the backdrop. The pictures are kept for looking at.
TEST_P(ShopCarsRender, EveryCarInThePreview) {
    const std::vector<const CarTable*> cars = tables->get_data_table<CarTable>()->get_all_rows();
    std::vector<int> all;
    for (const CarTable* row : cars) all.push_back(row->Id());
    Own(all);
    user->SetCAR_SKIN_ID(all.front());
    ShopUIForm* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    for (const CarTable* row : cars) {
        SCOPED_TRACE(row->PfbName());
        shop->SetCurSelectId(row->Id());
        const std::string name = row->PfbName().substr(row->PfbName().rfind('/') + 1);
        for (int i = 0; i < 120; ++i) {
            EntityBase* shown = shop->CarEntity();
            if (shown && shown->node().name() == name) break;
            Frames(1);
        }
        Frames(2);
        Draw();
        if (HasFatalFailure()) return;
        Save("shop_car_" + name);
        engine::Node& form = shop->node();
        const Rgb backdrop = AtRect(*form.find("Backdrop"), 0.02f, 0.5f);
        int onCar = 0;
        for (float fx : {0.35f, 0.5f, 0.65f})
            for (float fy : {0.35f, 0.45f, 0.55f})
                onCar += AtRect(*form.find("Stage/CarPreview"), fx, fy).distance(backdrop) > 60;
        EXPECT_GE(onCar, 6) << "the car fills the preview's middle";
    }
}

INSTANTIATE_TEST_SUITE_P(OneSize, ShopCarsRender, ::testing::Values(kShopCases[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
