// The common dialog, the tips dialog, the rating dialog with its prompt, and the toast, on
// their shipped templates and the shipped UI table: buttons and callbacks, the close
// button, the stars and the rating flag, the prompt's daily counter, and the toast's width,
// real-time duration, missing content and stacking.
#include <gtest/gtest.h>

#include <memory>

#include "game/ads/ad_component.h"
#include "game/ads/ads_components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/ui/common_dialog.h"
#include "game/ui/star_rating_dialog.h"
#include "game/ui/tips_dialog.h"
#include "game/ui/toast_tips.h"
#include "ui_form_fixture.h"

using namespace game;

namespace {

using game_test::ReadShipped;

sdk::AdSettings QuietNetwork() {
    sdk::AdSettings s;
    s.latency_seconds = 1000;  // no ad loads while a test runs
    s.seed = 1;
    return s;
}

// The form fixture over the shipped UI table and dialog templates, with fonts for the
// toast's layout, the player data store, the ads gateway (store page recorded) and GF.
class DialogTest : public game_test::UIFormTest {
  protected:
    void SetUp() override {
        UIFormTest::SetUp();
        RegisterCommonDialog(world.registry());
        RegisterStarRatingDialog(world.registry());
        RegisterTipsDialog(world.registry());
        RegisterToastTips(world.registry());
        RegisterCoreComponents(world.registry());
        register_ads_components(world.registry());
        for (const char* name : {"CommonDialog", "StarRatingDialog", "TipsDialog", "ToastTips"})
            files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                        ReadShipped(std::string("MainGame/Templates/UI/") + name + ".json"));
        auto* table = tables->get_data_table<UITable>();
        table->remove_all_rows();
        std::string error;
        ASSERT_TRUE(table->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        localization->add_raw_string(std::string(LocalizationKeys::ENJOYING_N),
                                     std::string(LocalizationKeys::ENJOYING_N));

        fonts = std::make_unique<engine::UiSystem>(world);
        folder.path = temp.path();
        world.set_service<fw::DataFolder>(&folder);
        world.set_service<sdk::AdNetwork>(&network);
        world.begin_batch();
        setting = &framework->add_component<fw::SettingComponent>();
        auto& config = framework->add_component<fw::ConfigComponent>();
        user = &framework->add_component<UserDataComponent>();
        ad = &framework->add_component<ADComponent>();
        framework->add_component<GF>();
        world.end_batch();
        ASSERT_TRUE(config.parse_config(game_test::kTestConfig));
        ad->openAddress = [this](const std::string& a) { opened.push_back(a); };
        Frames(1);
        ASSERT_EQ(GF::AD(), ad);
    }
    void TearDown() override {
        UIFormTest::TearDown();
        fonts.reset();
    }

    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    bool Open(int serialId) const { return ui->has_ui_form(serialId); }
    // Runs frames until the dialog's open fade is over.
    void AfterFade() { Seconds(0.5); }

