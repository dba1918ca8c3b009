// The main menu and the level list drawn: the shipped templates opened through the UI
// manager over a course-green background (the level preview's stand-in), rendered by the
// GLES3 backend on SDL's offscreen driver in English and Chinese at 720x1280 and at a
// 9:19.5 size with a notch, saved as PNGs and checked where the buttons, tiles and labels
// are: every label on screen, none over another, and the middle of the menu left clear.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_forms_fixture.h"
#include "offscreen_frame.h"
#include "platform/json.h"

using namespace game;

namespace {

using game_test::RenderCase;
using game_test::Rgb;

class MenuRender : public game_test::MenuFormsFixture<game_test::OffscreenFormTest>,
                   public ::testing::WithParamInterface<RenderCase> {
  protected:
    MenuRender() {
        frameWidth = GetParam().width;
        frameHeight = GetParam().height;
    }
    void BeforeGF() override {
        engine::PixelRect& safe = world.screen().safe_area;
        safe.height -= static_cast<float>(GetParam().notch);
        if (!GetParam().language) return;
        const auto dictionary = nlohmann::json::parse(game_test::ReadShipped(
            std::string("MainGame/Language/") + GetParam().language + ".json"));
        for (auto& [key, value] : dictionary.items())
            localization->add_raw_string(key, value.get<std::string>());
    }
    void DrawAndSave(const std::string& form) {
        Draw();
        if (!HasFatalFailure()) Save(form + "_" + GetParam().name);
    }
    // The node's rect on screen: x0, y0, x1, y1 in pixels.
    engine::Vec4 ScreenRect(engine::Node& node) const {
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 lo = camera->world_to_screen_point(corners[0]);
        const engine::Vec3 hi = camera->world_to_screen_point(corners[2]);
        return {lo.x, lo.y, hi.x, hi.y};
    }
    // Every label of the form that shows a text lies on screen, and no two of them meet;
    // labels read in one line at their own size fit their rect.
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
            EXPECT_LE(label->preferred_width(), engine::rect_of(label->node())->size().x + 1)
                << name << " is cut or shrunk below its size";
            for (auto& [other, o] : shown) {
                const bool apart = r.z <= o.x || o.z <= r.x || r.w <= o.y || o.w <= r.y;
                EXPECT_TRUE(apart) << name << " over " << other;
            }
            shown.push_back({name, r});
        }
        EXPECT_FALSE(shown.empty());
    }
};

const RenderCase kCases[] = {
    {"en", 720, 1280, 0, nullptr},
    {"zh", 720, 1280, 0, "ChineseSimplified"},
    {"en_tall", 720, 1560, 88, nullptr},
    {"zh_tall", 720, 1560, 88, "ChineseSimplified"},
};

TEST_P(MenuRender, Menu) {
    LoadLevels(Ids(1, 24));
    user->SetGAME_LEVEL(12);
    user->SetMONEY(12345);
    auto* menu = Open<MenuUIForm>(UIViews::MenuUIForm);
    ASSERT_NE(menu, nullptr);
    DrawAndSave("menu");
    engine::Node& form = menu->node();
    ExpectLabelsClear(form);

    const Rgb level = AtRect(*form.find("LevelButton"), 0.25f, 0.6f);
    EXPECT_GT(level.b, level.r + 80) << "blue level button";
    const Rgb shop = AtRect(*form.find("ShopButton"), 0.25f, 0.6f);
    EXPECT_GT(shop.r, shop.b + 80) << "orange shop button";
    const Rgb ribbon = AtRect(*form.find("TopBar/Title"), 0.3f, 0.3f);
    EXPECT_GT(ribbon.b, ribbon.r + 80) << "blue title ribbon";
    // The middle of the screen shows the level behind the menu.
    const Rgb course{107, 158, 120};
    for (float fy : {0.5f, 0.58f, 0.66f})
        EXPECT_LT(At(frameWidth * 0.5f, frameHeight * fy).distance(course), 12) << fy;
    // Below a notch the top bar moves down by the notch.
    EXPECT_LE(ScreenRect(*form.find("TopBar/Setting")).w, frameHeight - GetParam().notch);
}

TEST_P(MenuRender, LevelList) {
    LoadLevels(Ids(1, 31));
    for (int id = 1; id < 20; ++id) user->AddCompleteLevel(id, 1 + id % 3);
    user->SetGAME_LEVEL(20);
    Open<MenuUIForm>(UIViews::MenuUIForm);
    auto* list = Open<LevelUIForm>(UIViews::LevelUIForm);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->curPageIdx, 1);
    DrawAndSave("level_list");
    engine::Node& form = list->node();
    ExpectLabelsClear(form);

    const auto items = Items(*list);
    const engine::Vec4 panel = ScreenRect(*form.find("Panel"));
    EXPECT_GE(panel.y, 0);
    EXPECT_LE(panel.w, frameHeight - GetParam().notch) << "the panel below the notch";
    const Rgb done = AtRect(*items[0]->find_child("Tile"), 0.2f, 0.5f);  // level 16
    EXPECT_GT(done.b, done.r + 80) << "blue tile of a played level";
    const Rgb current = AtRect(*items[4]->find_child("Tile"), 0.2f, 0.5f);  // level 20
    EXPECT_GT(current.r, current.b + 80) << "orange tile of the current level";
    const Rgb locked = AtRect(*items[5]->find_child("Tile"), 0.2f, 0.5f);  // level 21
    EXPECT_LT(locked.saturation(), 60) << "grey tile of a locked level";
    const Rgb star = AtRect(*items[0]->find("Stars/Star1"), 0.5f, 0.45f);
    EXPECT_GT(star.r, star.b + 100) << "gold star of a played level";
    const Rgb empty = AtRect(*items[4]->find("Stars/Star1"), 0.5f, 0.45f);
    EXPECT_LT(empty.saturation(), 70) << "empty star slot of the current level";
    const Rgb onDot = AtRect(*list->pageDots->child(1), 0.5f, 0.5f);
    EXPECT_GT(onDot.b, onDot.r + 80) << "the dot of page 2 is on";
    const Rgb offDot = AtRect(*list->pageDots->child(0), 0.5f, 0.5f);
    EXPECT_LT(offDot.saturation(), 60);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuRender, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
