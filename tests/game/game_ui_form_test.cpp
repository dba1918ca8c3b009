// The level HUD on the shipped template: money from the player data event, the level and
// mission labels, the hit-point bar with its star markers and colours, mission points
// reused between levels, the banner's and the steering hint's timing, the drag pad and
// the settings button.
#include "game/ui/game_ui_form.h"
#include "app/components.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ads/builtin_view_component.h"
#include "game/core/core_components.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/core/user_data_events.h"
#include "game/core/utility_ext.h"
#include "game/level/camera_follower.h"
#include "ui_form_fixture.h"

using namespace game;
using engine::Color;
using engine::Vec3;

namespace {

using game_test::ReadShipped;

// Checks alpha too, since pending mission points differ by alpha alone. The tolerance is below one
// step of an 8-bit channel (about 0.004) but forgives the rounding of a fade.
void ExpectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3f);
    EXPECT_NEAR(actual.g, expected.g, 1e-3f);
    EXPECT_NEAR(actual.b, expected.b, 1e-3f);
    EXPECT_NEAR(actual.a, expected.a, 1e-3f);
}

// The form fixture with the HUD template in place of the test's "Hud", the player data
// store, GF over a 720x1280 UI camera and the follow camera.
class GameUIFormTest : public game_test::UIFormTest {
  protected:
    // Runs as part of the base fixture's setup, before the HUD is opened. What the HUD needs from
    // the framework has to be in place when it ends.
    void AddFrameworkParts() override {
        app::register_all_components(world.registry());
        // Written over the test's own "Hud" template, so showing the HUD loads the shipped layout.
        files.write("MainGame/Templates/UI/Hud.json",
                    ReadShipped("MainGame/Templates/UI/GameUIForm.json"));
        world.screen().resize(720, 1280);

        engine::Node& uiCamera = world.create_node("UICamera");
        uiCamera.set_position({0, 0, -10});
        auto& cam = uiCamera.add_component<engine::Camera>();
        cam.orthographic = true;
        // Half the height in world units: 12.8 units show 1280 pixels, so one pixel is 0.01 units
        // and half the width is 3.6. The banner test counts on both numbers.
        cam.orthographic_size = 6.4f;
        // The UI manager's groups live below its root canvas, the 720x1280 design area.
        engine::Node& canvasRoot = ui->instance_root();
        ASSERT_EQ(canvasRoot.name(), "UICanvasRoot");
        canvasRoot.get_or_add_component<engine::RectTransform>().set_size_delta({720, 1280});
        canvasRoot.add_component<engine::Canvas>().set_render_camera(&cam);
        canvasRoot.add_component<engine::CanvasScaler>();

        world.begin_batch();
        framework->add_component<fw::SettingComponent>();
        auto& config = framework->add_component<fw::ConfigComponent>();
        user = &framework->add_component<UserDataComponent>();
        // Without a joystick the launch view reports its own position as the joystick's.
        framework->set_position(kJoystick);
        view = &framework->add_component<BuiltinViewComponent>();
        world.end_batch();
        ASSERT_TRUE(config.parse_config(game_test::kTestConfig));
    }
    void SetUp() override {
        UIFormTest::SetUp();
        // A failed ASSERT only leaves the function it stands in, so a failure in the base setup
        // has to be caught here before its objects are used.
        if (HasFatalFailure()) return;
        // Created before the HUD is shown, as the drags on the pad act on this camera.
        follower = &world.create_node("MainCamera").add_component<CameraFollower>();
        Frames(1);
        ASSERT_NE(GF::UserData(), nullptr);

        hudId = Show(UIViews::GameUIForm);
        hud = HudForm(hudId);
        ASSERT_NE(hud, nullptr);
    }

    // Null for an id without a form and for a form of another kind.
    GameUIForm* HudForm(int serialId) const {
        fw::UIForm* f = ui->get_ui_form(serialId);
        return f ? dynamic_cast<GameUIForm*>(f->logic()) : nullptr;
    }
    engine::Image* Fill() const {
        return hud->hpSlider->node().find("FillArea/Fill")->get_component<engine::Image>();
    }
    // Child i of the mission node is the point of mission i; the point must already exist.
    engine::Image* Checkmark(int i) const {
        return hud->missionNode->child(i)->find("Checkmark")->get_component<engine::Image>();
    }
    engine::Text* TipLabel() const {
        return hud->missionTip->node().get_component_in_children<engine::Text>(true);
    }

