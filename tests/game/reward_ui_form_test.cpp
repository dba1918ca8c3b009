// The skin unlock screen on its shipped template: the stored progress shown at once and the
// level's share animated in, the ring, the cover of the picture, the dot and the label, the
// button texts below and at 100, an ad raising the progress, unlocking and declining at
// 100, the decline button's wake-up, and the show and click events.
#include <gtest/gtest.h>

#include <cmath>

#include "result_forms_fixture.h"

using namespace game;

namespace {

class RewardFormTest : public game_test::ResultFormsTestOf<game_test::UIFormTest> {
  protected:
    // Opens the unlock screen at `progress` and runs the frame that delivers the opening's
    // change event; `hidden` counts the OnHide calls.
    RewardUIForm* OpenAt(int progress) {
        user->SetUNLOCK_PROGRESS(progress);
        Frames(1);  // that change is delivered before the screen subscribes
        auto parms = fw::make_params();
        parms->set(std::string(Const::UIParmKey::OnHide),
                   UIFormBase::HideAction([this] { ++hidden; }));
        id = Show(UIViews::RewardUIForm, parms);
        Frames(1);
        return Logic<RewardUIForm>(id);
    }
    static float Ring(const RewardUIForm& form) { return form.progressFillImg->fill_amount; }
    static engine::Image* Cover(const RewardUIForm& form) {
        return form.previewImg->node().find("Fill")->get_component<engine::Image>();
    }
    static engine::Text* Label(const RewardUIForm& form) {
        return form.progressFillImg->node().get_component_in_children<engine::Text>(true);
    }
    static std::string AdText(const RewardUIForm& form) {
        return form.buttons[0]->node().get_component_in_children<engine::Text>(true)->text;
    }
    static std::string DeclineText(const RewardUIForm& form) {
        return form.buttons[1]->node().get_component<engine::Text>()->text;
    }

