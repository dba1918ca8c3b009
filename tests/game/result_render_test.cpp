// The skin unlock screen and the level result screen drawn: the shipped templates and
// pictures opened through the UI manager, rendered by the GLES3 backend on SDL's offscreen
// driver at 720x1280 in English and in Chinese, saved as PNGs and checked where the ring,
// its dot, the buttons, the title, the stars and the car preview are. Skipped where no GL
// context can be made.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/physics/register.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "game/data/level_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/level/entity_base.h"
#include "game/ui/game_over_ui_form.h"
#include "offscreen_frame.h"
#include "platform/physics.h"
#include "result_forms_fixture.h"

using namespace game;

namespace {

using game_test::ReadShipped;
using game_test::Rgb;

template <class Base>
class ResultRenderOf : public Base {
  protected:
    // Loads the shipped dictionary of `language` and makes it current.
    void UseLanguage(fw::Language language, const char* file) {
        this->localization->set_language(language);
        const auto dictionary =
            nlohmann::json::parse(ReadShipped(std::string("MainGame/Language/") + file + ".json"));
        for (const auto& [key, text] : dictionary.items())
            this->localization->add_raw_string(key, text.template get<std::string>());
    }
    void DrawAndSave(const std::string& name) {
        this->Draw();
        if (!this->HasFatalFailure()) this->Save(name);
    }
    // The brightest and darkest pixels over the node's rect (text shows as the contrast).
    std::pair<int, int> Range(engine::Node& node) const {
        int lo = 255, hi = 0;
        for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
            for (float fx = 0.05f; fx < 0.96f; fx += 0.02f) {
                const Rgb c = this->AtRect(node, fx, fy);
                lo = std::min(lo, c.brightness());
                hi = std::max(hi, c.brightness());
            }
        return {lo, hi};
    }
};

// Unlock screen ------------------------------------------------------------------------

class UnlockRender
    : public ResultRenderOf<game_test::ResultFormsTestOf<game_test::OffscreenFormTest>> {
  protected:
    RewardUIForm* OpenAt(int progress) {
        SetConfig("UNLOCK_PROGRESS_LV", 0);
        user->SetUNLOCK_PROGRESS(progress);
        const int id = UIExtension::ShowUIForm(*ui, UIViews::RewardUIForm);
        Seconds(0.6);
        return Logic<RewardUIForm>(id);
    }
};

TEST_F(UnlockRender, PartlyFilledRingInEnglish) {
    UseLanguage(fw::Language::English, "English");
    RewardUIForm* form = OpenAt(40);
    ASSERT_NE(form, nullptr);
    DrawAndSave("unlock_screen_40_en");
    engine::Node& ring = form->progressFillImg->node();
    // 40 % clockwise from the top: the right side is filled, the left side is not.
    const Rgb filled = AtRect(ring, 0.945f, 0.5f);
    EXPECT_GT(filled.r, filled.b + 80) << "the yellow ring on the right";
    const Rgb open = AtRect(ring, 0.055f, 0.5f);
    EXPECT_LT(open.r, open.b + 40) << "the track on the left";
    // The car shows on the filled side; the other side lies under the dark cover.
    engine::Node& car = form->previewImg->node();
    EXPECT_GT(AtRect(car, 0.75f, 0.5f).r, AtRect(car, 0.25f, 0.5f).r + 60);
    const Rgb green = AtRect(form->buttons[0]->node(), 0.93f, 0.3f);
    EXPECT_GT(green.g, green.r + 60) << "the green ad button";
    EXPECT_GT(Range(form->buttons[1]->node()).second, 90) << "the decline text (still asleep)";
}

TEST_F(UnlockRender, FullRingInChinese) {
    UseLanguage(fw::Language::ChineseSimplified, "ChineseSimplified");
    RewardUIForm* form = OpenAt(100);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->buttons[1]->node().get_component<engine::Text>()->text, "放弃");
    DrawAndSave("unlock_screen_100_zh");
    engine::Node& ring = form->progressFillImg->node();
    for (float fx : {0.055f, 0.945f}) {
        const Rgb c = AtRect(ring, fx, 0.5f);
        EXPECT_GT(c.r, c.b + 80) << "the whole ring is filled";
    }
    EXPECT_GT(Range(form->buttons[0]->node()).second, 230) << "the white unlock text";
}

// Result screen ------------------------------------------------------------------------