    // Away from the origin on purpose of the checks: a hint drawn from the origin instead of the
    // joystick would be 2 units off.
    static constexpr Vec3 kJoystick{0, -2, 0};
    UserDataComponent* user = nullptr;
    BuiltinViewComponent* view = nullptr;
    CameraFollower* follower = nullptr;
    int hudId = -1;
    // Not owned by the test. Two of the tests still read it after closing the form, to see that
    // nothing changes any more.
    GameUIForm* hud = nullptr;
};

TEST_F(GameUIFormTest, TheTemplateGivesEveryPartAndTheOpenHidesTheHintAndBanner) {
    EXPECT_NE(hud->moneyText, nullptr);
    EXPECT_NE(hud->levelText, nullptr);
    ASSERT_NE(hud->guideNode, nullptr);
    EXPECT_NE(hud->guideNode->find("Arrow"), nullptr);
    ASSERT_NE(hud->missionTip, nullptr);
    EXPECT_NE(TipLabel(), nullptr);
    EXPECT_NE(hud->missionNode, nullptr);
    ASSERT_NE(hud->hpSlider, nullptr);
    EXPECT_NE(Fill(), nullptr);
    // The later tests use indices 0 to 2 of both lists without checking them again.
    EXPECT_EQ(hud->starUIEffects.size(), 3u);
    EXPECT_EQ(hud->hpBarColors.size(), 3u);
    EXPECT_FALSE(hud->guideNode->active_self());
    EXPECT_FALSE(hud->missionTip->node().active_self());
}

TEST_F(GameUIFormTest, TheMoneyLabelFollowsMoneyChangesOnlyWhileOpen) {
    user->SetMONEY(1234);
    // The label is checked a frame after the change, which gives the change event time to arrive.
    Frames(1);
    EXPECT_EQ(hud->moneyText->text, UtilityExt::Valuer::ToCoins(1234));

    // A marker text: any refresh of the label would overwrite it, even one that writes the same
    // amount.
    hud->moneyText->set_text("untouched");
    user->SetCAR_SKIN_ID(3);
    Frames(1);
    EXPECT_EQ(hud->moneyText->text, "untouched") << "another kind of change is ignored";

    user->SetMONEY(99);
    Frames(1);
    EXPECT_EQ(hud->moneyText->text, "99");

    // Compared as a difference, because other parts may listen to the same event. Closing has to
    // remove exactly one handler, the HUD's own.
    const int handlers = events->count(UserDataChangedEventArgs::EventId);
    ui->close_ui_form(hudId);
    EXPECT_EQ(events->count(UserDataChangedEventArgs::EventId), handlers - 1);
    hud->moneyText->set_text("closed");
    user->SetMONEY(5);
    Frames(1);
    EXPECT_EQ(hud->moneyText->text, "closed");
}

TEST_F(GameUIFormTest, TheLevelAndBannerLabelsAreLocalizedPatterns) {
    // No translation is loaded yet, so the key "LEVEL {0}" serves as the pattern and gets the
    // number filled in.
    hud->SetLevelNumText(7);
    EXPECT_EQ(hud->levelText->text, "LEVEL 7") << "a missing key shows itself";
    localization->add_raw_string("LEVEL {0}", "第{0}关");
    localization->add_raw_string("PART {0}", "任务 {0}");
    // The pattern is looked up at each call, so a string added after the opening takes effect
    // here.
    hud->SetLevelNumText(12);
    EXPECT_EQ(hud->levelText->text, "第12关");
    hud->ShowMissionTip(3);
    EXPECT_EQ(TipLabel()->text, "任务 3");
}

