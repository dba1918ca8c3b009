// The form base: opening rules and parameters, interactable timing with and without a fade,
// the back key on the top form only, closing with animation, callbacks, localized labels,
// the top bar below a notch, and the group helper's canvas depth.
#include <gtest/gtest.h>

#include "ui_form_fixture.h"

using namespace game;
using game_test::RecordingForm;
using Lines = std::vector<std::string>;

namespace {

// Opens forms and follows UIFormBase from opening to closing: where its parameters come from, when
// it accepts input, which form the back key reaches, and which callbacks run. Show gives the id of
// an opened form and Form(id) its RecordingForm logic, whose steps also land in a shared journal.
// Fades are checked by stepping the world with Seconds to a moment before and a moment after their
// end. The class adds nothing to its fixture and only gives these tests a suite of their own.
class UIFormBaseTest : public game_test::UIFormTest {};

TEST_F(UIFormBaseTest, CallerParametersWinOverTheTableRow) {
    auto parms = fw::make_params();
    // Only the sort order is set. Opening writes the missing keys from the table row into this
    // same dictionary, which is why they can be read from `parms` afterwards.
    parms->set(std::string(Const::UIParmKey::SortOrder), 50);
    const int id = Show(UIViews::GameUIForm, parms);
    RecordingForm* form = Form(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->UIParms(), parms) << "the caller's dictionary is the form's";
    EXPECT_TRUE(form->UICanvas()->override_sorting);
    EXPECT_EQ(form->UICanvas()->sorting_order, 50);
    // The other three keys still come from the row.
    EXPECT_EQ(parms->get<bool>(Const::UIParmKey::EscapeClose), true);
    EXPECT_EQ(parms->get<int>(Const::UIParmKey::OpenAnimType), 0);
    EXPECT_EQ(parms->get<int>(Const::UIParmKey::CloseAnimType), 0);
    EXPECT_TRUE(form->isOnEscape);

    // No dictionary is passed this time, so neither the order 50 nor the escape flag of the form
    // above may carry over.
    const int plain = Show(UIViews::MenuUIForm);
    EXPECT_EQ(Form(plain)->UICanvas()->sorting_order, 11);
    EXPECT_FALSE(Form(plain)->isOnEscape);
    // The form fills its group's rectangle.
    auto* rect = engine::rect_of(Form(plain)->node());
    ASSERT_NE(rect, nullptr);
    // Anchors on opposite corners with no size delta make the rectangle follow its parent at any
    // size.
    EXPECT_EQ(rect->anchor_min(), engine::Vec2(0, 0));
    EXPECT_EQ(rect->anchor_max(), engine::Vec2(1, 1));
    EXPECT_EQ(rect->size_delta(), engine::Vec2(0, 0));
}

TEST_F(UIFormBaseTest, ASecondOpenWhileLoadingIsRefusedButAnOpenFormIsNotLookedFor) {
    // ShowUIForm is called directly because Show returns only once the form is open, and this test
    // needs the state in between.
    const int first = UIExtension::ShowUIForm(*ui, UIViews::CommonDialog);
    EXPECT_GT(first, 0);
    EXPECT_TRUE(UIExtension::IsLoadingUIForm(*ui, UIViews::CommonDialog));
    EXPECT_EQ(UIExtension::ShowUIForm(*ui, UIViews::CommonDialog), -1);
    Frames(3);
    ASSERT_TRUE(UIExtension::HasUIForm(*ui, UIViews::CommonDialog));
    // The refusal covers loading only. Once the first form is open, the same view opens again
    // under a new id, and both are found under one asset name.
    const int second = Show(UIViews::CommonDialog);
    EXPECT_NE(second, first);
    EXPECT_EQ(ui->get_ui_forms(UIExtension::GetUIFormAssetName(*ui, UIViews::CommonDialog)).size(),
              2u);
}

TEST_F(UIFormBaseTest, AnUnknownViewIdLogsItsErrorAndOpensNothing) {
    game_test::LogCapture log;
    EXPECT_EQ(UIExtension::ShowUIForm(*ui, static_cast<UIViews>(99)), -1);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, "UI表不存在id:99"));
    // The failed request must not leave a load pending either.
    EXPECT_EQ(ui->loading_count(), 0u);
}

