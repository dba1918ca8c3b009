// The common dialog, the tips dialog, the rating dialog with its prompt, the toast and the
// settings dialog, on their shipped templates and the shipped UI table: buttons and
// callbacks, the close button, the stars and the rating flag, the prompt's daily counter,
// the toast's width, real-time duration, missing content and stacking, and the settings'
// switches, level-only buttons and the version taps that flip the debugger window.
#include <gtest/gtest.h>

#include <memory>

#include "app/components.h"
#include "game/ads/ad_component.h"
#include "game/ads/ads_components.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/ui/common_dialog.h"
#include "game/ui/setting_dialog.h"
#include "game/ui/star_rating_dialog.h"
#include "game/ui/tips_dialog.h"
#include "game/ui/toast_tips.h"
#include "quiet_procedures.h"
#include "ui_form_fixture.h"

using namespace game;

namespace {

using game_test::ReadShipped;

// Each test opens a form on the shipped templates, runs frames until it has loaded and faded in,
// fetches its logic object by serial id, acts on it, and runs more frames for the closing fade
// before checking the result. Results are read from the open forms, the stored settings and the
// list of opened store addresses. DialogTest holds the shared setup; the rating, toast and
// settings fixtures build on it. Closed forms go to a pool and the same object returns at the next
// opening, so several tests check what an opening resets. Game time and real time are kept apart,
// since a pause stops only the first.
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
    // The base class must run first: it provides the world, the file store, the tables and the UI
    // used below.
    void SetUp() override {
        UIFormTest::SetUp();
        app::register_all_components(world.registry());
        for (const char* name :
             {"CommonDialog", "StarRatingDialog", "TipsDialog", "ToastTips", "SettingDialog"})
            files.write(std::string("MainGame/Templates/UI/") + name + ".json",
                        ReadShipped(std::string("MainGame/Templates/UI/") + name + ".json"));
        auto* table = tables->get_data_table<UITable>();
        // The fixture's own rows go first, because a shipped row with an id already in the table
        // would fail the parse.
        table->remove_all_rows();
        std::string error;
        ASSERT_TRUE(table->parse_text(ReadShipped("MainGame/DataTable/UITable.txt"), {}, error))
            << error;
        // The key is registered as its own translation, so the rating text can be compared without
        // a language file.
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
        world.end_batch();
        ASSERT_TRUE(config.parse_config(game_test::kTestConfig));
        // Store addresses are recorded here instead of being opened, which lets the tests check
        // both the address and that none was opened.
        ad->openAddress = [this](const std::string& a) { opened.push_back(a); };
        Frames(1);
        // Dialogs reach components through GF, so it must return this fixture's component and not
        // one from an earlier test.
        ASSERT_EQ(GF::AD(), ad);
    }
    void TearDown() override {
        UIFormTest::TearDown();
        fonts.reset();
    }

    template <class T>
    T* Logic(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        // Null when that opening is gone or when its logic is of another type, so callers assert
        // the result before using it.
        return f ? dynamic_cast<T*>(f->logic()) : nullptr;
    }
    // Asks about one opening by its id. It stays true during the closing fade, which is why tests
    // wait before expecting false.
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
    // 0 is the negative button and 1 the positive one; other values have no button behind them.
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
        // The actions below hold references to these two counters, so they must run within this
        // pass of the loop.
        int positive = 0, negative = 0;
        auto parms = fw::make_params();
        parms->set("Title", std::string("Parking"));
        parms->set("Content", std::string("Park <color=#FF0000>here</color>?"));
        // The parameter is looked up by its exact type, so the lambda has to be wrapped as an
        // Action before it is stored.
        parms->set("PositiveAction", CommonDialog::Action([&] { ++positive; }));
        if (c.withNegative) parms->set("NegativeAction", CommonDialog::Action([&] { ++negative; }));
        const int id = Show(UIViews::CommonDialog, parms);
        auto* dialog = Logic<CommonDialog>(id);
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->buttons.size(), 2u);
        // The negative button is hidden, not removed, when it has no action, so index 1 remains
        // the positive one.
        EXPECT_EQ(dialog->buttons[0]->node().active_self(), c.withNegative);
        EXPECT_TRUE(dialog->buttons[1]->node().active_self());
        AfterFade();

        // Valid indexes go through the real button. The others have none to click, and -1 cast to
        // size_t would be a huge index, so they are passed straight to the handler.
        if (c.index == 0 || c.index == 1)
            dialog->buttons[static_cast<size_t>(c.index)]->click();
        else
            dialog->ClickButton(c.index);
        AfterFade();
        EXPECT_EQ(positive, c.positiveRuns);
        EXPECT_EQ(negative, c.negativeRuns);
        EXPECT_EQ(Open(id), !c.closes);
        // The out-of-range cases leave the dialog open; it is closed here so that the next case
        // starts without it.
        if (Open(id)) UIExtension::CloseUIForms(*ui, UIViews::CommonDialog, "");
    }
}