TEST_F(GameUIFormTest, StarMarkersSitWhereTheDamageReachesEachLimit) {
    // A marker's share is 1 - limit / last limit, as the bar shrinks from the right while damage
    // grows. With limits 1, 5 and 10 that gives 0.9, 0.5 and 0; the last marker sits at the empty
    // end.
    struct Case {
        glm::ivec3 limit;
        float shares[3];  // of the bar width, from its left end
    } cases[] = {{{10, 20, 30}, {2.0f / 3, 1.0f / 3, 0}},
                 {{2, 4, 6}, {2.0f / 3, 1.0f / 3, 0}},
                 {{1, 5, 10}, {0.9f, 0.5f, 0}},
                 {{0, 0, 0}, {0, 0, 0}}};  // a level without hit points: no division by 0
    // The markers are placed in their parent's rectangle, so its width is the scale. The check
    // below keeps a collapsed layout from passing with zeros everywhere.
    const float width = engine::rect_of(*hud->starUIEffects[0]->node().parent())->size().x;
    ASSERT_GT(width, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit.z);
        // Greyed first, so the later check proves that InitHpSlider lights the markers again for a
        // new level.
        for (auto* effect : hud->starUIEffects) effect->effect_factor = 1;
        hud->InitHpSlider(c.limit);
        EXPECT_FLOAT_EQ(hud->hpSlider->min_value, 0);
        EXPECT_FLOAT_EQ(hud->hpSlider->max_value, static_cast<float>(c.limit.z));
        for (int i = 0; i < 3; ++i) {
            const auto* rect = engine::rect_of(hud->starUIEffects[i]->node());
            EXPECT_NEAR(rect->anchored_position().x, width * c.shares[i], 1e-3f) << i;
            EXPECT_FLOAT_EQ(rect->anchored_position().y, GameUIForm::StarMarkerY);
            EXPECT_EQ(hud->starUIEffects[i]->effect_factor, 0) << "lit";
        }
    }
}