    game_test::TempFolder temp;
    fw::DataFolder folder;
    sdk::AdNetwork network{QuietNetwork(), nullptr, true};
    std::unique_ptr<engine::UiSystem> fonts;
    fw::SettingComponent* setting = nullptr;
    UserDataComponent* user = nullptr;
    ADComponent* ad = nullptr;
    std::vector<std::string> opened;
};

// Common dialog ------------------------------------------------------------------------

struct ClickCase {
    const char* name;
    bool withNegative;
    int index;
    int positiveRuns, negativeRuns;
    bool closes;
};

TEST_F(DialogTest, CommonDialogButtonsRunTheirActionAndClose) {
    const ClickCase cases[] = {
        {"positive alone", false, 1, 1, 0, true},  {"positive of two", true, 1, 1, 0, true},
        {"negative", true, 0, 0, 1, true},         {"index past the buttons", true, 2, 0, 0, false},
        {"negative index", true, -1, 0, 0, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        int positive = 0, negative = 0;
        auto parms = fw::make_params();
        parms->set("Title", std::string("Parking"));
        parms->set("Content", std::string("Park <color=#FF0000>here</color>?"));
        parms->set("PositiveAction", CommonDialog::Action([&] { ++positive; }));
        if (c.withNegative) parms->set("NegativeAction", CommonDialog::Action([&] { ++negative; }));
        const int id = Show(UIViews::CommonDialog, parms);
        auto* dialog = Logic<CommonDialog>(id);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->buttons.size(), 2u);
        EXPECT_EQ(dialog->buttons[0]->node().active_self(), c.withNegative);
        EXPECT_TRUE(dialog->buttons[1]->node().active_self());
        AfterFade();

        if (c.index == 0 || c.index == 1)
            dialog->buttons[static_cast<size_t>(c.index)]->click();
        else
            dialog->ClickButton(c.index);
        AfterFade();
        EXPECT_EQ(positive, c.positiveRuns);
        EXPECT_EQ(negative, c.negativeRuns);
        EXPECT_EQ(Open(id), !c.closes);
        if (Open(id)) UIExtension::CloseUIForms(*ui, UIViews::CommonDialog, "");
    }
}

TEST_F(DialogTest, CommonDialogShowsAnyValueAsTextAndIgnoresWrongCallbacks) {
    auto parms = fw::make_params();
    parms->set("Title", 42);
    parms->set("Content", std::string("<b>Bold</b> move"));
    parms->set("PositiveAction", std::function<void(int)>([](int) {}));  // not an Action
    parms->set("NegativeAction", std::string("not a callback"));
    const int id = Show(UIViews::CommonDialog, parms);
    auto* dialog = Logic<CommonDialog>(id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title->text, "42");
    EXPECT_EQ(dialog->content->text, "<b>Bold</b> move");
    EXPECT_FALSE(dialog->positiveAction);
    EXPECT_FALSE(dialog->negativeAction);
    EXPECT_FALSE(dialog->buttons[0]->node().active_self());
    AfterFade();
    dialog->buttons[1]->click();  // no action: it only closes
    AfterFade();
    EXPECT_FALSE(Open(id));
}

TEST_F(DialogTest, CloseButtonIsInteractableUnlessShowCloseIsFalseAtEachOpening) {
    auto open = [&](std::optional<bool> showClose) {
        auto parms = fw::make_params();
        parms->set("Title", std::string("T"));
        parms->set("Content", std::string("C"));
        if (showClose) parms->set("ShowClose", *showClose);
        return Show(UIViews::CommonDialog, parms);
    };
    // The pooled instance is reused: a missing key must not keep the last opening's value.
    for (std::optional<bool> showClose :
         {std::optional<bool>(false), std::optional<bool>(), std::optional<bool>(true)}) {
        const int id = open(showClose);
        auto* dialog = Logic<CommonDialog>(id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->closeBt->interactable, showClose.value_or(true));
        AfterFade();
        if (dialog->closeBt->interactable)
            dialog->closeBt->click();  // the close button closes with the click sound
        else
            UIExtension::CloseUIForms(*ui, UIViews::CommonDialog, "");
        AfterFade();
        EXPECT_FALSE(Open(id));
    }
    EXPECT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), "Assets/MainGame/Audio/ui_click.wav");
}

TEST_F(DialogTest, TipsDialogShowsTitleAndContentAndOkCloses) {
    UIExtension::ShowTips(*ui, "TIPS", "Mind the <b>cones</b>");
    Frames(3);
    fw::UIForm* form =
        ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::TipsDialog)).front();
    auto* tips = dynamic_cast<TipsDialog*>(form->logic());
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->title->text, "TIPS");
    EXPECT_EQ(tips->content->text, "Mind the <b>cones</b>");
    AfterFade();
    tips->ClickUIButton("OK");
    AfterFade();
    EXPECT_FALSE(UIExtension::HasUIForm(*ui, UIViews::TipsDialog));
}

// Rating dialog and prompt -------------------------------------------------------------

std::vector<bool> Marks(const StarRatingDialog& dialog) {
    std::vector<bool> marks;
    for (engine::Button* star : dialog.star_bts)
        marks.push_back(star->node().find("Checkmark")->active_self());
    return marks;
}

TEST_F(DialogTest, RatingOpensAtFiveStarsAndATapMarksTheStarsUpToIt) {
    const int id = Show(UIViews::StarRateDialog);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->star_bts.size(), 5u);
    EXPECT_EQ(dialog->tipText->text, "Enjoying ParkPilot?\n<size=30>Tap a star to rate it.</size>");
    EXPECT_EQ(dialog->Star(), 5);
    EXPECT_EQ(Marks(*dialog), std::vector<bool>(5, true));

    dialog->star_bts[2]->click();
    EXPECT_EQ(dialog->Star(), 3);
    EXPECT_EQ(Marks(*dialog), (std::vector<bool>{true, true, true, false, false}));
    dialog->star_bts[0]->click();
    EXPECT_EQ(Marks(*dialog), (std::vector<bool>{true, false, false, false, false}));

    UIExtension::CloseUIForms(*ui, UIViews::StarRateDialog, "");
    const int again = Show(UIViews::StarRateDialog);
    ASSERT_EQ(Logic<StarRatingDialog>(again), dialog) << "the pooled instance";
    EXPECT_EQ(dialog->Star(), 5);
    EXPECT_EQ(Marks(*dialog), std::vector<bool>(5, true));
}