    int id = -1;
    int hidden = 0;
};

TEST_F(RewardFormTest, NinetyPlusTwentyAnimatesToAFullRingInThreeTenths) {
    RewardUIForm* form = OpenAt(90);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(user->UNLOCK_PROGRESS(), 100) << "clamped by the store";
    EXPECT_EQ(form->progressFillImg->type, engine::ImageType::Filled);
    EXPECT_TRUE(form->progressFillImg->fill_clockwise);
    EXPECT_NEAR(Ring(*form), 0.9f, 0.011f) << "the stored progress first";
    // The ease flattens the end (whole numbers reach 100 a little early): two thirds in.
    Seconds(0.2);
    EXPECT_GT(Ring(*form), 0.9f);
    EXPECT_LT(Ring(*form), 1.0f) << "still on its way";
    EXPECT_TRUE(form->progressDot->active_self());
    Seconds(0.12);
    EXPECT_FLOAT_EQ(Ring(*form), 1.0f);
    EXPECT_FLOAT_EQ(Cover(*form)->fill_amount, 0.0f);
    EXPECT_FALSE(form->progressDot->active_self()) << "no dot on a full ring";
    EXPECT_FALSE(Label(*form)->enabled()) << "no percentage on a full ring";
    EXPECT_EQ(AdText(*form), "UNLOCK");
    EXPECT_EQ(DeclineText(*form), "LOSE IT");
    // The show events of this opening still saw 90.
    EXPECT_TRUE(SentWith("ombrel_game_button_show", "解锁奖励_看广告加快解锁进度"));
    EXPECT_TRUE(SentWith("RV_button_show_UnlockSkinProgress", "How many UnlockSkinProgress shown"));
    EXPECT_FALSE(SentWith("RV_button_show_UnlockSkin", ""));
}

// The share of a width x height rect that a sweep of `turn` (0..1) clockwise from the top
// uncovers, counted on a grid of points.
float Uncovered(float turn, float width, float height) {
    int in = 0, all = 0;
    for (float y = -height / 2 + 0.5f; y < height / 2; y += 1)
        for (float x = -width / 2 + 0.5f; x < width / 2; x += 1) {
            float deg = glm::degrees(std::atan2(x, y));  // clockwise from the top
            if (deg < 0) deg += 360;
            in += deg < turn * 360;
            ++all;
        }
    return static_cast<float>(in) / static_cast<float>(all);
}

// The cover is swept by area, so a wide picture shows the ring's share: a plain angle
// would show too much between a quarter and a half (and too little below a quarter).
TEST(RewardCover, TheSweepUncoversTheRingsShareOfAnyPicture) {
    for (const engine::Vec2 size :
         {engine::Vec2(300, 180), engine::Vec2(180, 300), engine::Vec2(200, 200)}) {
        for (float share : {0.f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.9f, 1.f}) {
            const float turn = RewardUIForm::SweepForShare(share, size.x, size.y);
            EXPECT_NEAR(Uncovered(turn, size.x, size.y), share, 0.005f)
                << size.x << "x" << size.y << " at " << share;
        }
    }
    EXPECT_GT(Uncovered(0.4f, 300, 180), 0.42f) << "the fault a plain angle has";
}

TEST_F(RewardFormTest, ValuesShowOnTheRingTheCoverTheDotAndTheLabel) {
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    struct Case {
        int progress;
        const char* label;
    } cases[] = {{0, "0%"}, {25, "25%"}, {40, "40%"}, {99, "99%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        RewardUIForm* form = OpenAt(c.progress);
        ASSERT_NE(form, nullptr);
        const float fill = static_cast<float>(c.progress) * 0.01f;
        EXPECT_NEAR(Ring(*form), fill, 1e-5f);
        const engine::UiRect r = Cover(*form)->rect_transform().rect();
        EXPECT_NEAR(Uncovered(1 - Cover(*form)->fill_amount, r.width, r.height), fill, 0.01f)
            << "the picture shows as much as the ring";
        const float turned = std::fmod(form->progressDot->local_euler_angles().z + 720, 360.0f);
        EXPECT_NEAR(turned, std::fmod(fill * -360 + 720, 360.0f), 0.05f);
        EXPECT_TRUE(form->progressDot->active_self());
        EXPECT_EQ(Label(*form)->text, c.label);
        EXPECT_TRUE(Label(*form)->enabled());
        UIExtension::CloseUIForms(*ui, UIViews::RewardUIForm, "");
        Frames(1);
    }
}

TEST_F(RewardFormTest, AnAdAddsItsShareInThreeSecondsPerRingAndTheButtonsReadBelowFull) {
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    RewardUIForm* form = OpenAt(40);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(AdText(*form), "+30%");
    EXPECT_EQ(DeclineText(*form), "NO,THANKS");
    Seconds(0.5);  // the open fade
    form->ClickUIButton("AD");
    EXPECT_TRUE(SentWith("ombrel_game_button_click", "解锁奖励_看广告加快解锁进度"));
    EXPECT_EQ(user->UNLOCK_PROGRESS(), 70);
    Frames(1);  // the change arrives
    Seconds(0.6);
    EXPECT_GT(Ring(*form), 0.4f);
    EXPECT_LT(Ring(*form), 0.7f) << "two thirds into the 0.9 s";
    Seconds(0.32);
    EXPECT_NEAR(Ring(*form), 0.7f, 1e-5f);
    EXPECT_EQ(Label(*form)->text, "70%");
    EXPECT_EQ(AdText(*form), "+30%");
    EXPECT_TRUE(Open(id)) << "below 100 the screen stays";
    EXPECT_FALSE(user->GetOwnCars().size() > 1);
}

TEST_F(RewardFormTest, AnAdAtAFullRingUnlocksSelectsAndCloses) {
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    user->SetSKIP_UNLOCK_CAR(1);
    const int next = user->GetNextUnlockCarId(1);
    RewardUIForm* form = OpenAt(100);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->NextUnlockId(), next);
    EXPECT_TRUE(SentWith("ombrel_game_button_show", "解锁奖励_看广告解锁皮肤"));
    EXPECT_TRUE(SentWith("RV_button_show_UnlockSkin", "How many UnlockSkin shown"));
    Seconds(0.5);
    form->ClickUIButton("AD");
    EXPECT_TRUE(SentWith("ombrel_game_button_click", "解锁奖励_看广告解锁皮肤"));
    const auto owned = user->GetOwnCars();
    EXPECT_NE(std::find(owned.begin(), owned.end(), next), owned.end());
    EXPECT_EQ(user->CAR_SKIN_ID(), next);
    EXPECT_EQ(user->UNLOCK_PROGRESS(), 0);
    EXPECT_EQ(user->SKIP_UNLOCK_CAR(), 0);
    EXPECT_TRUE(form->IsUnlocked());
    Seconds(0.3);  // the close fade
    EXPECT_FALSE(Open(id));
    EXPECT_EQ(hidden, 1) << "the result screen follows";
    EXPECT_EQ(user->SKIP_UNLOCK_CAR(), 0) << "an unlock is not a decline";
}

TEST_F(RewardFormTest, DecliningAFullRingSkipsTheCarAndDecliningBelowKeepsTheProgress) {
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    struct Case {
        int progress, skipAfter, progressAfter;
    } cases[] = {{100, 1, 0}, {60, 0, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        user->SetSKIP_UNLOCK_CAR(0);
        const int offered = user->GetNextUnlockCarId(0);
        RewardUIForm* form = OpenAt(c.progress);
        ASSERT_NE(form, nullptr);
        Seconds(3.0);
        form->buttons[1]->click();
        Seconds(0.3);
        EXPECT_FALSE(Open(id));
        EXPECT_EQ(user->SKIP_UNLOCK_CAR(), c.skipAfter);
        EXPECT_EQ(user->UNLOCK_PROGRESS(), c.progressAfter);
        const auto owned = user->GetOwnCars();
        EXPECT_EQ(std::find(owned.begin(), owned.end(), offered), owned.end());
        if (c.skipAfter) {
            EXPECT_NE(user->GetNextUnlockCarId(user->SKIP_UNLOCK_CAR()), offered)
                << "the same car is not offered next time";
        }
    }
    EXPECT_EQ(hidden, 2);
}

TEST_F(RewardFormTest, TheDeclineButtonWakesTwoAndAHalfSecondsAfterTheOpenFade) {
    RewardUIForm* form = OpenAt(10);
    ASSERT_NE(form, nullptr);
    // The fade ends 0.4 s after the opening's first frame; the wait runs on game time.
    Seconds(0.4 + 2.5 - 0.1);
    EXPECT_FALSE(form->buttons[1]->interactable) << "just before";
    Seconds(0.2);
    EXPECT_TRUE(form->buttons[1]->interactable) << "just after";
}

TEST_F(RewardFormTest, NoLevelShareStillSetsTheButtonTexts) {
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    for (int progress : {30, 100}) {
        SCOPED_TRACE(progress);
        RewardUIForm* form = OpenAt(progress);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(user->UNLOCK_PROGRESS(), progress);
        EXPECT_EQ(AdText(*form), progress >= 100 ? "UNLOCK" : "+30%");
        EXPECT_EQ(DeclineText(*form), progress >= 100 ? "LOSE IT" : "NO,THANKS");
        UIExtension::CloseUIForms(*ui, UIViews::RewardUIForm, "");
        Frames(1);
        user->SetSKIP_UNLOCK_CAR(0);
    }
}

TEST_F(RewardFormTest, ALateRewardAfterTheScreenClosedChangesNothing) {
    ad->skipAd = false;  // the ad stays on its way
    SetConfig("UNLOCK_PROGRESS_LV", 0);
    RewardUIForm* form = OpenAt(100);
    ASSERT_NE(form, nullptr);
    Seconds(0.5);
    form->ClickUIButton("AD");
    ASSERT_TRUE(ad->showVideoAdCallback);
    UIExtension::CloseUIForms(*ui, UIViews::RewardUIForm, "");  // declined meanwhile
    Frames(1);
    const int skips = user->SKIP_UNLOCK_CAR();
    ad->showVideoAdCallback();
    EXPECT_EQ(user->GetOwnCars().size(), 1u);
    EXPECT_EQ(user->SKIP_UNLOCK_CAR(), skips);
}

}  // namespace