TEST_F(GameUIFormTest, LostStarsGreyTheirMarkersAndPickTheBarColour) {
    hud->InitHpSlider({2, 4, 6});
    // Marker i is grey when fewer than 3 - i stars are left: with 2 stars only marker 0, whose
    // limit is reached first. The colour index is stars - 1, and 0 stars share colour 0 with 1
    // star.
    struct Case {
        int stars;
        bool grey[3];
        int colour;
    } cases[] = {{3, {false, false, false}, 2},
                 {2, {true, false, false}, 1},
                 {1, {true, true, false}, 0},
                 {0, {true, true, true}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        hud->SetHpSlider(c.stars * 2, c.stars, false);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(hud->starUIEffects[i]->effect_factor, c.grey[i] ? 1.0f : 0.0f) << i;
        // The markers switch at once, but the bar's colour fades, so it is checked only after the
        // fade.
        Seconds(0.3);
        ExpectColor(Fill()->color, hud->hpBarColors[c.colour]);
    }
}

TEST_F(GameUIFormTest, TheValueJumpsOrTweensButTheColourAlwaysFades) {
    hud->InitHpSlider({2, 4, 6});
    // Brings value and colour to a settled state first, so that the changes below start from known
    // ends.
    hud->SetHpSlider(6, 3, false);
    Seconds(0.3);
    ASSERT_FLOAT_EQ(hud->hpSlider->value(), 6);

    hud->SetHpSlider(3, 2, false);
    EXPECT_FLOAT_EQ(hud->hpSlider->value(), 3) << "at once";
    // Few enough frames to catch the fade under way: a colour set at once would leave no
    // difference to the end colour.
    Frames(3);
    const Color midway = Fill()->color, end = hud->hpBarColors[1];
    EXPECT_GT(std::abs(midway.r - end.r) + std::abs(midway.g - end.g) + std::abs(midway.b - end.b),
              0.01f)
        << "the colour is still on its way after 3 frames";
    Seconds(0.2);
    ExpectColor(Fill()->color, hud->hpBarColors[1]);

    // With the last argument true the value is tweened: still 3 right after the call, between 3
    // and 1 at 0.1 s, and 1 by 0.25 s.
    hud->SetHpSlider(1, 1, true);
    EXPECT_FLOAT_EQ(hud->hpSlider->value(), 3);
    Seconds(0.1);
    EXPECT_GT(hud->hpSlider->value(), 1);
    EXPECT_LT(hud->hpSlider->value(), 3);
    Seconds(0.15);
    EXPECT_FLOAT_EQ(hud->hpSlider->value(), 1);
}

TEST_F(GameUIFormTest, MissionPointsAreReusedAndColouredByState) {
    hud->InitMissionPoints(4);
    ASSERT_EQ(hud->missionNode->child_count(), 4u);
    std::vector<engine::Node*> first = hud->missionNode->children();
    // All four are set to done, so a point that is reused without a reset would show its check
    // mark below.
    for (int i = 0; i < 4; ++i) hud->SetMissionItemState(i, GameUIForm::MissionDone);

    hud->InitMissionPoints(2);
    // Compares the node pointers: still the same four, with the two that are not needed switched
    // off instead of destroyed.
    ASSERT_EQ(hud->missionNode->children(), first) << "the points are reused";
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i]->active_self(), i < 2);
        if (i < 2) {
            EXPECT_EQ(Checkmark(i)->color.a, 0) << "pending";
        }
    }

    // The rows build on each other, all on point 1: yellow, then green, then the same green with
    // alpha 0, which the unknown state 7 leaves as it is. Their order matters.
    struct Case {
        int state;
        Color expected;
    } cases[] = {{1, GameUIForm::MissionYellow},
                 {2, GameUIForm::MissionGreen},
                 {0, {0, 1, 0, 0}},   // keeps its colour, transparent
                 {7, {0, 1, 0, 0}}};  // unknown: unchanged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        hud->SetMissionItemState(1, c.state);
        ExpectColor(Checkmark(1)->color, c.expected);
    }
    ExpectColor(GameUIForm::MissionYellow, {1, 235 / 255.0f, 4 / 255.0f, 1});
    hud->SetMissionItemState(9, 1);  // no such point: nothing happens
    hud->SetMissionItemState(-1, 1);

    // Grows past the four existing points: one is added, and the two hidden ones must come back
    // on.
    hud->InitMissionPoints(5);
    EXPECT_EQ(hud->missionNode->child_count(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(hud->missionNode->child(i)->active_self()) << i;
}

TEST_F(GameUIFormTest, TheBannerSlidesInHoldsASecondAndSlidesOut) {
    engine::Node& banner = hud->missionTip->node();
    // Where the banner is just out of view: half its width in world units plus half the screen's.
    // A banner 600 pixels wide would give 3 + 3.6 = 6.6.
    const float edge = engine::rect_of(banner)->size_delta().x * 0.5f * 0.01f +
                       GF::Instance()->ScreenWorldSize().x;
    // ScreenWorldSize is half the visible area, not the whole: 720 pixels are 7.2 units, and x is
    // 3.6.
    ASSERT_NEAR(GF::Instance()->ScreenWorldSize().x, 3.6f, 1e-3f);
    hud->ShowMissionTip(1);
    EXPECT_TRUE(banner.active_self());
    EXPECT_NEAR(banner.position().x, -edge, 1e-4f);
    EXPECT_EQ(hud->missionTip->alpha, 0);

    // In the middle by 0.3 s, still there at 1.2 s, and out at the right by 1.6 s. The last row
    // makes sure that it does not come back.
    struct Step {
        double at;  // seconds since the banner started
        float x, alpha;
    } steps[] = {{0.3, 0, 1}, {1.2, 0, 1}, {1.6, edge, 0}, {3.0, edge, 0}};
    double now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        Seconds(s.at - now);
        now = s.at;
        EXPECT_NEAR(banner.position().x, s.x, 1e-3f);
        EXPECT_NEAR(hud->missionTip->alpha, s.alpha, 1e-3f);
    }
    EXPECT_TRUE(banner.active_self()) << "stays active, transparent and off screen";

    // A banner under way starts over for the next mission.
    hud->ShowMissionTip(2);
    Seconds(0.1);
    // Called while the first slide still runs. The banner must jump back to the left edge, and the
    // old slide must not go on moving it.
    hud->ShowMissionTip(3);
    EXPECT_NEAR(banner.position().x, -edge, 1e-4f);
    Seconds(0.3);
    EXPECT_NEAR(banner.position().x, 0, 1e-3f);
}