TEST_F(DialogTest, CommonDialogShowsAnyValueAsTextAndIgnoresWrongCallbacks) {
    auto parms = fw::make_params();
    // Not a string: the title must turn any value into text, here 42 into "42".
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
    // A value of the wrong type counts as no action at all, so the negative button is hidden as if
    // the key were missing.
    EXPECT_FALSE(dialog->buttons[0]->node().active_self());
    AfterFade();
    dialog->buttons[1]->click();  // no action: it only closes
    AfterFade();
    EXPECT_FALSE(Open(id));
}

TEST_F(DialogTest, CloseButtonIsInteractableUnlessShowCloseIsFalseAtEachOpening) {
    // An empty optional leaves the key out, which is a different case from passing true.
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
        // A missing key means true. It comes right after the opening with false, where a leftover
        // value would show.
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
    // ShowTips is used without an id, so the form is found by its asset name, and front() needs
    // the template to have loaded by then.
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
    // Asks by view instead of by id: no tips dialog at all may be left.
    EXPECT_FALSE(UIExtension::HasUIForm(*ui, UIViews::TipsDialog));
}

// Rating dialog and prompt -------------------------------------------------------------

std::vector<bool> Marks(const StarRatingDialog& dialog) {
    std::vector<bool> marks;
    // Reads the checkmark's own active flag, one entry per star in button order, so {true, true,
    // true, false, false} means three stars.
    for (engine::Button* star : dialog.star_bts)
        marks.push_back(star->node().find("Checkmark")->active_self());
    return marks;
}

TEST_F(DialogTest, RatingOpensAtFiveStarsAndATapMarksTheStarsUpToIt) {
    const int id = Show(UIViews::StarRateDialog);
    auto* dialog = Logic<StarRatingDialog>(id);
    ASSERT_NE(dialog, nullptr);
    // Must be fatal, since the test goes on to index the stars directly.
    ASSERT_EQ(dialog->star_bts.size(), 5u);
    EXPECT_EQ(dialog->tipText->text, "Enjoying ParkPilot?\n<size=30>Tap a star to rate it.</size>");
    EXPECT_EQ(dialog->Star(), 5);
    EXPECT_EQ(Marks(*dialog), std::vector<bool>(5, true));

    // Index 2 is the third star, so the rating becomes 3. The tap on index 0 below shows that a
    // lower star also clears the marks above it.
    dialog->star_bts[2]->click();
    EXPECT_EQ(dialog->Star(), 3);
    EXPECT_EQ(Marks(*dialog), (std::vector<bool>{true, true, true, false, false}));
    dialog->star_bts[0]->click();
    EXPECT_EQ(Marks(*dialog), (std::vector<bool>{true, false, false, false, false}));

    UIExtension::CloseUIForms(*ui, UIViews::StarRateDialog, "");
    const int again = Show(UIViews::StarRateDialog);
    // The object is the one left at one star, so the five stars below can come only from the reset
    // at opening.
    ASSERT_EQ(Logic<StarRatingDialog>(again), dialog) << "the pooled instance";
    EXPECT_EQ(dialog->Star(), 5);
    EXPECT_EQ(Marks(*dialog), std::vector<bool>(5, true));
}

