// The level result screen on its shipped template with the level result procedure: the
// stars 0.4 s apart and the held-back buttons, a lost level paying nothing and leaving at
// once, one payment per opening with the coin fly and the money count, the multiplied
// payment after a rewarded ad, the title pictures by language, and the car preview: its
// camera, the render texture, the dragged angle kept across cars and the lost car falling
// apart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/register.h"
#include "game/core/utility_ext.h"
#include "game/data/level_table.h"
#include "game/flow/game_over_procedure.h"
#include "game/level/entity_base.h"
#include "game/ui/game_over_ui_form.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "result_forms_fixture.h"

using namespace game;

namespace {

// Drives the result screen through the real procedure and reads it back through the form's own
// fields. The helpers look things up again at each call, because the form and its car are replaced
// during a test.
class GameOverFormTest : public game_test::ResultFlowTestOf<game_test::UIFormTest> {
  protected:
    // Runs frames until the entrance starts (the open fade is over); false when it never does.
    bool UntilEntrance(GameOverUIForm& form) {
        // Gives up after 60 frames, so a screen that stays blocked fails the caller's assertion
        // instead of hanging. A form that is already interactable costs no frame, and the timed
        // checks start counting from here.
        for (int i = 0; i < 60 && !form.Interactable(); ++i) Frames(1);
        return form.Interactable();
    }
    // Where the procedure went after the screen, in order.
    std::vector<std::string> Choices() const { return arrivals.lines; }
    static int ActiveStars(const GameOverUIForm& form) {
        int n = 0;
        for (engine::Node* star : form.starNodes) n += star->active_self();
        return n;
    }
    // Counts over all the sounds recorded so far, so the number is only meaningful per star in a
    // test that opens one result screen.
    int StarSounds() const {
        int n = 0;
        for (const std::string& s : sounds) n += s == "Assets/MainGame/Audio/star.wav";
        return n;
    }
    // The node must have a Text below it; the result is used without a null check.
    static std::string Label(engine::Node& node) {
        return node.get_component_in_children<engine::Text>(true)->text;
    }
    // Null when the preview has no car entity at the moment. Do not keep the node across
    // SetPreviewCar, as the previous car's entity is removed.
    engine::Node* Car(const GameOverUIForm& form) const {
        EntityBase* car = form.CarEntity();
        return car ? &car->node() : nullptr;
    }
};

// Entrance -----------------------------------------------------------------------------

TEST_F(GameOverFormTest, ThreeStarsComeOneEveryFourTenthsAndTheButtonsWakeTwoAndAHalfLater) {
    // The first argument is the number of stars, the optional second one the level.
    GameOverUIForm* form = OpenResult(3);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->starNodes.size(), 3u);
    // Buttons 0 and 2 are the held-back ones. Button 1 is the ad button, which can be used from
    // the start.
    EXPECT_FALSE(form->buttons[0]->interactable);
    EXPECT_FALSE(form->buttons[2]->interactable);
    EXPECT_TRUE(form->buttons[1]->interactable);
    EXPECT_TRUE(form->buttons[1]->node().active_self());
    EXPECT_EQ(ActiveStars(*form), 0);
    ASSERT_TRUE(UntilEntrance(*form));
    EXPECT_TRUE(form->AnimDoing());
    // Star k appears 0.4 k seconds into the entrance: just before and just after each.
    double elapsed = 0;
    // Turns absolute times since the entrance into steps: after until(0.45), until(0.75) runs only
    // 0.3 s. The times must not decrease.
    auto until = [&](double t) {
        Seconds(t - elapsed);
        elapsed = t;
    };
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // The 0.05 s on either side leaves room for frame rounding: star 2 is due at 0.8 s and is
        // checked at 0.75 s and 0.85 s.
        until(0.4 * k - 0.05);
        EXPECT_EQ(ActiveStars(*form), k - 1);
        until(0.4 * k + 0.05);
        EXPECT_EQ(ActiveStars(*form), k);
        // One sound for each star that has appeared, so a sound played twice fails here as well.
        EXPECT_EQ(StarSounds(), k);
    }
    // Now 1.25 s into the entrance; the third star came at 1.2 s.
    EXPECT_FALSE(form->AnimDoing());
    // The buttons are due 2.5 s after the last star, at 1.2 + 2.5 = 3.7 s. This runs 2.4 s from
    // 1.25 s and stops at 3.65 s; the 0.1 s below then reaches 3.75 s.
    Seconds(2.5 - 0.05 - 0.05);
    EXPECT_FALSE(form->buttons[0]->interactable) << "just before 2.5 s after the last star";
    EXPECT_FALSE(form->buttons[2]->interactable);
    Seconds(0.1);
    EXPECT_TRUE(form->buttons[0]->interactable) << "just after";
    EXPECT_TRUE(form->buttons[2]->interactable);
    // The ad button's show event belongs to a won level; the test of the lost level expects that
    // it was not sent.
    EXPECT_TRUE(SentWith("ombrel_game_button_show", "过关结算_看广告领多倍"));
}

