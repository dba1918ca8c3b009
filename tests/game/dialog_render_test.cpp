// The common dialog, the tips dialog, the rating dialog, a toast and the settings dialog
// drawn: the shipped templates opened through the UI manager over a course-green
// background, rendered by the GLES3 backend on SDL's offscreen driver at 720x1280, saved as
// PNGs and checked where the panel, the buttons, the stars, the switches and the toast are.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app/components.h"
#include "game/ui/common_dialog.h"
#include "game/ui/setting_dialog.h"
#include "game/ui/star_rating_dialog.h"
#include "game/ui/tips_dialog.h"
#include "game/ui/toast_tips.h"
#include "offscreen_frame.h"
#include "platform/json.h"
#include "quiet_procedures.h"

using namespace game;

namespace {

using game_test::ReadShipped;
using game_test::Rgb;

// Each test opens a form through the UI manager, runs frames until it is up, draws one picture and
// then samples colours at fractions of a node's rect. The checks compare channels or brightness
// with wide margins, not exact colours.
class DialogRender : public game_test::OffscreenFormTest {
  protected:
    void SetUp() override {
        OffscreenFormTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so the rest of this one
        // would still run without a GL context.
        if (IsSkipped()) return;
        app::register_all_components(world.registry());
        // The templates are copied under the same relative path they are shipped with. A test that
        // opens another form needs its template name in this list.
        for (const char* name :
             {"CommonDialog", "StarRatingDialog", "TipsDialog", "ToastTips", "SettingDialog"})
            files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                        ReadShipped(std::string("MainGame/Templates/UI/") + name + ".json"));
        auto* table = tables->get_data_table<UITable>();
        // Cleared first so that only the rows of the shipped table are left.
        table->remove_all_rows();
        std::string error;
        // A failed assertion here only leaves this SetUp, which is why SettingRender looks at
        // HasFatalFailure before it goes on.
        ASSERT_TRUE(table->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        Frames(1);
    }
    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        // Null both when no form has this serial id and when its logic is of another type, so the
        // tests assert on the result before using it.
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    // Draws a frame and saves it as `name`.png in the test folder.
    void DrawAndSave(const std::string& name) {
        Draw();
        // A fatal failure inside Draw returns only from Draw. Without this check a picture would
        // be saved after a failed frame.
        if (!HasFatalFailure()) Save(name);
    }
    // The darkest and brightest pixels of the node's rect (text shows as the contrast).
    std::pair<int, int> Range(engine::Node& node) const {
        // The limits start reversed, so the first sample replaces both. The grid has 22 rows and
        // about 94 columns, dense enough to meet the strokes of a text somewhere. It reads the
        // frame already drawn, so DrawAndSave comes first.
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
    // Empty actions are enough, because the buttons are drawn here and never pressed.
    parms->set("PositiveAction", CommonDialog::Action([] {}));
    parms->set("NegativeAction", CommonDialog::Action([] {}));
    parms->set("ShowClose", true);
    const int id = UIExtension::ShowDialog(*ui, UIViews::CommonDialog, parms);
    // The form is looked up and drawn only after 0.6 s of frames, not straight after the call that
    // opens it.
    Seconds(0.6);
    auto* dialog = Logic<CommonDialog>(id);
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("common_dialog");

    engine::Node& panel = *dialog->node().find("Panel");
    EXPECT_GT(AtRect(panel, 0.5f, 0.3f).brightness(), 240) << "white panel";
    // The positive button is buttons[1] and the negative one buttons[0]. The sample lies a tenth
    // of the way in, to read the button's own colour and not a caption in the middle.
    const Rgb positive = AtRect(dialog->buttons[1]->node(), 0.1f, 0.5f);
    EXPECT_GT(positive.g, positive.r + 60) << "green positive button";
    const Rgb negative = AtRect(dialog->buttons[0]->node(), 0.1f, 0.5f);
    EXPECT_LT(negative.saturation(), 60) << "grey negative button";
    // White is unsaturated too, so the grey check above would also pass if the button were missing
    // and the white panel showed. Being darker than the panel rules that out.
    EXPECT_LT(AtRect(dialog->buttons[0]->node(), 0.5f, 0.5f).r, AtRect(panel, 0.5f, 0.3f).r);
    // Both ends are needed: an empty label would give only bright samples, and text without its
    // panel would lack the bright ones.
    const auto [dark, bright] = Range(dialog->content->node());
    EXPECT_LT(dark, 120) << "dark content text on the panel";
    EXPECT_GT(bright, 240);
    EXPECT_GT(Range(dialog->title->node()).second, 240) << "white title on the header";
}

TEST_F(DialogRender, CommonDialogWithOnePositiveButtonCentred) {
    auto parms = fw::make_params();
    parms->set("Title", std::string("WELL DONE"));
    parms->set("Content", std::string("All three lots parked.\n<b>+120</b> coins"));
    // Neither PositiveAction nor NegativeAction is set, and the dialog is expected to come down to
    // a single button.
    const int id = UIExtension::ShowDialog(*ui, UIViews::CommonDialog, parms);
    Seconds(0.6);
    auto* dialog = Logic<CommonDialog>(id);
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("common_dialog_one_button");
    engine::Node& panel = *dialog->node().find("Panel");
    // Sampled through the panel's rect, not the button's: the button's own rect would be green
    // wherever it stood, and this point is green only if the button is centred.
    const Rgb middle = AtRect(panel, 0.5f, 0.12f);
    EXPECT_GT(middle.g, middle.r + 60) << "the only button sits in the middle";
}

TEST_F(DialogRender, TipsDialog) {
    UIExtension::ShowTips(*ui, "TIPS", "Park inside the <b>yellow box</b> and hold still.");
    Seconds(0.6);
    DrawAndSave("tips_dialog");
    // Pixel (360, 640) is the middle of the 720x1280 frame, so this check needs no pointer to the
    // dialog.
    EXPECT_GT(At(360, 640).brightness(), 200) << "the panel in the middle";
}

TEST_F(DialogRender, RatingDialogAtThreeStars) {
    const int id = UIExtension::ShowDialog(*ui, UIViews::StarRateDialog);
    Seconds(0.6);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    // With 3 set, indices 0, 1 and 2 must be gold and 3 and 4 empty.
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
    // The strings are added before the dialog opens, which is when its texts are expected to be
    // looked up. The {0} is filled in with the game's name.
    localization->add_raw_string(std::string(LocalizationKeys::ENJOYING_N),
                                 "喜欢{0}吗？\n<size=30>点击星星给它评分吧。</size>");
    localization->add_raw_string("RATE US", "给我们评分");
    localization->add_raw_string("RATE", "评分");
    const int id = UIExtension::ShowDialog(*ui, UIViews::StarRateDialog);
    Seconds(0.6);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    // This covers the lookup and the {0}. It says nothing about drawing, so the brightness check
    // below looks for dark strokes in the picture.
    EXPECT_EQ(dialog->tipText->text, "喜欢ParkPilot吗？\n<size=30>点击星星给它评分吧。</size>");
    DrawAndSave("star_rating_dialog_zh");
    EXPECT_LT(Range(dialog->tipText->node()).first, 120) << "the Chinese question is drawn";
}

TEST_F(DialogRender, ToastOverTheCourse) {
    UIExtension::ShowToast(*ui, "You need 150 coins more to unlock the next one.", 2);
    Seconds(0.6);
    auto forms = ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::ToastTips));
    // The toast is found by asset name, not by a serial id. Exactly one form must match, which
    // also keeps front() off an empty list.
    ASSERT_EQ(forms.size(), 1u);
    auto* toast = dynamic_cast<ToastTips*>(forms.front()->logic());
    ASSERT_NE(toast, nullptr);
    DrawAndSave("toast_tips");
    engine::Node& box = *toast->toastText->node().parent();
    // Close to the edge of the box, where the message does not cover the background.
    const Rgb corner = AtRect(box, 0.5f, 0.06f);
    EXPECT_LT(corner.brightness(), 90) << "dark box behind the message";
    EXPECT_GT(Range(toast->toastText->node()).second, 220) << "white message";
    // The half unit allows for rounding in the measured width of a long message.
    EXPECT_LE(engine::rect_of(toast->toastText->node())->size().x, ToastTips::maxWidth + 0.5f);
}