TEST_F(UIFormBaseTest, InteractableFollowsTheOpenAnimationOnRealTime) {
    // Type 1 fades in. Type 0 and type 7, which has no fade, both give an interactable form at
    // once.
    struct Case {
        int animType;
        double secondsUntilInteractable;
    } cases[] = {{0, 0}, {1, UIFormBase::OpenFadeSeconds}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animType);
        world.time().time_scale = 0;  // a paused game: fades go on
        auto parms = fw::make_params();
        parms->set(std::string(Const::UIParmKey::OpenAnimType), c.animType);
        const int id = Show(UIViews::MenuUIForm, parms);
        RecordingForm* form = Form(id);
        if (c.secondsUntilInteractable == 0) {
            EXPECT_TRUE(form->Interactable()) << "at the end of the open step";
            auto& lines = journal.lines;
            // The journal holds the steps in the order they ran, so comparing positions compares
            // times. If "shown" were absent, find would return the end and the comparison would
            // fail.
            const auto shown = std::find(lines.begin(), lines.end(), "shown:" + std::to_string(id));
            const auto open = std::find(lines.begin(), lines.end(), "open:" + std::to_string(id));
            EXPECT_LT(shown, open) << "inside the base open, before the subclass's own steps";
        } else {
            EXPECT_FALSE(form->Interactable());
            EXPECT_LT(form->canvasGroup->alpha, 1.f);
            // The two steps bracket the end of the fade: 0.1 s before it and 0.05 s after it. The
            // margin before the end leaves room for fade time already spent inside Show.
            Seconds(c.secondsUntilInteractable - 0.1);
            EXPECT_FALSE(form->Interactable());
            Seconds(0.15);
            EXPECT_TRUE(form->Interactable());
            EXPECT_FLOAT_EQ(form->canvasGroup->alpha, 1.f);
        }
        ui->close_all_loaded_ui_forms();
        world.time().time_scale = 1;
    }
}

TEST_F(UIFormBaseTest, TheBackKeyClosesOnlyTheTopFormAndNeverATipsForm) {
    const int hud = Show(UIViews::GameUIForm);
    const int tips = Show(UIViews::TipsDialog);  // EscapeClose true, but in "Tips"
    // Both dialogs are the same view and differ only by id; the one opened later is the top form.
    const int low = Show(UIViews::CommonDialog);
    const int top = Show(UIViews::CommonDialog);
    EXPECT_EQ(UIExtension::GetTopUIFormId(*ui), top);

    PressBack();
    EXPECT_FALSE(ui->has_ui_form(top));
    EXPECT_TRUE(ui->has_ui_form(low)) << "one press closes one form";
    // The presses walk down from `top` to `low` to `hud`. The Tips form was opened after `hud` but
    // is passed over, and with nothing else open the top id is -1.
    PressBack();
    EXPECT_FALSE(ui->has_ui_form(low));
    EXPECT_TRUE(ui->has_ui_form(hud));
    EXPECT_EQ(UIExtension::GetTopUIFormId(*ui), hud) << "the Tips form never counts";
    PressBack();
    EXPECT_FALSE(ui->has_ui_form(hud));
    EXPECT_EQ(UIExtension::GetTopUIFormId(*ui), -1);
    PressBack();
    EXPECT_TRUE(ui->has_ui_form(tips));
    EXPECT_NE(std::count(sounds.begin(), sounds.end(), "Assets/MainGame/Audio/ui_click.wav"), 0)
        << "closing by key plays the click";
}