TEST_F(GameOverFormTest, ALostLevelPaysNothingAndEveryButtonLeavesAtOnce) {
    // The two arrays go together by index. From level 4, NEXT leads to level 5 even though the
    // level was lost, REPLAY to level 4 again and BACK to the menu.
    const char* ids[] = {"NEXT", "REPLAY", "BACK"};
    const char* went[] = {"Game:5", "Game:4", "Menu"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ids[i]);
        // Read anew in each pass, before the screen opens, so that a payment made on opening would
        // show too.
        const int money = user->MONEY();
        GameOverUIForm* form = OpenResult(0, 4);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(procedure->RewardNum(), 0);
        EXPECT_FALSE(form->bonusPanel->active_self()) << "no bonus panel";
        EXPECT_FALSE(form->buttons[1]->node().active_self()) << "no ad button";
        EXPECT_FALSE(form->buttons[2]->node().active_self());
        EXPECT_TRUE(form->buttons[0]->interactable);
        ASSERT_TRUE(UntilEntrance(*form));
        EXPECT_FALSE(form->AnimDoing()) << "no stars: the entrance ends at once";
        form->ClickUIButton(ids[i]);
        // Compares the whole list, so a second arrival, or one left over from the previous pass,
        // fails as well.
        EXPECT_EQ(Choices(), std::vector<std::string>{went[i]}) << "at once";
        EXPECT_EQ(user->MONEY(), money);
        EXPECT_FALSE(form->IsClaimed());
        EXPECT_FALSE(SentWith("ombrel_game_button_show", "过关结算_看广告领多倍"));
        // Time for the screen to close, which also gives the next pass a clean start.
        Seconds(0.3);
        EXPECT_FALSE(Open(resultId)) << "the procedure closed the screen when it left";
    }
}

// Payment ------------------------------------------------------------------------------

TEST_F(GameOverFormTest, NextPaysOnceWithTheCoinFlyThenAsksTheProcedure) {
    // Two stars, so the last one comes at 0.8 s and the held-back buttons wake at 0.8 + 2.5 = 3.3
    // s.
    GameOverUIForm* form = OpenResult(2);
    ASSERT_NE(form, nullptr);
    const int reward = procedure->RewardNum();
    ASSERT_GT(reward, 0);
    // The base for both later checks: the payment right after the click and the unchanged total at
    // the end.
    const int money = user->MONEY();
    ASSERT_TRUE(UntilEntrance(*form));
    // The label has to be a plain number already, since std::stoi throws on text without leading
    // digits.
    EXPECT_LT(std::stoi(Label(*form->bonusPanel)), reward) << "counting up";
    // The call goes straight to the form and not through the button, so it is the form that has to
    // refuse it.
    form->ClickUIButton("NEXT");
    EXPECT_TRUE(Choices().empty()) << "ignored while the stars come";
    Seconds(1);
    EXPECT_EQ(Label(*form->bonusPanel), std::to_string(reward));
    // Together with the second above this makes 3.6 s, past the 3.3 s at which the buttons wake.
    Seconds(2.6);
    ASSERT_TRUE(form->buttons[2]->interactable);

    // The same call as before, now accepted because the stars are done. It starts the payment; the
    // procedure is asked only when the coins have arrived.
    form->ClickUIButton("NEXT");
    EXPECT_TRUE(form->IsClaimed());
    EXPECT_TRUE(form->AnimDoing());
    EXPECT_EQ(user->MONEY(), money + reward) << "paid at once, shown as the coins arrive";
    // If this click got through, the list of choices below would hold a second entry beside
    // "Game:2".
    form->ClickUIButton("REPLAY");  // ignored while the payment runs
    Seconds(0.45);
    EXPECT_FALSE(form->bonusPanel->active_self()) << "the panel went to the coins";
    EXPECT_TRUE(Choices().empty()) << "the coins are still flying";
    Seconds(2.0);
    // The default level is 1, so NEXT leads to level 2. The choice is made between 0.45 s and 2.45
    // s after the click, when the fly is over.
    EXPECT_EQ(Choices(), std::vector<std::string>{"Game:2"});
    EXPECT_EQ(form->moneyText->text, UtilityExt::Valuer::ToCoins(money + reward));
    EXPECT_EQ(user->MONEY(), money + reward) << "paid once";
}