// Settings dialog ----------------------------------------------------------------------

// The settings dialog needs the settings store (the switches) and the procedures (the
// level-only buttons); its texts come from the shipped dictionary of one language.
class SettingRender : public DialogRender {
  protected:
    void SetUp() override {
        DialogRender::SetUp();
        // The base SetUp may have skipped or failed an assertion, and either way it simply returns
        // here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The settings store gets a temporary folder, new for each test because gtest builds a new
        // fixture object every time. It is registered before the component is added.
        folder.path = temp.path();
        world.set_service<fw::DataFolder>(&folder);
        world.begin_batch();
        setting = &framework->add_component<fw::SettingComponent>();
        procedures = &framework->add_component<fw::ProcedureComponent>();
        world.end_batch();
        ASSERT_TRUE(game_test::StartQuietProcedures(*procedures));
        Frames(1);
    }
    void UseLanguage(const std::string& name) {
        const Json dictionary = Json::parse(ReadShipped("MainGame/Language/" + name + ".json"));
        // This adds to the dictionary and clears nothing, so a test loads one language, and does
        // so before Open.
        for (auto& [key, text] : dictionary.items())
            localization->add_raw_string(key, text.get<std::string>());
    }
    SettingDialog* Open() {
        const int id = UIExtension::ShowDialog(*ui, UIViews::SettingDialog);
        Seconds(0.6);
        // Null if the dialog is not up after the 0.6 s; the callers assert on that.
        return Logic<SettingDialog>(id);
    }
    // The switch's colour at its middle: green on, grey off.
    Rgb SwitchAt(const engine::Toggle& t, float fx) const { return AtRect(t.node(), fx, 0.5f); }