TEST_F(DialogTest, RateStoresTheFlagAndOnlyFiveStarsOpenTheStore) {
    for (int stars : {1, 3, 4, 5}) {
        SCOPED_TRACE(stars);
        // The flag outlives the dialog, so it is cleared for each case; otherwise the first case
        // would satisfy the later ones.
        setting->set_bool(std::string(UserDataComponent::RATED_FIVE), false);
        opened.clear();
        const int id = Show(UIViews::StarRateDialog);
        auto* dialog = Logic<StarRatingDialog>(id);
        ASSERT_NE(dialog, nullptr);
        AfterFade();
        dialog->star_bts[static_cast<size_t>(stars - 1)]->click();
        dialog->ClickUIButton("RATE");
        AfterFade();
        // Despite the flag's name, any rating stores it, one star included; the star count decides
        // only whether the store opens.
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
    // An id the dialog does not know must neither close it nor mark the game as rated.
    Logic<StarRatingDialog>(id)->ClickUIButton("LATER");
    AfterFade();
    EXPECT_TRUE(Open(id));
    EXPECT_FALSE(setting->get_bool(UserDataComponent::RATED_FIVE, false));
}

class RatingPromptTest : public DialogTest {
  protected:
    // The default of -1 tells a counter that was never stored from a stored 0.
    int Count() const { return setting->get_int(Const::UserData::SHOW_RATING_COUNT, -1); }
    bool RatingOpen() { return UIExtension::HasUIForm(*ui, UIViews::StarRateDialog); }
    // The ratio is the chance of the draw: 1 passes and 0 misses, which keeps these tests free of
    // luck. The frames let the template load.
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
    // Each pass prompts twice: the first call opens the dialog and raises the counter to shown,
    // the second finds it open and changes nothing.
    for (int shown = 1; shown <= 4; ++shown) {
        Prompt(1);
        EXPECT_TRUE(RatingOpen()) << shown;
        EXPECT_EQ(Count(), shown);
        Prompt(1);  // already open: nothing, the counter stays
        EXPECT_EQ(Count(), shown);
        CloseRating();
    }
    // The dialog is closed and the draw passes, so only the counter, now 4, can refuse this
    // prompt.
    Prompt(1);
    EXPECT_FALSE(RatingOpen()) << "a fifth prompt on the same day";
    EXPECT_EQ(Count(), 4);
}

TEST_F(RatingPromptTest, TwoPromptsInOneFrameOpenOneDialogAndCountOnce) {
    // No frame runs between the calls, so a check for open forms alone would miss the first one; a
    // form still loading has to count too.
    user->CheckAndShowRating(1);
    user->CheckAndShowRating(1);  // the first one's template is still loading
    Frames(3);
    EXPECT_EQ(
        ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::StarRateDialog)).size(), 1u);
    EXPECT_EQ(Count(), 1);
}

TEST_F(RatingPromptTest, NothingOnceRatedOrWhenTheDrawMisses) {
    // A missed draw must not use up one of the day's prompts, so the counter is checked as well.
    Prompt(0);
    EXPECT_FALSE(RatingOpen());
    EXPECT_EQ(setting->get_int(Const::UserData::SHOW_RATING_COUNT, 0), 0);

    // With a ratio of 1 the draw passes, which leaves the rated flag as the one reason to refuse.
    setting->set_bool(std::string(UserDataComponent::RATED_FIVE), true);
    Prompt(1);
    EXPECT_FALSE(RatingOpen());
    EXPECT_EQ(setting->get_int(Const::UserData::SHOW_RATING_COUNT, 0), 0);
}