TEST_F(UIFormBaseTest, TheBackKeyLeavesAFormWithoutEscapeClose) {
    auto parms = fw::make_params();
    // The row of this view allows closing by the back key, so it is the caller's false that keeps
    // the form open although it is on top.
    parms->set(std::string(Const::UIParmKey::EscapeClose), false);
    const int hud = Show(UIViews::GameUIForm, parms);
    PressBack();
    EXPECT_TRUE(ui->has_ui_form(hud));
}

TEST_F(UIFormBaseTest, CloseWithFadeClosesAfterTheFadeAndNeverTwice) {
    const int id = Show(UIViews::SettingDialog);  // open and close animation 1
    // The opening fade has to finish first. Only then does the loss of interactability below show
    // the effect of CloseUIAnim.
    Seconds(0.5);
    RecordingForm* form = Form(id);
    ASSERT_TRUE(form->Interactable());
    int completions = 0;
    form->CloseUIAnim([&] { ++completions; });
    EXPECT_FALSE(form->Interactable());
    // The close fade is bracketed too: the form is still there after 0.1 s and gone after 0.25 s,
    // with its completion run once.
    Seconds(0.1);
    EXPECT_TRUE(ui->has_ui_form(id)) << "fading out";
    Seconds(0.15);
    EXPECT_FALSE(ui->has_ui_form(id));
    EXPECT_EQ(completions, 1);

    // Closed from elsewhere while it fades: the fade's end does nothing.
    const int again = Show(UIViews::SettingDialog);
    Seconds(0.5);
    game_test::LogCapture log;
    Form(again)->CloseUIAnim([&] { ++completions; });
    // This closes the form at once while its fade is still pending. The completion passed to that
    // fade must then be dropped, so the count stays at the 1 from the first half.
    ui->close_ui_form(again);
    Seconds(0.5);
    EXPECT_EQ(completions, 1);
    // The fade's end closing an id that is already gone would leave this warning. The prefix is
    // enough, since the rest of the message does not matter here.
    EXPECT_FALSE(log.HasPrefix(engine::LogLevel::Warning, "Can not find UI form"));
}

TEST_F(UIFormBaseTest, CallbacksOfTheDictionaryRunAtShowClickAndHide) {
    Lines calls;
    auto parms = fw::make_params();
    // Each lambda is wrapped in the action type that UIFormBase declares, so the stored value has
    // a type the form can name when it reads the key back.
    parms->set(std::string(Const::UIParmKey::OnShow), UIFormBase::ShowAction([&](UIFormBase* f) {
                   calls.push_back("show:" + std::to_string(f->serial_id()));
               }));
    parms->set(std::string(Const::UIParmKey::OnButtonClick),
               UIFormBase::ButtonClickAction(
                   [&](UIFormBase*, const std::string& bt) { calls.push_back("click:" + bt); }));
    parms->set(std::string(Const::UIParmKey::OnHide),
               UIFormBase::HideAction([&] { calls.push_back("hide"); }));
    const int id = Show(UIViews::MenuUIForm, parms);
    RecordingForm* form = Form(id);
    engine::Node* ok = form->node().find("Ok");
    ASSERT_NE(ok, nullptr);
    // The node is named "Ok" while the callback receives "OK", so the text reported is the
    // button's own and not the node name.
    ok->get_component<engine::Button>()->click();
    Frames(2);
    EXPECT_EQ(sounds, Lines{"Assets/MainGame/Audio/ui_click.wav"});
    ui->close_ui_form(id);
    EXPECT_EQ(calls, (Lines{"show:" + std::to_string(id), "click:OK", "hide"}));

    // Not at a shutdown.
    calls.clear();
    // The same dictionary serves a second form, so its hide callback is in place and could run.
    Show(UIViews::MenuUIForm, parms);
    // Destroying the framework node takes the UI down with the form still open. Only the show line
    // may appear, and ids count up by one, hence id + 1.
    framework->destroy();
    EXPECT_EQ(calls, Lines{"show:" + std::to_string(id + 1)});
}