    game_test::TempFolder temp;
    fw::DataFolder folder;
    // Both belong to the framework node and stay null when SetUp leaves early.
    fw::SettingComponent* setting = nullptr;
    fw::ProcedureComponent* procedures = nullptr;
};

TEST_F(SettingRender, InALevelWithTheSoundOff) {
    UseLanguage("English");
    // The stored flag reads the other way round: true under "Sound" shows the switch as off.
    setting->set_bool("Sound", true);
    // The level procedure has to be current before the dialog opens, or the home and restart
    // buttons are not shown.
    procedures->fsm()->change_state(*procedures->get_procedure<game_test::QuietLevel>());
    SettingDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("setting_dialog_level");

    const Rgb soundOff = SwitchAt(*dialog->settingTgs[0], 0.7f);
    EXPECT_LT(soundOff.saturation(), 60) << "the sound switch shows its grey off picture";
    // Nothing was stored for vibration, so this also checks that its switch starts as on.
    const Rgb vibrateOn = SwitchAt(*dialog->settingTgs[1], 0.2f);
    EXPECT_GT(vibrateOn.g, vibrateOn.r + 60) << "the vibration switch is green";
    const Rgb home = AtRect(*dialog->homeBt, 0.9f, 0.5f);
    EXPECT_GT(home.r, home.b + 100) << "orange home button";
    const Rgb restart = AtRect(*dialog->restartBt, 0.9f, 0.5f);
    EXPECT_GT(restart.b, restart.r + 100) << "blue restart button";
    const auto [dark, bright] = Range(dialog->versionText->node());
    // The limit is looser than the 120 used for other texts, so a fainter version text still
    // passes.
    EXPECT_LT(dark, 200) << "the version is drawn";
    EXPECT_GT(bright, 240);
}

TEST_F(SettingRender, FromTheMenuInChinese) {
    UseLanguage("ChineseSimplified");
    SettingDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    DrawAndSave("setting_dialog_menu_zh");

    // No level procedure was entered here. The check asks for the whole hierarchy, so a button
    // hidden through its parent counts as well.
    EXPECT_FALSE(dialog->homeBt->active_in_hierarchy());
    engine::Node& panel = *dialog->node().find("Panel");
    engine::Node& rate = *panel.find("RateUs");
    const Rgb rateUs = AtRect(rate, 0.05f, 0.5f);
    EXPECT_GT(rateUs.g, rateUs.r + 60) << "green rate-us button";
    EXPECT_GT(Range(*panel.find("RateUs/Content/Text")).second, 240) << "white text on it";
    EXPECT_LT(Range(*panel.find("SoundRow/Label")).first, 120) << "the Chinese label is drawn";
    // Without the level buttons the panel closes up: the rate-us button follows the rows
    // (two spacings apart, around the empty row), and no hole is left where they were.
    const float rowBottom = engine::rect_of(*panel.find("VibrateRow"))->world_corners()[0].y;
    const float rateTop = engine::rect_of(rate)->world_corners()[1].y;
    // Corner 0 is the lower left and corner 1 the upper left, so this is the gap between the row
    // and the button. World units times 100 give layout units: 0.44 becomes 44, two spacings of
    // 22. Level buttons still taking up room would widen it.
    EXPECT_NEAR((rowBottom - rateTop) * 100, 44, 1);
}

}  // namespace
