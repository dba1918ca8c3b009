// The common dialog, the tips dialog, the rating dialog and a toast drawn: the shipped
// templates opened through the UI manager over a course-green background, rendered by the
// GLES3 backend on SDL's offscreen driver at 720x1280, saved as PNGs and checked where the
// panel, the buttons, the stars and the toast are. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "game/ui/common_dialog.h"
#include "game/ui/star_rating_dialog.h"
#include "game/ui/tips_dialog.h"
#include "game/ui/toast_tips.h"
#include "offscreen_frame.h"

using namespace game;

namespace {

using game_test::ReadShipped;
using game_test::Rgb;

class DialogRender : public game_test::OffscreenFormTest {
  protected:
    void SetUp() override {
        OffscreenFormTest::SetUp();
        if (IsSkipped()) return;
        RegisterCommonDialog(world.registry());
        RegisterStarRatingDialog(world.registry());
        RegisterTipsDialog(world.registry());
        RegisterToastTips(world.registry());
        for (const char* name : {"CommonDialog", "StarRatingDialog", "TipsDialog", "ToastTips"})
            files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                        ReadShipped(std::string("MainGame/Templates/UI/") + name + ".json"));
        auto* table = tables->get_data_table<UITable>();
        table->remove_all_rows();
        std::string error;
        ASSERT_TRUE(table->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        Frames(1);
    }
    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    // Draws a frame and saves it as `name`.png in the test folder.
    void DrawAndSave(const std::string& name) {
        Draw();
        if (!HasFatalFailure()) Save(name);
    }
    // The darkest and brightest pixels of the node's rect (text shows as the contrast).
    std::pair<int, int> Range(engine::Node& node) const {
        int lo = 255, hi = 0;
        for (float fy = 0.1f; fy < 0.95f; fy += 0.04f)
            for (float fx = 0.03f; fx < 0.97f; fx += 0.01f) {
                const Rgb c = AtRect(node, fx, fy);
                lo = std::min(lo, c.brightness());
                hi = std::max(hi, c.brightness());
            }
        return {lo, hi};
    }
};

TEST_F(DialogRender, CommonDialogWithTwoButtonsAndADisabledClose) {
    auto parms = fw::make_params();
    parms->set("Title", std::string("LEAVE LEVEL?"));
    parms->set("Content",
               std::string("Your progress in this level will be <color=#FF5A4E>lost</color>."));
    parms->set("PositiveAction", CommonDialog::Action([] {}));
    parms->set("NegativeAction", CommonDialog::Action([] {}));
    parms->set("ShowClose", true);
    const int id = UIExtension::ShowDialog(*ui, UIViews::CommonDialog, parms);
    Seconds(0.6);
    auto* dialog = Logic<CommonDialog>(id);
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("common_dialog");

    engine::Node& panel = *dialog->node().find("Panel");
    EXPECT_GT(AtRect(panel, 0.5f, 0.3f).brightness(), 240) << "white panel";
    const Rgb positive = AtRect(dialog->buttons[1]->node(), 0.1f, 0.5f);
    EXPECT_GT(positive.g, positive.r + 60) << "green positive button";
    const Rgb negative = AtRect(dialog->buttons[0]->node(), 0.1f, 0.5f);
    EXPECT_LT(negative.saturation(), 60) << "grey negative button";
    EXPECT_LT(AtRect(dialog->buttons[0]->node(), 0.5f, 0.5f).r, AtRect(panel, 0.5f, 0.3f).r);
    const auto [dark, bright] = Range(dialog->content->node());
    EXPECT_LT(dark, 120) << "dark content text on the panel";
    EXPECT_GT(bright, 240);
    EXPECT_GT(Range(dialog->title->node()).second, 240) << "white title on the header";
}

TEST_F(DialogRender, CommonDialogWithOnePositiveButtonCentred) {
    auto parms = fw::make_params();
    parms->set("Title", std::string("WELL DONE"));
    parms->set("Content", std::string("All three lots parked.\n<b>+120</b> coins"));
    const int id = UIExtension::ShowDialog(*ui, UIViews::CommonDialog, parms);
    Seconds(0.6);
    auto* dialog = Logic<CommonDialog>(id);
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("common_dialog_one_button");
    engine::Node& panel = *dialog->node().find("Panel");
    const Rgb middle = AtRect(panel, 0.5f, 0.12f);
    EXPECT_GT(middle.g, middle.r + 60) << "the only button sits in the middle";
}

TEST_F(DialogRender, TipsDialog) {
    UIExtension::ShowTips(*ui, "TIPS", "Park inside the <b>yellow box</b> and hold still.");
    Seconds(0.6);
    DrawAndSave("tips_dialog");
    EXPECT_GT(At(360, 640).brightness(), 200) << "the panel in the middle";
}

TEST_F(DialogRender, RatingDialogAtThreeStars) {
    const int id = UIExtension::ShowDialog(*ui, UIViews::StarRateDialog);
    Seconds(0.6);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    dialog->SetStar(3);
    DrawAndSave("star_rating_dialog");
    for (int i = 0; i < 5; ++i) {
        const Rgb star = AtRect(dialog->star_bts[static_cast<size_t>(i)]->node(), 0.5f, 0.45f);
        if (i < 3) {
            EXPECT_GT(star.r, star.b + 100) << "gold star " << i;
        } else {
            EXPECT_LT(star.saturation(), 70) << "empty star " << i;
        }
    }
    EXPECT_LT(Range(dialog->tipText->node()).first, 120) << "the question reads dark";
}

TEST_F(DialogRender, RatingDialogInChinese) {
    localization->add_raw_string(std::string(LocalizationKeys::ENJOYING_N),
                                 "喜欢{0}吗？\n<size=30>点击星星给它评分吧。</size>");
    localization->add_raw_string("RATE US", "给我们评分");
    localization->add_raw_string("RATE", "评分");
    const int id = UIExtension::ShowDialog(*ui, UIViews::StarRateDialog);
    Seconds(0.6);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->tipText->text, "喜欢ParkPilot吗？\n<size=30>点击星星给它评分吧。</size>");
    DrawAndSave("star_rating_dialog_zh");
    EXPECT_LT(Range(dialog->tipText->node()).first, 120) << "the Chinese question is drawn";
}

TEST_F(DialogRender, ToastOverTheCourse) {
    UIExtension::ShowToast(*ui, "You need 150 coins more to unlock the next one.", 2);
    Seconds(0.6);
    auto forms = ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::ToastTips));
    ASSERT_EQ(forms.size(), 1u);
    auto* toast = dynamic_cast<ToastTips*>(forms.front()->logic());
    ASSERT_NE(toast, nullptr);
    DrawAndSave("toast_tips");
    engine::Node& box = *toast->toastText->node().parent();
    const Rgb corner = AtRect(box, 0.5f, 0.06f);
    EXPECT_LT(corner.brightness(), 90) << "dark box behind the message";
    EXPECT_GT(Range(toast->toastText->node()).second, 220) << "white message";
    EXPECT_LE(engine::rect_of(toast->toastText->node())->size().x, ToastTips::maxWidth + 0.5f);
}

}  // namespace