class ResultScreenRender
    : public ResultRenderOf<game_test::ResultFlowTestOf<game_test::OffscreenFormTest>> {
  protected:
    void SetUp() override {
        ResultFlowTestOf::SetUp();
        if (IsSkipped()) return;
        // The Game scene's sun.
        engine::Node& sun = world.create_node("Sun");
        sun.set_euler_angles({50, -30, 0});
        sun.add_component<engine::Light>().shadows = false;
    }
    // Settles level 3 with `stars` and lets the result screen's entrance play.
    GameOverUIForm* OpenResult(int stars) {
        GameOverUIForm* form = ResultFlowTestOf::OpenResult(stars, 3);
        Seconds(0.45);  // the open fade, on real time
        // Software GL draws slowly: the stars (game time) come four times as fast.
        world.time().time_scale = 4;
        Seconds((0.4 * stars + 0.3) / 4);
        world.time().time_scale = 1;
        return form;
    }
    // The share of the preview's pixels that differ from the stage behind the car.
    static float CarCover(engine::Texture& texture) {
        size_t drawn = 0;
        const auto& px = texture.pixels();
        for (size_t i = 3; i < px.size(); i += 4) drawn += px[i] > 200;
        return static_cast<float>(drawn) / static_cast<float>(px.size() / 4);
    }
    void CheckCommon(GameOverUIForm& form, int stars) {
        for (int i = 0; i < 3; ++i) {
            const Rgb star = AtRect(*form.starNodes[static_cast<size_t>(i)], 0.5f, 0.45f);
            if (i < stars) {
                EXPECT_GT(star.r, star.b + 100) << "gold star " << i;
            } else {
                EXPECT_LT(star.saturation(), 70) << "empty star " << i;
            }
        }
        ASSERT_TRUE(renderer->read_texture(*form.carRenderTex));
        EXPECT_GT(CarCover(*form.carRenderTex), 0.02f) << "the car in the render texture";
        EXPECT_GT(Range(form.moneyText->node()).second, 230) << "the money";
        const Rgb title = AtRect(form.gameOverImgs[0]->node(), 0.22f, 0.4f);
        EXPECT_GT(title.r, 200) << "the ribbon";
    }
};

// Sparkles and coins are 3D renderers on the UI layer: they show over the form only because
// the UI camera draws them among the canvases by sorting order.
TEST_F(ResultScreenRender, SparklesOverTheStarsAndCoinsFlyingToTheWallet) {
    UseLanguage(fw::Language::English, "English");
    GameOverUIForm* form = OpenResult(1);
    ASSERT_NE(form, nullptr);
    auto sparkles = form->starNodes[0]->get_components_in_children<engine::ParticleSystem>(false);
    ASSERT_EQ(sparkles.size(), 1u);
    EXPECT_EQ(sparkles[0]->sorting_order,
              form->node().get_component<engine::Canvas>()->sorting_order + 1);
    ASSERT_GT(sparkles[0]->particle_count(), 0u);
    Draw();
    const engine::CameraStats* uiCam = renderer->last_frame().camera("UICamera");
    ASSERT_NE(uiCam, nullptr);
    EXPECT_TRUE(uiCam->drew(sparkles[0]->node()));
    size_t overlays = 0;
    for (const engine::UiPass& pass : renderer->last_frame_data().ui)
        overlays += pass.mesh_item != nullptr;
    EXPECT_GT(overlays, 0u);

    world.time().time_scale = 8;  // the held-back buttons wake (game time)
    Seconds(2.6 / 8);
    world.time().time_scale = 2;
    form->ClickUIButton("NEXT");
    Seconds(0.55);  // the panel's jump (real time), then the coins burst out (game time)
    DrawAndSave("result_claim_en");
    size_t coins = 0;
    for (const engine::UiPass& pass : renderer->last_frame_data().ui)
        coins += pass.mesh_item && pass.mesh_item->node && pass.mesh_item->node->name() == "Coin";
    EXPECT_GT(coins, 10u) << "the coins draw over the form";
}

// The screen of each outcome in a language: the stars earned gold and the others empty,
// the car in its preview, the money, the ribbon; a won level offers the ad multiplier and
// shows its bonus coins, a lost one has no ad button.
struct ResultCase {
    const char* name;  // the picture's name
    fw::Language language;
    const char* dictionary;
    int stars;
};

const ResultCase kResultCases[] = {
    {"result_won_en", fw::Language::English, "English", 3},
    {"result_won_zh", fw::Language::ChineseSimplified, "ChineseSimplified", 2},
    {"result_lost_en", fw::Language::English, "English", 0},
    {"result_lost_zh", fw::Language::ChineseTraditional, "ChineseTraditional", 0},
};

class ResultOutcomeRender : public ResultScreenRender,
                            public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultOutcomeRender, StarsCarMoneyAndTheAdButton) {
    const ResultCase& c = GetParam();
    UseLanguage(c.language, c.dictionary);
    GameOverUIForm* form = OpenResult(c.stars);
    ASSERT_NE(form, nullptr);
    DrawAndSave(c.name);
    CheckCommon(*form, c.stars);
    if (c.stars == 0) {
        EXPECT_FALSE(form->buttons[1]->node().active_self()) << "no ad after a loss";
        return;
    }
    const Rgb ad = AtRect(form->buttons[1]->node(), 0.93f, 0.3f);
    EXPECT_GT(ad.g, ad.r + 60) << "the green ad button";
    const Rgb coin = AtRect(*form->bonusPanel, 0.1f, 0.3f);
    EXPECT_GT(coin.r, coin.b + 100) << "the bonus panel's coin";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ResultOutcomeRender, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