TEST_F(RatingPromptTest, ANewDayAllowsFourPromptsAgain) {
    // Stores the daily limit directly instead of prompting four times.
    setting->set_int(std::string(Const::UserData::SHOW_RATING_COUNT), 4);
    Prompt(1);
    EXPECT_FALSE(RatingOpen());
    user->InitUserSetting();  // no exit time stored: a new day
    Prompt(1);
    EXPECT_TRUE(RatingOpen());
    // The new day started the counter over and the prompt added one; had it gone on from 4, no
    // dialog would have opened.
    EXPECT_EQ(Count(), 1);
}

// Toast --------------------------------------------------------------------------------

class ToastTest : public DialogTest {
  protected:
    // The toast's form (opened through ShowToast) after its first frame.
    ToastTips* ShowOne(const std::string& text, float duration) {
        // Other toasts may already be open, so the new one is noticed by a change in the count. If
        // none appears within five frames, the result is whatever Newest finds, which may be null.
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
        // The width after layout, as opposed to preferred_width(), which is what the text would
        // take on one line.
        return engine::rect_of(t.toastText->node())->size().x;
    }
};

TEST_F(ToastTest, AShortMessageKeepsItsWidthAndALongOneWrapsAt500) {
    ToastTips* shortToast = ShowOne("Loading failed! Please try again later.", 5);  // the ad toast
    ASSERT_NE(shortToast, nullptr);
    Frames(2);
    // Measured with real fonts and rounded up, so the checks below allow a difference of 1.
    const float own = std::ceil(shortToast->toastText->preferred_width());
    EXPECT_GT(own, 100);
    EXPECT_LT(own, ToastTips::maxWidth);
    EXPECT_NEAR(Width(*shortToast), own, 1);
    EXPECT_TRUE(shortToast->toastEle->enabled());
    EXPECT_NEAR(shortToast->toastEle->preferred_width, own, 1);
    // Kept as a number before the toast closes, because the long message may come back on the same
    // pooled object.
    const float oneLine = engine::rect_of(shortToast->toastText->node())->size().y;
    UIExtension::CloseUIForms(*ui, UIViews::ToastTips, "");

    ToastTips* longToast = ShowOne(
        "Sponsor on the road~ The video is on its way, please wait a moment and try once more.", 5);
    ASSERT_NE(longToast, nullptr);
    Frames(2);
    EXPECT_GT(longToast->toastText->preferred_width(), ToastTips::maxWidth);
    // The text alone would be wider than the limit, so the layout element has to cap it at
    // maxWidth; the text then grows in height.
    EXPECT_FLOAT_EQ(longToast->toastEle->preferred_width, ToastTips::maxWidth);
    EXPECT_NEAR(Width(*longToast), ToastTips::maxWidth, 0.5f);
    // One and a half lines lies between one line and two, so any wrapping passes and small
    // differences in line height do not matter.
    EXPECT_GT(engine::rect_of(longToast->toastText->node())->size().y, oneLine * 1.5f)
        << "wrapped onto more lines";
}

TEST_F(ToastTest, ItFadesInAndClosesOnRealTimeUnderAPause) {
    world.time().time_scale = 0;  // the game is paused under the toast
    ToastTips* toast = ShowOne("Paused", 0.5f);
    ASSERT_NE(toast, nullptr);
    // Taken while the toast is open, since the object itself goes back to the pool.
    const int id = toast->serial_id();
    Seconds(0.42);
    EXPECT_NEAR(toast->node().get_component<engine::CanvasGroup>()->alpha, 1, 1e-3f)
        << "faded in on real time";
    EXPECT_TRUE(toast->Interactable());
    Seconds(0.12);  // 0.5 s after the end of the first frame: the close fade starts
    EXPECT_FALSE(toast->Interactable());
    // Not interactable but still open is how the closing fade shows. The waits add up to 0.54 s
    // here, past the duration of 0.5 s, and the next 0.25 s lets the fade end.
    EXPECT_TRUE(Open(id));
    Seconds(0.25);
    EXPECT_FALSE(Open(id));
}

