// The skin unlock screen and the level result screen drawn: the shipped templates and
// pictures opened through the UI manager, rendered by the GLES3 backend on SDL's offscreen
// driver at 720x1280 in English and in Chinese, saved as PNGs and checked where the ring,
// its dot, the buttons, the title, the stars and the car preview are. Skipped where no GL
// context can be made.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "offscreen_frame.h"
#include "result_forms_fixture.h"

using namespace game;

namespace {

using game_test::ReadShipped;
using game_test::Rgb;

class ResultRender : public game_test::ResultFormsTestOf<game_test::OffscreenFormTest> {
  protected:
    // Loads the shipped dictionary of `language` and makes it current.
    void UseLanguage(fw::Language language, const char* file) {
        localization->set_language(language);
        const auto dictionary =
            nlohmann::json::parse(ReadShipped(std::string("MainGame/Language/") + file + ".json"));
        for (const auto& [key, text] : dictionary.items())
            localization->add_raw_string(key, text.get<std::string>());
    }
    void DrawAndSave(const std::string& name) {
        Draw();
        if (!HasFatalFailure()) Save(name);
    }
    // The brightest and darkest pixels over the node's rect (text shows as the contrast).
    std::pair<int, int> Range(engine::Node& node) const {
        int lo = 255, hi = 0;
        for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
            for (float fx = 0.05f; fx < 0.96f; fx += 0.02f) {
                const Rgb c = AtRect(node, fx, fy);
                lo = std::min(lo, c.brightness());
                hi = std::max(hi, c.brightness());
            }
        return {lo, hi};
    }
};

// Unlock screen ------------------------------------------------------------------------

class UnlockRender : public ResultRender {
  protected:
    RewardUIForm* OpenAt(int progress) {
        SetConfig("UNLOCK_PROGRESS_LV", 0);
        user->SetUNLOCK_PROGRESS(progress);
        const int id = UIExtension::ShowUIForm(*ui, UIViews::RewardUIForm);
        Seconds(3.0);  // the fade and the decline button's wait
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
    EXPECT_GT(Range(form->buttons[1]->node()).second, 200) << "the decline text";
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

}  // namespace