TEST_F(GameOverFormTest, TheAdMultipliesByTheConfiguredValueAndTheOtherButtonsPayNoMore) {
    // Multi is what the configuration holds, label what the ad button shows and paidMulti the
    // factor that is paid. Without the configured value the factor falls back to 2.
    struct Case {
        int multi;  // 0: missing
        const char* label;
        int paidMulti;
    } cases[] = {{3, "x3", 3}, {0, "x2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.multi)
            SetConfig("AD_REWARD_MULTI", c.multi);
        else
            config->remove_config("AD_REWARD_MULTI");
        GameOverUIForm* form = OpenResult(3, 2);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Label(form->buttons[1]->node()), c.label);
        // Read again for each case, because the money paid in the first case stays in the player
        // data.
        const int money = user->MONEY();
        // The expected sum comes from the player data's own calculation instead of a plain
        // product, so the test follows its rules for multiplied rewards.
        const int paid = user->GetMultiReward(procedure->RewardNum(), c.paidMulti);
        ASSERT_TRUE(UntilEntrance(*form));
        // Just past the third star at 1.2 s, so the entrance no longer blocks clicks. The ad
        // button need not wait the further 2.5 s that the other two do.
        Seconds(1.3);
        form->ClickUIButton("AD");
        EXPECT_TRUE(SentWith("ombrel_game_button_click", "过关结算_看广告领多倍"));
        EXPECT_TRUE(SentWith("RV_button_click_multiReward", "Multiply Reward by Ad"));
        // Disabled as soon as it is used, so that one opening cannot be multiplied twice.
        EXPECT_FALSE(form->buttons[1]->interactable);
        EXPECT_TRUE(form->AnimDoing()) << "nothing else pays while the multiplied amount counts";
        Seconds(1.1);
        EXPECT_EQ(user->MONEY(), money + paid);
        // Lets the coin fly finish. Unlike NEXT, the ad payment ends without a choice being sent
        // to the procedure.
        Seconds(2.5);
        EXPECT_FALSE(form->AnimDoing());
        EXPECT_TRUE(Choices().empty()) << "the player stays on the screen";
        form->ClickUIButton("AD");  // after a payment the ad offers nothing
        EXPECT_FALSE(form->AnimDoing());
        // The opening is already paid, so NEXT skips the coin fly and leaves within the call: from
        // level 2 to level 3.
        form->ClickUIButton("NEXT");
        EXPECT_EQ(Choices(), std::vector<std::string>{"Game:3"}) << "at once, paying nothing more";
        EXPECT_EQ(user->MONEY(), money + paid);
        // Lets the screen close before the next case opens it again.
        Seconds(0.3);
    }
}

// Title --------------------------------------------------------------------------------