TEST_F(ToastTest, WithoutContentItClosesAtOnce) {
    game_test::LogCapture log;
    // Built by hand because ShowToast takes a text, and this case needs the "content" key to be
    // missing.
    auto parms = fw::make_params();
    parms->set("duration", 3.0f);
    const int id = UIExtension::ShowDialog(*ui, UIViews::ToastTips, parms);
    Frames(3);
    EXPECT_FALSE(Open(id));
    EXPECT_EQ(OpenToasts(), 0);
    // Missing content is a quiet way to close, so an error in the log fails the test.
    for (auto& [level, line] : log.lines) EXPECT_NE(level, engine::LogLevel::Error) << line;
}

TEST_F(ToastTest, DurationReadsNumbersAndTextsAndPersistsWhenLeftOut) {
    // Floats, doubles, ints and whole-number texts with blanks around them are accepted. A text
    // with anything left over gives 0, so "2.5s" is not read as 2.5, and a bool gives 0 as well.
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
    // A missing duration keeps the value of the last opening, 1.25, unlike the dialog's ShowClose,
    // which falls back to its default.
    EXPECT_FLOAT_EQ(toast->duration, 1.25f);
}

TEST_F(ToastTest, ToastsShownTogetherStackAndEachEndsOnItsOwnTime) {
    ToastTips* first = ShowOne("first", 0.5f);
    ASSERT_NE(first, nullptr);
    const int firstId = first->serial_id();
    ToastTips* second = ShowOne("second", 1.5f);
    ASSERT_NE(second, nullptr);
    // The first toast is still open, so the pool cannot hand it out again and a second object is
    // needed.
    EXPECT_NE(second, first);
    EXPECT_EQ(OpenToasts(), 2);
    EXPECT_EQ(first->toastText->text, "first");
    EXPECT_EQ(second->toastText->text, "second");
    // After 1 s the first toast (0.5 s) is over and the second (1.5 s) is not; after another
    // second both are gone.
    Seconds(1);
    EXPECT_FALSE(Open(firstId));
    EXPECT_EQ(OpenToasts(), 1);
    Seconds(1);
    EXPECT_EQ(OpenToasts(), 0);
}

// Settings dialog ----------------------------------------------------------------------

// The dialog fixture with the "Vibrate" sound group, the debugger switch, a procedure
// machine with the (quiet) menu and level play procedures, and a UI camera so that taps go
// through the real pointer input.
class SettingDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        sound->add_sound_group({"Vibrate", 1});
        world.begin_batch();
        debugger = &framework->add_component<fw::DebuggerComponent>();
        procedures = &framework->add_component<fw::ProcedureComponent>();
        world.end_batch();
        // The machine must be running before EnterLevel or EnterMenu can change its state.
        ASSERT_TRUE(game_test::StartQuietProcedures(*procedures));

        camera = game_test::AddUICamera(world, *ui);
        Frames(1);
    }

    game_test::QuietLevel* Level() const {
        return procedures->get_procedure<game_test::QuietLevel>();
    }
    game_test::QuietMenu* Menu() const { return procedures->get_procedure<game_test::QuietMenu>(); }
    void EnterLevel() { procedures->fsm()->change_state(*Level()); }
    void EnterMenu() { procedures->fsm()->change_state(*Menu()); }
    // Opens the dialog and waits until its fade is over.
    SettingDialog* OpenSettings() {
        const int id = Show(UIViews::SettingDialog);
        AfterFade();
        return Logic<SettingDialog>(id);
    }
    // A tap through the pointer input at the middle of the node's rect.
    void Tap(engine::Node& node) {
        // Corners 0 and 2 lie diagonally opposite, so half their sum is the middle: (0, 0) and
        // (10, 4) give (5, 2).
        const auto corners = engine::rect_of(node)->world_corners();
        const engine::Vec3 c = camera->world_to_screen_point((corners[0] + corners[2]) * 0.5f);
        // The press is set for the coming frame and the release for the one after it; running
        // three frames covers both and leaves one for the result.
        const uint64_t next = world.time().frame_count;
        script.at(next, engine::InputEvent::pointer_down({c.x, c.y}));
        script.at(next + 1, engine::InputEvent::pointer_up({c.x, c.y}));
        Frames(3);
    }
    // Game time passes in steps of 0.01 s (the taps' thresholds fall between steps).
    void Wait(double seconds) {
        // Adding 0.5 rounds to the nearest step. Without it, a product just below a whole number,
        // such as 0.29 * 100, would lose a step.
        for (int i = 0, n = static_cast<int>(seconds * 100 + 0.5); i < n; ++i) world.frame(0.01);
    }
    // The toggle's target graphic is its "off" picture, so it is enabled while the switch is off.
    static bool OffShown(const engine::Toggle& t) { return t.target_graphic()->enabled(); }
    bool Muted(const char* group) const { return sound->get_sound_group(group)->mute(); }

    fw::DebuggerComponent* debugger = nullptr;
    fw::ProcedureComponent* procedures = nullptr;
    engine::Camera* camera = nullptr;
};