TEST_F(DialogTest, RateStoresTheFlagAndOnlyFiveStarsOpenTheStore) {
    for (int stars : {1, 3, 4, 5}) {
        SCOPED_TRACE(stars);
        setting->set_bool(std::string(UserDataComponent::RATED_FIVE), false);
        opened.clear();
        const int id = Show(UIViews::StarRateDialog);
        auto* dialog = Logic<StarRatingDialog>(id);
        ASSERT_NE(dialog, nullptr);
        AfterFade();
        dialog->star_bts[static_cast<size_t>(stars - 1)]->click();
        dialog->ClickUIButton("RATE");
        AfterFade();
        EXPECT_TRUE(setting->get_bool(UserDataComponent::RATED_FIVE, false));
        EXPECT_FALSE(Open(id));
        if (stars == 5)
            EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=dev.parkpilot.game"});
        else
            EXPECT_TRUE(opened.empty());
    }
}

TEST_F(DialogTest, OtherButtonIdsLeaveTheRatingDialogAlone) {
    const int id = Show(UIViews::StarRateDialog);
    AfterFade();
    Logic<StarRatingDialog>(id)->ClickUIButton("LATER");
    AfterFade();
    EXPECT_TRUE(Open(id));
    EXPECT_FALSE(setting->get_bool(UserDataComponent::RATED_FIVE, false));
}

class RatingPromptTest : public DialogTest {
  protected:
    int Count() const { return setting->get_int(Const::UserData::SHOW_RATING_COUNT, -1); }
    bool RatingOpen() { return UIExtension::HasUIForm(*ui, UIViews::StarRateDialog); }
    void Prompt(float ratio) {
        user->CheckAndShowRating(ratio);
        Frames(3);
    }
    void CloseRating() {
        UIExtension::CloseUIForms(*ui, UIViews::StarRateDialog, "");
        Frames(1);
    }
};

TEST_F(RatingPromptTest, OpensAtMostFourTimesADayAndNotWhileOpen) {
    for (int shown = 1; shown <= 4; ++shown) {
        Prompt(1);
        EXPECT_TRUE(RatingOpen()) << shown;
        EXPECT_EQ(Count(), shown);
        Prompt(1);  // already open: nothing, the counter stays
        EXPECT_EQ(Count(), shown);
        CloseRating();
    }
    Prompt(1);
    EXPECT_FALSE(RatingOpen()) << "a fifth prompt on the same day";
    EXPECT_EQ(Count(), 4);
}

TEST_F(RatingPromptTest, TwoPromptsInOneFrameOpenOneDialogAndCountOnce) {
    user->CheckAndShowRating(1);
    user->CheckAndShowRating(1);  // the first one's template is still loading
    Frames(3);
    EXPECT_EQ(
        ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::StarRateDialog)).size(), 1u);
    EXPECT_EQ(Count(), 1);
}

TEST_F(RatingPromptTest, NothingOnceRatedOrWhenTheDrawMisses) {
    Prompt(0);
    EXPECT_FALSE(RatingOpen());
    EXPECT_EQ(setting->get_int(Const::UserData::SHOW_RATING_COUNT, 0), 0);

    setting->set_bool(std::string(UserDataComponent::RATED_FIVE), true);
    Prompt(1);
    EXPECT_FALSE(RatingOpen());
    EXPECT_EQ(setting->get_int(Const::UserData::SHOW_RATING_COUNT, 0), 0);
}

TEST_F(RatingPromptTest, ANewDayAllowsFourPromptsAgain) {
    setting->set_int(std::string(Const::UserData::SHOW_RATING_COUNT), 4);
    Prompt(1);
    EXPECT_FALSE(RatingOpen());
    user->InitUserSetting();  // no exit time stored: a new day
    Prompt(1);
    EXPECT_TRUE(RatingOpen());
    EXPECT_EQ(Count(), 1);
}

// Toast --------------------------------------------------------------------------------

class ToastTest : public DialogTest {
  protected:
    // The toast's form (opened through ShowToast) after its first frame.
    ToastTips* ShowOne(const std::string& text, float duration) {
        const int before = OpenToasts();
        UIExtension::ShowToast(*ui, text, duration);
        for (int i = 0; i < 5 && OpenToasts() == before; ++i) Frames(1);
        return Newest();
    }
    ToastTips* Newest() {
        auto forms = ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::ToastTips));
        ToastTips* newest = nullptr;
        for (fw::UIForm* f : forms)
            if (!newest || f->serial_id() > newest->serial_id())
                newest = dynamic_cast<ToastTips*>(f->logic());
        return newest;
    }
    int OpenToasts() {
        return static_cast<int>(
            ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::ToastTips)).size());
    }
    static float Width(const ToastTips& t) {
        return engine::rect_of(t.toastText->node())->size().x;
    }
};