TEST_F(GameUIFormTest, TheSteeringHintTracesThreeTimesAfterItsDelayThenHides) {
    engine::Node* arrow = hud->guideNode->find("Arrow");
    hud->ShowSteerGuide();
    Seconds(0.3);
    EXPECT_FALSE(hud->guideNode->active_self()) << "0.4 s of game time first";
    // Frames still run during this second but game time stands still, so the delay stays at 0.3 s
    // and the 0.1 s after it completes the 0.4 s.
    world.time().time_scale = 0;
    Seconds(1);
    EXPECT_FALSE(hud->guideNode->active_self()) << "a paused game holds the delay";
    world.time().time_scale = 1;
    Seconds(0.1);
    ASSERT_TRUE(hud->guideNode->active_self());
    // The steps are measured from here and not from the joystick, as the arrow may already have
    // moved a little in the frame that showed it.
    const Vec3 start = arrow->position();
    EXPECT_NEAR(glm::length(start - view->GetJoystickPos()), 0, 0.05f) << "over the joystick";
    ASSERT_NEAR(glm::length(view->GetJoystickPos() - kJoystick), 0, 1e-4f);

    // One trace takes 2 s: up, to the left, then across to the right. So 2.5 s is 0.5 s into the
    // second trace and 5.0 s is 1.0 s into the third. The right end is checked at 1.95 s, before
    // the arrow jumps back to the joystick.
    struct Step {
        double at;  // seconds into the trace
        Vec3 offset;
    } steps[] = {{0.5, {0, 1.5f, 0}},
                 {1.0, {-1.5f, 1.5f, 0}},
                 {1.95, {1.5f, 1.5f, 0}},
                 {2.5, {0, 1.5f, 0}},  // the second trace started over from the joystick
                 {5.0, {-1.5f, 1.5f, 0}}};
    double now = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        Seconds(s.at - now);
        now = s.at;
        const Vec3 p = arrow->position() - start;
        EXPECT_NEAR(p.x, s.offset.x, 0.1f);
        EXPECT_NEAR(p.y, s.offset.y, 0.05f);
        EXPECT_TRUE(hud->guideNode->active_self());
    }
    // Three traces end at 6 s; the extra 0.1 s allows for the frame that hides the hint.
    Seconds(6.1 - now);
    EXPECT_FALSE(hud->guideNode->active_self()) << "hidden after the third trace";
}

TEST_F(GameUIFormTest, ClosingStopsTheHintAndBanner) {
    hud->ShowSteerGuide();
    hud->ShowMissionTip(1);
    ui->close_ui_form(hudId);
    // Longer than the hint's delay of 0.4 s and inside the time when a running banner would be
    // fully visible, so either one going on would be noticed.
    Seconds(1);
    EXPECT_FALSE(hud->guideNode->active_self());
    EXPECT_EQ(hud->missionTip->alpha, 0);
}

TEST_F(GameUIFormTest, DragsOnThePadMoveTheCameraDistanceOrHeightWithinLimits) {
    auto* pad = hud->node().find("Pad")->get_component<engine::PointerListener>();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->wants_drag());
    // Read once for all cases: no frame runs in the loop, so each drag is scaled by this same
    // value.
    const float dt = world.time().delta_time;
    ASSERT_GT(dt, 0);
    // The larger part of the drag decides: vertical changes the distance, horizontal the height,
    // and a tie goes to the height. With a frame of 1/60 s, 60 pixels add 1. The two huge drags
    // stop at the limits, 18 for the distance and 8 for the height.
    struct Case {
        engine::Vec2 delta;
        float distance, height;  // after the drag, from 10 and 12
    } cases[] = {{{0, 60}, 10 + 60 * dt, 12},  {{-5, -90}, 10 - 90 * dt, 12},
                 {{60, 10}, 10, 12 + 60 * dt}, {{30, -30}, 10, 12 + 30 * dt},  // equal: the height
                 {{0, 1e5f}, 18, 12},          {{-1e5f, 0}, 10, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x << "," << c.delta.y);
        // Puts distance and height back to 10 and 12, so that no case starts from the result of
        // the one before. No target is needed, as only these two values are read.
        follower->SetTarget(nullptr, 10, 12, 0);
        engine::PointerEvent e;
        e.delta = c.delta;
        // Calls the pad's handler directly, which leaves the hit test and the pointer input out of
        // this check.
        pad->on_drag(e);
        EXPECT_NEAR(follower->CamDistance(), c.distance, 1e-4f);
        EXPECT_NEAR(follower->CamHeight(), c.height, 1e-4f);
    }
}

TEST_F(GameUIFormTest, TheSettingButtonOpensTheSettingsDialog) {
    // An id the HUD does not know must open nothing; this also shows that the dialog was not
    // already loading before the real click.
    hud->ClickUIButton("OTHER");
    EXPECT_FALSE(UIExtension::IsLoadingUIForm(*ui, UIViews::SettingDialog));
    hud->ClickUIButton("SETTING");
    // The dialog opens over several frames: it is only loading right after the click and counts as
    // open after the frames below.
    EXPECT_TRUE(UIExtension::IsLoadingUIForm(*ui, UIViews::SettingDialog));
    Frames(3);
    EXPECT_TRUE(UIExtension::HasUIForm(*ui, UIViews::SettingDialog));
}

}  // namespace