TEST_F(SettingDialogTest, HomeAndRestartShowOnlyDuringALevel) {
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->homeBt, nullptr);
    ASSERT_NE(dialog->restartBt, nullptr);
    EXPECT_FALSE(dialog->homeBt->active_self()) << "from the menu";
    EXPECT_FALSE(dialog->restartBt->active_self());
    UIExtension::CloseUIForms(*ui, UIViews::SettingDialog, "");

    EnterLevel();
    // The same object was last opened from the menu with both buttons hidden, so the opening has
    // to set them again.
    ASSERT_EQ(OpenSettings(), dialog) << "the pooled instance";
    EXPECT_TRUE(dialog->homeBt->active_self()) << "in a level";
    EXPECT_TRUE(dialog->restartBt->active_self());
}

TEST_F(SettingDialogTest, TheVersionLabelStartsWithABlankOutsideDebugBuilds) {
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->versionText, nullptr);
    // The expected text below holds for builds without the debug flag, so the test stops here in a
    // debug build.
    ASSERT_FALSE(Const::IsDebug);
    EXPECT_EQ(dialog->versionText->text, std::string(" v") + PP_VERSION);
}

TEST_F(SettingDialogTest, SwitchesOpenAsTheInverseOfTheStoredMuteFlags) {
    struct Case {
        bool soundMuted, vibrateMuted;
    } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    // The first two cases set just one flag, so a dialog that mixed up the two switches would
    // fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.soundMuted) + std::to_string(c.vibrateMuted));
        // Stored before the opening, because that is when the switches take their state from the
        // flags.
        setting->set_bool("Sound", c.soundMuted);
        setting->set_bool("Vibrate", c.vibrateMuted);
        SettingDialog* dialog = OpenSettings();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->settingTgs.size(), 2u);
        const engine::Toggle& soundTg = *dialog->settingTgs[0];
        const engine::Toggle& vibrateTg = *dialog->settingTgs[1];
        EXPECT_EQ(soundTg.is_on(), !c.soundMuted);
        EXPECT_EQ(OffShown(soundTg), c.soundMuted) << "the off picture of the sound switch";
        EXPECT_EQ(vibrateTg.is_on(), !c.vibrateMuted);
        EXPECT_EQ(OffShown(vibrateTg), c.vibrateMuted);
        UIExtension::CloseUIForms(*ui, UIViews::SettingDialog, "");
    }
}

TEST_F(SettingDialogTest, TappingASwitchMutesItsGroupAndStoresTheFlag) {
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    engine::Toggle& soundTg = *dialog->settingTgs[0];
    engine::Toggle& vibrateTg = *dialog->settingTgs[1];
    // Nothing is stored yet, and a missing mute flag means the switch is on.
    ASSERT_TRUE(soundTg.is_on());

    Tap(soundTg.node());
    EXPECT_FALSE(soundTg.is_on());
    EXPECT_TRUE(OffShown(soundTg));
    // The default is the opposite of the expected value here and in the later get_bool checks, so
    // a flag that was not stored fails the test.
    EXPECT_TRUE(setting->get_bool("Sound", false));
    EXPECT_TRUE(Muted("Sound"));
    EXPECT_FALSE(setting->has_setting("Vibrate")) << "the other switch is left alone";

    Tap(vibrateTg.node());
    EXPECT_TRUE(setting->get_bool("Vibrate", false));
    EXPECT_TRUE(Muted("Vibrate"));
    EXPECT_TRUE(OffShown(vibrateTg));

    Tap(soundTg.node());
    EXPECT_TRUE(soundTg.is_on());
    EXPECT_FALSE(OffShown(soundTg));
    EXPECT_FALSE(setting->get_bool("Sound", true));
    EXPECT_FALSE(Muted("Sound"));

    // There are two switches, so index 2 is the first one out of range.
    dialog->OnSettingToggle(2, false);  // no such switch: nothing is stored
    EXPECT_FALSE(setting->has_setting("Music"));
}