TEST_F(UIFormBaseTest, AnOpenWithoutADictionaryHasNoParametersAndStillWorks) {
    // This goes past UIExtension and hands the component a plain string as user data. The form
    // must treat anything but a dictionary as having no parameters.
    const int id = ui->open_ui_form("Assets/MainGame/Templates/UI/Menu.json", "UIForm",
                                    std::string("not a dictionary"));
    Frames(3);
    RecordingForm* form = Form(id);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->UIParms(), nullptr);
    EXPECT_TRUE(form->Interactable());
    form->ClickUIButton("ANY");  // no callback to call
    // Without parameters there is no close animation, so the form closes inside this call, before
    // any frame. A null completion is accepted.
    form->CloseUIAnim(nullptr);
    EXPECT_FALSE(ui->has_ui_form(id));
}

TEST_F(UIFormBaseTest, MarkedLabelsAreLocalizedOnceAtInit) {
    const int id = Show(UIViews::MenuUIForm);
    engine::Node& root = Form(id)->node();
    EXPECT_EQ(root.find("Title")->get_component<engine::Text>()->text, "Parking!")
        << "inactive labels too";
    // A label without the mark keeps its text although localization has run over the same form.
    EXPECT_EQ(root.find("Unmarked")->get_component<engine::Text>()->text, "stays");
}

TEST_F(UIFormBaseTest, TheTopBarMovesBelowANotchOnly) {
    // The inset is 1280 minus the safe height. At 80 the bar's y becomes -80 and at 1 it becomes
    // -1, even above its usual -5. An inset of 0.5 does not count as a notch, so -5 stays.
    struct Case {
        float safeHeight;
        float expectedY;
    } cases[] = {{1280, -5}, {1279.5f, -5}, {1279, -1}, {1200, -80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.safeHeight);
        world.screen().resize(720, 1280);
        world.screen().safe_area = {0, 0, 720, c.safeHeight};
        // A fresh instance: the top bar is placed once, at init.
        ui->close_all_loaded_ui_forms();
        // A closed form kept for reuse would not run its init again and would still have the
        // previous case's bar position. Capacity 0 and the frame after it get rid of the old
        // instance.
        ui->instance_capacity = 0;
        Frames(1);
        const int id = Show(UIViews::MenuUIForm);
        RecordingForm* form = Form(id);
        ASSERT_NE(form->topBar, nullptr);
        EXPECT_FLOAT_EQ(form->topBar->anchored_position().y, c.expectedY);
        // Only the height is adjusted; the horizontal offset stays as it was laid out.
        EXPECT_FLOAT_EQ(form->topBar->anchored_position().x, 3);
    }
}

TEST_F(UIFormBaseTest, GroupCanvasesSortByDepthTimesOneHundred) {
    Frames(1);  // the helpers start
    // Depths 0, 1 and 2 give orders 0, 100 and 200, which draws dialogs over plain forms and tips
    // over both.
    struct Case {
        const char* group;
        int order;
    } cases[] = {{"UIForm", 0}, {"Dialog", 100}, {"Tips", 200}};
    for (const Case& c : cases) {
        auto* canvas = ui->get_ui_group(c.group)->node()->get_component<engine::Canvas>();
        ASSERT_NE(canvas, nullptr) << c.group;
        EXPECT_TRUE(canvas->override_sorting);
        EXPECT_EQ(canvas->sorting_order, c.order) << c.group;
        EXPECT_NE(ui->get_ui_group(c.group)->node()->get_component<engine::GraphicRaycaster>(),
                  nullptr);
    }
    // No frame follows the change: the canvas must have the new order, 3 * 100, as soon as the
    // call returns.
    ui->set_ui_group_depth("UIForm", 3);
    EXPECT_EQ(ui->get_ui_group("UIForm")->node()->get_component<engine::Canvas>()->sorting_order,
              300);
}

}  // namespace