TEST_F(GameOverFormTest, TheTitlePictureFollowsTheResultAndTheLanguage) {
    // Any star count above 0 gives the completed picture, and both Chinese variants share the
    // pictures in the cn folder.
    struct Case {
        fw::Language language;
        int stars;
        const char* file;
    } cases[] = {
        {fw::Language::English, 1, "gameover/levelcomplete_bg.png"},
        {fw::Language::English, 0, "gameover/levelfailed_bg.png"},
        {fw::Language::ChineseSimplified, 2, "gameover/cn/levelcomplete_bg.png"},
        {fw::Language::ChineseTraditional, 0, "gameover/cn/levelfailed_bg.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Set before the screen opens, so that the opening itself has to pick the picture of the
        // right language.
        localization->set_language(c.language);
        GameOverUIForm* form = OpenResult(c.stars);
        ASSERT_NE(form, nullptr);
        Frames(2);
        // Must stop here without a sprite, as the next check goes through it to the texture.
        ASSERT_TRUE(form->gameOverImgs[0]->sprite);
        EXPECT_EQ(form->gameOverImgs[0]->sprite->texture->name(),
                  UtilityExt::Path::GetTexturePath(c.file));
        // Image 0 is the title and image 1 the background, whose sprite is entry 1 of
        // gameOverViewBgs for a won level and entry 0 for a lost one.
        EXPECT_EQ(form->gameOverImgs[1]->sprite_asset,
                  form->gameOverViewBgs[static_cast<size_t>(c.stars > 0 ? 1 : 0)]);
    }
}

// Car preview --------------------------------------------------------------------------

TEST_F(GameOverFormTest, ThePreviewCameraDrawsOnlyTheWaterLayerIntoTheRenderTexture) {
    GameOverUIForm* form = OpenResult(3);
    ASSERT_NE(form, nullptr);
    Frames(2);
    engine::Node* camNode = form->RenderCamera();
    ASSERT_NE(camNode, nullptr);
    EXPECT_EQ(camNode->name(), "RenderCamera");
    auto* cam = camNode->get_component<engine::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->field_of_view, 70);
    EXPECT_EQ(cam->clear, engine::CameraClear::SolidColor);
    // Exactly one bit is set, that of the Water layer; a layer of index 4, for example, would give
    // a mask of 16. Anything on another layer stays out of the picture.
    EXPECT_EQ(cam->culling_mask, 1u << world.layers().index("Water"));
    // The camera's target and the picture on the screen must be the same texture, or the screen
    // would show something the camera does not draw.
    EXPECT_EQ(cam->target_texture, form->carRenderTex);
    EXPECT_EQ(form->carPreview->texture, form->carRenderTex);
    const engine::Vec3 camPos = camNode->position();
    // The camera stands 2.15 up and 5 along +z from the car, so it has to face -z to see it.
    EXPECT_NEAR(glm::length(camPos - (form->previewPos + engine::Vec3(0, 2.15f, 5))), 0, 1e-4f);
    const engine::Vec3 forward = camNode->rotation() * engine::Vec3(0, 0, 1);
    // Forward is the local +z axis. At 15 degrees down its y is -0.259 and its z is -0.966, which
    // also meets the limit of the next check.
    EXPECT_NEAR(forward.y, -std::sin(glm::radians(15.0f)), 1e-4f) << "looking down 15 degrees";
    EXPECT_LT(forward.z, -0.9f) << "back towards the car";

    engine::Node* car = Car(*form);
    ASSERT_NE(car, nullptr);
    // The car must be on the one layer the camera draws, otherwise the preview would be empty.
    EXPECT_EQ(car->layer(), world.layers().index("Water"));
    EXPECT_NEAR(glm::length(car->position() - form->previewPos), 0, 1e-4f);
    EXPECT_NEAR(car->euler_angles().y, 45, 1e-3f);
    const int carId = form->CarEntityId();
    // The preview cars belong to the "UnRecycle" group; the test of the lost car relies on a
    // broken one not coming back.
    EXPECT_TRUE(entities->get_entity_group("UnRecycle")->has_entity(carId));

    form->ClickUIButton("BACK");  // the entrance still runs: ignored
    UIExtension::CloseUIForms(*ui, UIViews::GameOverUIForm, "");
    Frames(1);
    // Camera, floor and car are looked up in the world and the entity store, not below the form,
    // so closing has to remove each of them itself.
    EXPECT_EQ(world.find("RenderCamera"), nullptr);
    EXPECT_EQ(world.find("PreviewFloor"), nullptr);
    EXPECT_FALSE(entities->has_entity(carId));
}

// Every car, the long ones too, shows whole however the player turns it.
TEST_F(GameOverFormTest, EveryCarShowsWholeInThePreviewAtEveryTurn) {
    GameOverUIForm* form = OpenResult(3);
    ASSERT_NE(form, nullptr);
    Frames(2);
    // Taken once for all cars: a change of car keeps the camera, while the car's node is fetched
    // anew in each pass.
    auto* camera = form->RenderCamera()->get_component<engine::Camera>();
    for (const CarTable* row : tables->get_data_table<CarTable>()->get_all_rows()) {
        form->SetPreviewCar(row->Id());
        // The old car leaves and the new one appears within these two frames.
        Frames(2);
        ASSERT_NE(Car(*form), nullptr) << row->PfbName();
        game_test::ExpectWholeInView(*camera, *Car(*form));
    }
}