// Version taps: the game seconds before each tap, and the debugger window after the last.
struct TapCase {
    const char* name;
    std::vector<double> gaps;
    bool windowAfter;
};

TEST_F(SettingDialogTest, EightQuickTapsOnTheVersionFlipTheDebuggerWindow) {
    auto quick = [](int n, double gap = 0.3) { return std::vector<double>(n, gap); };
    auto join = [](std::vector<std::vector<double>> parts) {
        std::vector<double> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // A tap counts when it follows the last one, or the opening, closely enough; a late tap sets
    // the count to 0. With gaps of 2.0 and then eight of 0.3, the first tap is late and the others
    // count 1 to 8, which flips the window. Sixteen quick taps flip it twice, so it ends hidden.
    // The limit lies between 0.39 and 0.41 s.
    const TapCase cases[] = {
        {"nine taps 0.3 s apart, the first long after the opening", join({{2.0}, quick(8)}), true},
        {"eight taps: the first only sets the reference", join({{2.0}, quick(7)}), false},
        {"a 0.5 s pause before the fifth tap resets the count",
         join({{2.0}, quick(3), {0.5}, quick(7)}), false},
        {"after the reset eight more quick taps flip it", join({{2.0}, quick(3), {0.5}, quick(8)}),
         true},
        {"a ninth quick tap after the flip starts a new series", join({{2.0}, quick(16)}), false},
        {"seven quick taps after the flip leave it shown", join({{2.0}, quick(15)}), true},
        {"0.39 s apart is quick", join({{2.0}, quick(8, 0.39)}), true},
        {"0.41 s apart is not", join({{2.0}, quick(8, 0.41)}), false},
        {"quick taps from the opening count", quick(8), true},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A flip reverses the current state, so each case has to start with the window hidden.
        debugger->set_active_window(false);
        const int id = Show(UIViews::SettingDialog);  // the gaps count from the opening
        SettingDialog* dialog = Logic<SettingDialog>(id);
        ASSERT_NE(dialog, nullptr);
        // Clicked directly and not through Tap, whose three extra frames would lengthen the gaps,
        // and without AfterFade, which would use up time before the first tap.
        engine::Button* label = dialog->versionText->node().get_component<engine::Button>();
        ASSERT_NE(label, nullptr);
        for (double gap : c.gaps) {
            Wait(gap);
            label->click();
        }
        EXPECT_EQ(debugger->get_active_window(), c.windowAfter);
        UIExtension::CloseUIForms(*ui, UIViews::SettingDialog, "");
    }
}

TEST_F(SettingDialogTest, WhileTheGameIsPausedEveryTapIsQuick) {
    world.time().time_scale = 0;  // a level pauses under the dialog
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(debugger->get_active_window()) << i;
        // A second would be far too long a gap in game time; since that stands still, each tap
        // sees no time pass and counts.
        Seconds(1);  // real time passes, game time does not
        Tap(dialog->versionText->node());
    }
    EXPECT_TRUE(debugger->get_active_window());
    // The flip also starts the count over, so the next tap begins a new series.
    EXPECT_EQ(dialog->ClickCount(), 0);
}