TEST_F(ToastTest, AShortMessageKeepsItsWidthAndALongOneWrapsAt500) {
    ToastTips* shortToast = ShowOne("Loading failed! Please try again later.", 5);  // the ad toast
    ASSERT_NE(shortToast, nullptr);
    Frames(2);
    const float own = std::ceil(shortToast->toastText->preferred_width());
    EXPECT_GT(own, 100);
    EXPECT_LT(own, ToastTips::maxWidth);
    EXPECT_NEAR(Width(*shortToast), own, 1);
    EXPECT_TRUE(shortToast->toastEle->enabled());
    EXPECT_NEAR(shortToast->toastEle->preferred_width, own, 1);
    const float oneLine = engine::rect_of(shortToast->toastText->node())->size().y;
    UIExtension::CloseUIForms(*ui, UIViews::ToastTips, "");

    ToastTips* longToast = ShowOne(
        "Sponsor on the road~ The video is on its way, please wait a moment and try once more.", 5);
    ASSERT_NE(longToast, nullptr);
    Frames(2);
    EXPECT_GT(longToast->toastText->preferred_width(), ToastTips::maxWidth);
    EXPECT_FLOAT_EQ(longToast->toastEle->preferred_width, ToastTips::maxWidth);
    EXPECT_NEAR(Width(*longToast), ToastTips::maxWidth, 0.5f);
    EXPECT_GT(engine::rect_of(longToast->toastText->node())->size().y, oneLine * 1.5f)
        << "wrapped onto more lines";
}

TEST_F(ToastTest, ItFadesInAndClosesOnRealTimeUnderAPause) {
    world.time().time_scale = 0;  // the game is paused under the toast
    ToastTips* toast = ShowOne("Paused", 0.5f);
    ASSERT_NE(toast, nullptr);
    const int id = toast->serial_id();
    Seconds(0.42);
    EXPECT_NEAR(toast->node().get_component<engine::CanvasGroup>()->alpha, 1, 1e-3f)
        << "faded in on real time";
    EXPECT_TRUE(toast->Interactable());
    Seconds(0.12);  // 0.5 s after the end of the first frame: the close fade starts
    EXPECT_FALSE(toast->Interactable());
    EXPECT_TRUE(Open(id));
    Seconds(0.25);
    EXPECT_FALSE(Open(id));
}

TEST_F(ToastTest, WithoutContentItClosesAtOnce) {
    game_test::LogCapture log;
    auto parms = fw::make_params();
    parms->set("duration", 3.0f);
    const int id = UIExtension::ShowDialog(*ui, UIViews::ToastTips, parms);
    Frames(3);
    EXPECT_FALSE(Open(id));
    EXPECT_EQ(OpenToasts(), 0);
    for (auto& [level, line] : log.lines) EXPECT_NE(level, engine::LogLevel::Error) << line;
}

TEST_F(ToastTest, DurationReadsNumbersAndTextsAndPersistsWhenLeftOut) {
    struct Case {
        std::any value;
        float seconds;
    } cases[] = {{1.5f, 1.5f},
                 {2.0, 2.0f},
                 {3, 3.0f},
                 {std::string("0.75"), 0.75f},
                 {std::string(" 2.5 "), 2.5f},
                 {std::string("2.5s"), 0.0f},
                 {std::string("soon"), 0.0f},
                 {true, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ToastTips::ParseDuration(c.value), c.seconds);

    ToastTips* toast = ShowOne("first", 1.25f);
    ASSERT_NE(toast, nullptr);
    EXPECT_FLOAT_EQ(toast->duration, 1.25f);
    UIExtension::CloseUIForms(*ui, UIViews::ToastTips, "");
    auto parms = fw::make_params();
    parms->set("content", std::string("no duration"));
    const int id = UIExtension::ShowDialog(*ui, UIViews::ToastTips, parms);
    Frames(2);
    ASSERT_EQ(Logic<ToastTips>(id), toast) << "the pooled instance";
    EXPECT_FLOAT_EQ(toast->duration, 1.25f);
}

TEST_F(ToastTest, ToastsShownTogetherStackAndEachEndsOnItsOwnTime) {
    ToastTips* first = ShowOne("first", 0.5f);
    ASSERT_NE(first, nullptr);
    const int firstId = first->serial_id();
    ToastTips* second = ShowOne("second", 1.5f);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(OpenToasts(), 2);
    EXPECT_EQ(first->toastText->text, "first");
    EXPECT_EQ(second->toastText->text, "second");
    Seconds(1);
    EXPECT_FALSE(Open(firstId));
    EXPECT_EQ(OpenToasts(), 1);
    Seconds(1);
    EXPECT_EQ(OpenToasts(), 0);
}

}  // namespace