TEST_F(GameOverFormTest, ADragTurnsThePreviewAndTheNextCarKeepsTheAngle) {
    GameOverUIForm* form = OpenResult(3);
    ASSERT_NE(form, nullptr);
    Frames(2);
    ASSERT_NE(Car(*form), nullptr);
    // No frame may run between this call and the reading of delta_time below, as the turn is
    // scaled by the current frame's time.
    form->OnTouchMove({30, 12});
    const float dt = world.time().delta_time;
    // The preview starts at 45 degrees and turns by -10 degrees per pixel and second: with a frame
    // of 1/60 s, 30 pixels give 45 - 5 = 40. The vertical 12 pixels must not tilt the car.
    const float turned = 45 + 30 * dt * -10;
    EXPECT_NEAR(Car(*form)->euler_angles().y, turned, 1e-3f);
    EXPECT_NEAR(Car(*form)->euler_angles().x, 0, 1e-3f);
    const int first = form->CarEntityId();
    form->SetPreviewCar(2);
    Frames(2);
    EXPECT_FALSE(entities->has_entity(first));
    ASSERT_NE(Car(*form), nullptr);
    EXPECT_NE(form->CarEntityId(), first);
    // The new car takes over the dragged angle instead of starting at 45 degrees again.
    EXPECT_NEAR(Car(*form)->euler_angles().y, turned, 1e-3f);
}

TEST_F(GameOverFormTest, ALostCarFallsApartAndTheNextPreviewIsWhole) {
    GameOverUIForm* form = OpenResult(0);
    ASSERT_NE(form, nullptr);
    Frames(2);
    engine::Node* car = Car(*form);
    ASSERT_NE(car, nullptr);
    Frames(1);  // the sound's event
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "Assets/MainGame/Audio/car_crash.wav"),
              sounds.end());
    // Kept for the rest of the flight, so the same parts are measured at the start and half a
    // second later. More than four are required, so that a car made of a single body would not
    // pass.
    const auto renderers = car->get_components_in_children<engine::MeshRenderer>(false);
    ASSERT_GT(renderers.size(), 4u);
    engine::Node* shadow = car->find("Graphics/ContactShadow");
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(shadow->active_self()) << "the ground shadow does not fly off with the parts";
    for (auto* collider : car->get_components_in_children<engine::Collider>(true)) {
        // Colliders on nodes with a mesh are those of the parts and stay out of this check. What
        // remains surrounds the parts and, if solid, would hold them in.
        if (collider->node().get_component<engine::MeshRenderer>()) continue;
        EXPECT_TRUE(collider->is_trigger()) << "the body's own box lets the parts go";
    }
    // Gathered over all parts and checked once. The comparison is strict, so a part that does not
    // move, or one placed exactly at the centre, makes it false.
    bool outwards = true;
    for (auto* renderer : renderers) {
        engine::Node& part = renderer->node();
        auto* body = part.get_component<engine::Rigidbody>();
        ASSERT_NE(body, nullptr) << part.name();
        EXPECT_NE(part.get_component<engine::BoxCollider>(), nullptr) << part.name();
        // Limits how fast the physics pushes overlapping bodies apart. The parts start close
        // together and would otherwise be flung away by the overlap instead of by their own
        // velocity.
        EXPECT_FLOAT_EQ(body->max_depenetration_velocity(), 2);
        const engine::Vec3 away = part.position() - form->previewPos;
        outwards = outwards && glm::dot(body->velocity(), away) > 0;
    }
    EXPECT_TRUE(outwards) << "every part flies away from the car's centre";
    Seconds(0.5);
    // The distance of the farthest part; it is enough that one part gets beyond 1.5 units.
    float spread = 0;
    for (auto* renderer : renderers)
        spread = std::max(spread, glm::length(renderer->node().position() - form->previewPos));
    EXPECT_GT(spread, 1.5f) << "the parts fly apart";
    // Parts may lie up to half a unit below the car's origin; one that fell through the floor
    // would be lower.
    for (auto* renderer : renderers)
        EXPECT_GT(renderer->node().position().y, form->previewPos.y - 0.5f)
            << renderer->node().name() << " lands on the preview's ground";

    // The broken car is not kept for reuse: a later preview of the same car is whole.
    form = OpenResult(3);
    ASSERT_NE(form, nullptr);
    Frames(2);
    ASSERT_NE(Car(*form), nullptr);
    // A Rigidbody is what the break adds to each part, so one found here would mean that the
    // broken car was used again.
    for (auto* renderer : Car(*form)->get_components_in_children<engine::MeshRenderer>(false))
        EXPECT_EQ(renderer->node().get_component<engine::Rigidbody>(), nullptr);
}

}  // namespace