TEST_F(SettingDialogTest, TheTapCountStartsAtZeroAtEveryOpening) {
    const int first = Show(UIViews::SettingDialog);
    SettingDialog* dialog = Logic<SettingDialog>(first);
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 5; ++i) {
        Wait(0.3);
        dialog->OnClickVersionText();
    }
    EXPECT_EQ(dialog->ClickCount(), 5);
    UIExtension::CloseUIForms(*ui, UIViews::SettingDialog, "");
    ASSERT_EQ(Logic<SettingDialog>(Show(UIViews::SettingDialog)), dialog);
    EXPECT_EQ(dialog->ClickCount(), 0);
    // Had the five earlier taps been kept, the third tap here would reach eight and show the
    // window too soon.
    for (int i = 0; i < 7; ++i) {
        Wait(0.3);
        dialog->OnClickVersionText();
    }
    EXPECT_FALSE(debugger->get_active_window()) << "seven quick taps of this opening";
    Wait(0.3);
    dialog->OnClickVersionText();
    EXPECT_TRUE(debugger->get_active_window());
}

struct ButtonCase {
    const char* name;
    bool inLevel;
    const char* button;
    bool toMenu;   // the level went back to the menu procedure
    bool restart;  // the level started again: its HUD is opening anew
    bool closes;
};

TEST_F(SettingDialogTest, HomeAndRestartActOnTheLevelAndClose) {
    const ButtonCase cases[] = {
        {"home in a level", true, "HOME", true, false, true},
        {"restart in a level", true, "RESTART", false, true, true},
        {"home outside a level only closes", false, "HOME", false, false, true},
        {"restart outside a level only closes", false, "RESTART", false, false, true},
        {"another id does nothing", true, "LATER", false, false, false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inLevel)
            EnterLevel();
        else
            EnterMenu();
        // A value to recognize afterwards: both leaving and restarting must keep the level's id.
        Level()->curLvId = 5;
        // Compared as a difference, because EnterMenu has already entered the menu in some cases.
        const int menuEnters = Menu()->enters;
        opened.clear();
        SettingDialog* dialog = OpenSettings();
        ASSERT_NE(dialog, nullptr);
        const int id = dialog->serial_id();
        dialog->ClickUIButton(c.button);
        // Checked before any frame runs, while the new HUD is still loading; later it would no
        // longer be in that state.
        EXPECT_EQ(UIExtension::IsLoadingUIForm(*ui, UIViews::GameUIForm), c.restart);
        AfterFade();
        EXPECT_EQ(Menu()->enters - menuEnters, c.toMenu ? 1 : 0);
        // The level stays current only if the case began in it and did not go home; otherwise the
        // menu is expected.
        EXPECT_EQ(procedures->current_procedure(),
                  c.inLevel && !c.toMenu ? static_cast<fw::ProcedureBase*>(Level()) : Menu());
        EXPECT_EQ(Level()->curLvId, 5) << "the same level";
        EXPECT_EQ(Open(id), !c.closes);
        EXPECT_TRUE(opened.empty());
        // The unknown id leaves the dialog open, so it is closed here for the next case.
        UIExtension::CloseUIForms(*ui, UIViews::SettingDialog, "");
    }
}

TEST_F(SettingDialogTest, RateUsOpensTheStorePageAndTheDialogStays) {
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    // Goes through the pointer input, so the template's own link from this button to the store
    // page is tested too.
    Tap(*dialog->node().find("Panel/RateUs"));
    AfterFade();
    EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=dev.parkpilot.game"});
    EXPECT_TRUE(Open(dialog->serial_id()));
}

TEST_F(SettingDialogTest, TheCloseButtonAndTheBackKeyClose) {
    SettingDialog* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    Tap(dialog->closeBt->node());
    AfterFade();
    EXPECT_FALSE(Open(dialog->serial_id()));
    const int again = Show(UIViews::SettingDialog);
    AfterFade();
    // Pressed after the opening fade; the form has its own id, so the check below cannot be met by
    // the dialog closed earlier.
    PressBack();
    AfterFade();
    EXPECT_FALSE(Open(again));
}

}  // namespace
