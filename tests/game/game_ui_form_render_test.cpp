// The level HUD drawn: the shipped template opened through the UI manager with sample
// values, rendered by the GLES3 backend on SDL's offscreen driver at 720x1280, saved as PNG
// and checked where the money, the bar, the star markers, the mission points and the banner
// are. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/core/utility_ext.h"
#include "game/ui/game_ui_form.h"
#include "offscreen_frame.h"

using namespace game;

namespace {

using game_test::Rgb;

Rgb ToRgb(const engine::Color& c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
}

using game_test::ReadShipped;

class GameUIFormRender : public game_test::OffscreenFormTest {
  protected:
    void SetUp() override {
        OffscreenFormTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Frames(1);
    }
    void AddFrameworkParts() override {
        OffscreenFormTest::AddFrameworkParts();
        app::register_all_components(world.registry());
        files.write("MainGame/Templates/UI/Hud.json",
                    ReadShipped("MainGame/Templates/UI/GameUIForm.json"));
        world.begin_batch();
        framework->add_component<fw::SettingComponent>();
        auto& config = framework->add_component<fw::ConfigComponent>();
        user = &framework->add_component<UserDataComponent>();
        world.end_batch();
        ASSERT_TRUE(config.parse_config(game_test::kTestConfig));
    }
    // The brightest pixel of the node's rect (white text shows there).
    int BrightestIn(engine::Node& node) const {
        int best = 0;
        for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
            for (float fx = 0.05f; fx < 0.95f; fx += 0.02f) {
                const Rgb c = AtRect(node, fx, fy);
                best = std::max(best, std::min({c.r, c.g, c.b}));
            }
        return best;
    }

    UserDataComponent* user = nullptr;
};

TEST_F(GameUIFormRender, TheHudShowsItsSampleValuesReadably) {
    user->SetMONEY(12345);
    const int id = Show(UIViews::GameUIForm);
    auto* hud = dynamic_cast<GameUIForm*>(ui->get_ui_form(id)->logic());
    ASSERT_NE(hud, nullptr);
    Frames(30);  // the open fade
    hud->SetLevelNumText(3);
    hud->InitHpSlider({2, 4, 6});
    hud->SetHpSlider(4, 2, false);
    hud->InitMissionPoints(3);
    hud->SetMissionItemState(0, GameUIForm::MissionDone);
    hud->SetMissionItemState(1, GameUIForm::MissionCurrent);
    hud->ShowMissionTip(2);
    hud->ShowSteerGuide();
    Seconds(0.9);  // the banner in the middle, the hint on its way
    Draw();
    ASSERT_NO_FATAL_FAILURE(Save("game_ui_form"));

    EXPECT_EQ(hud->moneyText->text, UtilityExt::Valuer::ToCoins(12345));
    EXPECT_GT(BrightestIn(hud->moneyText->node()), 230) << "white money digits";
    EXPECT_GT(BrightestIn(hud->levelText->node()), 230) << "white level label";

    // Two stars: the fill has the middle colour, the first marker is grey, the others gold.
    engine::Node& fill = *hud->hpSlider->node().find("FillArea/Fill");
    EXPECT_LT(AtRect(fill, 0.1f, 0.25f).distance(ToRgb(hud->hpBarColors[1])), 40);
    const auto& stars = hud->starUIEffects;
    EXPECT_LT(AtRect(stars[0]->node(), 0.5f, 0.45f).saturation(), 16) << "greyed";
    for (int i : {1, 2}) {
        const Rgb gold = AtRect(stars[i]->node(), 0.5f, 0.45f);
        EXPECT_GT(gold.saturation(), 100) << i;
        EXPECT_GT(gold.r, gold.b + 100) << i;
    }

    // Mission points: done is green, current yellow, pending shows the white slot only.
    auto tick = [&](int i) {  // a point on the check mark's long stroke
        return AtRect(*hud->missionNode->child(i)->find("Checkmark"), 0.62f, 0.5f);
    };
    const Rgb done = tick(0), current = tick(1), pending = tick(2);
    EXPECT_GT(done.g, done.r + 80) << "green";
    EXPECT_GT(current.r, current.b + 120) << "yellow";
    EXPECT_GT(current.g, current.b + 120) << "yellow";
    EXPECT_LT(pending.saturation(), 40) << "no check mark";

    // The banner stands in the middle, opaque: its ribbon is orange.
    const Rgb ribbon = AtRect(hud->missionTip->node(), 0.2f, 0.3f);
    EXPECT_GT(ribbon.r, 200);
    EXPECT_LT(ribbon.b, 80);
    EXPECT_TRUE(hud->guideNode->active_self());
}

}  // namespace
