// The launch view: the progress bar and its completion, the logo by language, the tips
// dialog's buttons, and the steering joystick switched on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ads/builtin_view_component.h"
#include "game/test_support.h"
#include "game_world.h"

namespace {

using game::BuiltinViewComponent;
using game_test::LogCapture;

// The launch scene reduced to what the component touches: the framework's node with the
// UI manager, GF and the component, the launch view's objects below the root canvas, and
// the UI camera.
constexpr const char* kBuiltinViewLaunchTemplate = R"({
  "name": "GameFramework",
  "components": [
    { "type": "EventComponent" },
    { "type": "ResourceComponent", "mode": "Package" },
    { "type": "LocalizationComponent" },
    { "type": "UIComponent", "groups": ["UIForm", {"name": "Dialog", "depth": 1}, {"name": "Tips", "depth": 2}] },
    { "type": "GF" },
    { "type": "BuiltinViewComponent",
      "appLogoImg": "./UICanvasRoot/Progress/Logo",
      "appLogoSprites": ["Assets/MainGame/Textures/UI/logo_en.png", "Assets/MainGame/Textures/UI/logo_cn.png"],
      "rootNode": "./UICanvasRoot/Progress",
      "loadingNode": "./UICanvasRoot/Loading",
      "tipsDialog": "./UICanvasRoot/Tips",
      "adLoadingMask": "./UICanvasRoot/AdMask",
      "joystick": "./UICanvasRoot/Steer",
      "slider": "./UICanvasRoot/Progress/Bar",
      "progressText": "./UICanvasRoot/Progress/Percent" } ],
  "children": [ {
  "name": "UICanvasRoot",
  "components": [ { "type": "RectTransform" }, { "type": "Canvas", "camera": "UICamera" }, { "type": "CanvasScaler" } ],
  "children": [
    { "name": "Progress", "active": false, "components": [ { "type": "RectTransform" }, { "type": "CanvasGroup" } ],
      "children": [
        { "name": "Logo", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] },
        { "name": "Bar", "components": [
            { "type": "RectTransform", "size_delta": [500, 40] },
            { "type": "Slider", "fill_rect": "./Fill" } ],
          "children": [ { "name": "Fill", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
        { "name": "Percent", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] },
    { "name": "Loading", "components": [ { "type": "RectTransform" } ] },
    { "name": "AdMask", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] },
    { "name": "Tips", "active": false, "components": [ { "type": "RectTransform" } ],
      "children": [
        { "name": "DialogBG", "components": [ { "type": "RectTransform" } ],
          "children": [
            { "name": "Title", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
            { "name": "Content", "components": [ { "type": "RectTransform" }, { "type": "Text", "rich_text": false } ] },
            { "name": "No", "active": false, "components": [ { "type": "RectTransform" }, { "type": "Image" }, { "type": "Button" } ],
              "children": [ { "name": "Label", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] },
            { "name": "Yes", "components": [ { "type": "RectTransform" }, { "type": "Image" }, { "type": "Button" } ],
              "children": [ { "name": "Label", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] } ] } ] },
    { "name": "Steer", "components": [
        { "type": "RectTransform", "size_delta": [720, 600] }, { "type": "Image" },
        { "type": "Joystick", "name": "Steer", "base": "./Base", "handle": "./Base/Handle",
          "highlights": ["./Base/Up"], "floating": false } ],
      "children": [
        { "name": "Base", "components": [ { "type": "RectTransform", "size_delta": [300, 300] }, { "type": "Image" } ],
          "children": [
            { "name": "Up", "components": [ { "type": "RectTransform", "size_delta": [300, 300], "anchored_position": [0, 1] }, { "type": "Image" } ],
              "children": [ { "name": "Wheel", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
            { "name": "Handle", "components": [ { "type": "RectTransform", "size_delta": [120, 120] }, { "type": "Image" } ] } ] } ] }
  ]
} ]
})";

// Every test gets a fresh world holding the UI camera and the launch scene, already stepped one
// frame, so the component's start has run before the test body. Tests call the view directly,
// advance time only through Frame() and Run(), and then read the state of nodes and components. A
// check placed right after a call, with no frame between, therefore demands an immediate effect.
class BuiltinViewTest : public game_test::GameWorldTest {
  protected:
    // The camera is instantiated first because the canvas in the launch template refers to it by
    // name. The language is set before the first frame, so the component already sees English when
    // it starts. The null checks let construction finish when the template fails to load.
    BuiltinViewTest() : GameWorldTest({.scripted_input = true}) {
        Instantiate(game_test::kUICameraTemplate, "camera.json");
        framework = Instantiate(kBuiltinViewLaunchTemplate, "launch.json");
        canvas = framework ? framework->find("UICanvasRoot") : nullptr;
        view = framework ? framework->get_component<BuiltinViewComponent>() : nullptr;
        localization = framework ? framework->get_component<fw::LocalizationComponent>() : nullptr;
        if (localization) localization->set_language(fw::Language::English);
        Frame();  // the components start
    }
    void Frame() { world.frame(1.0 / 60); }
    // Frames of 1/60 s covering `seconds`.
    void Run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame instead of cutting down: 0.55 s
        // gives 33 frames even if the product lands just under 33.
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) Frame();
    }
    // Paths are relative to UICanvasRoot, so "Loading" means its direct child. The canvas must
    // have been found, as it is dereferenced unchecked.
    engine::Node* Find(const std::string& path) const { return canvas->find(path); }
    std::string PercentText() const { return view->ProgressText()->text; }

    // Raw pointers into the scene, filled by the constructor and never deleted here. One stays
    // null when its lookup fails.
    engine::Node* framework = nullptr;
    engine::Node* canvas = nullptr;
    fw::LocalizationComponent* localization = nullptr;
    BuiltinViewComponent* view = nullptr;
};

TEST_F(BuiltinViewTest, StartHidesTheOverlaysAndResolvesTheScene) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Slider(), nullptr);
    // The template has no setting for the CanvasGroup; it sits on Progress, the parent of the Bar
    // node that holds the slider.
    ASSERT_NE(view->CanvasGp(), nullptr) << "found on the slider's parent";
    EXPECT_EQ(view->CanvasGp()->alpha, 0);
    // The template does not mark Loading inactive, so the inactive state seen here comes from the
    // component's start.
    EXPECT_FALSE(Find("Loading")->active_self());
    EXPECT_FALSE(view->IsAdLoading());
    EXPECT_FALSE(view->Joystick()->joystick_enabled());
    EXPECT_EQ(view->appLogoSprites.size(), 2u);

    view->ShowLoading();
    EXPECT_TRUE(Find("Loading")->active_self());
    view->HideLoading();
    EXPECT_FALSE(Find("Loading")->active_self());
}

// Timeline from SetProgress: the bar fills over 1 s and completion is due about 0.5 s later, near
// 1.5 s. The runs stop at 0.5, 1.05, 1.45 and 1.65 s, so the last two bracket the callback
// closely. One more second then shows that it does not repeat.
TEST_F(BuiltinViewTest, SmoothMoveTakesOneSecondAndCompletesOnceHalfASecondLater) {
    int completions = 0;
    view->ShowProgressView(false, [&] { ++completions; });
    EXPECT_EQ(PercentText(), "0%");
    std::vector<std::string> texts;
    // The text is sampled inside the slider's change notification, so the component must have
    // updated it before this listener runs. Otherwise the last sample would lag behind and miss
    // 100%.
    view->Slider()->add_listener([&](float) { texts.push_back(PercentText()); });

    view->SetProgress(1, true);
    Run(0.5);
    // The tolerance of 0.05 equals three frames of a one-second move at 60 frames per second,
    // which absorbs a start or stop that is a frame off.
    EXPECT_NEAR(view->Progress(), 0.5f, 0.05f);
    EXPECT_EQ(view->CanvasGp()->alpha, 1) << "faded in over 0.5 s";
    Run(0.55);
    EXPECT_EQ(view->Progress(), 1.0f);
    EXPECT_EQ(PercentText(), "100%");
    EXPECT_EQ(completions, 0);
    Run(0.4);
    EXPECT_EQ(completions, 0) << "not before 0.5 s after the bar was full";
    Run(0.2);
    EXPECT_EQ(completions, 1);
    Run(1);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(view->RootNode()->active_self()) << "no auto-hide";

    // Every step shows a whole percentage, rising to 100%.
    ASSERT_GT(texts.size(), 30u);
    // Starting below zero lets a first sample of 0% pass the comparison. Equal neighbours are
    // accepted too; only a falling percentage fails.
    int last = -1;
    for (const std::string& t : texts) {
        ASSERT_EQ(t.back(), '%') << t;
        // stoi stops at the first character that is not a digit, so a text such as "12.5%" would
        // parse as 12. Rebuilding "12%" and comparing it with the original catches such a
        // fraction.
        const int pct = std::stoi(t);
        EXPECT_EQ(t, std::to_string(pct) + "%");
        EXPECT_GE(pct, last);
        last = pct;
    }
    EXPECT_EQ(last, 100);
}

// The smooth move is cut off after 0.3 s. Left running, it would fill the bar at 1 s and complete
// near 1.5 s, and the later run reaches 1.8 s, long enough to expose either.
TEST_F(BuiltinViewTest, AnImmediateValueStopsTheSmoothMove) {
    int completions = 0;
    view->ShowProgressView(false, [&] { ++completions; });
    view->SetProgress(1, true);
    Run(0.3);
    view->SetProgress(0.5f, false);
    // No frame runs between the call and these checks, so the value and its text must both change
    // within SetProgress itself.
    EXPECT_EQ(view->Progress(), 0.5f);
    EXPECT_EQ(PercentText(), "50%");
    Run(1.5);
    EXPECT_EQ(view->Progress(), 0.5f);
    EXPECT_EQ(completions, 0);
}

// Both passes share one view, so the second also depends on ShowProgressView reopening a view that
// has hidden itself. In the smooth pass the bar fills by 1 s and completes near 1.5 s, inside the
// 1.8 s run in total.
TEST_F(BuiltinViewTest, ValuesAboveTheMaximumCompleteLikeTheMaximum) {
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "at once");
        int completions = 0;
        view->ShowProgressView(true, [&] { ++completions; });
        view->SetProgress(1.5f, smooth);
        Run(1.2);
        // In the "at once" pass completion falls due near 0.5 s, so by now the view has hidden
        // itself. The bar and its text must keep their final values after hiding.
        EXPECT_EQ(view->Progress(), 1.0f);
        EXPECT_EQ(PercentText(), "100%");
        Run(0.6);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(view->RootNode()->active_self()) << "auto-hide";
        EXPECT_EQ(view->CanvasGp()->alpha, 0);
    }
}

TEST_F(BuiltinViewTest, ASecondShowResetsTheBarAndReplacesTheCallback) {
    int first = 0, second = 0;
    view->ShowProgressView(false, [&] { ++first; });
    // Completion falls due 0.5 s after this call, but the second show comes at 0.2 s. The
    // one-second run that follows passes that moment, so a leftover timer would raise one of the
    // counters.
    view->SetProgress(1, false);  // full: the first run's completion is pending
    Run(0.2);
    view->ShowProgressView(true, [&] { ++second; });
    EXPECT_EQ(view->Progress(), 0);
    EXPECT_EQ(PercentText(), "0%");
    EXPECT_TRUE(view->autoHideOnComplete);
    Run(1);
    // Neither counter can go below zero, so a sum of zero means that neither callback ran.
    EXPECT_EQ(first + second, 0) << "a reset bar is not full";

    view->SetProgress(1, false);
    Run(0.6);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(view->RootNode()->active_self());
}

// The warning is checked for a view that was never shown. The second half shows that hiding closes
// the view to SetProgress again, and that an empty callback is accepted.
TEST_F(BuiltinViewTest, SetProgressBeforeShowOnlyWarns) {
    LogCapture log;
    view->SetProgress(0.7f, false);
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "请先调用Show()"));
    EXPECT_EQ(view->Progress(), 0);

    view->ShowProgressView(false, nullptr);
    view->HideProgressView();
    view->SetProgress(0.7f, true);
    EXPECT_EQ(view->Progress(), 0);
}

// The index is the position in appLogoSprites: 0 is the English logo and 1 the Chinese one. Both
// Chinese variants share slot 1, and French falls back to slot 0.
TEST_F(BuiltinViewTest, LogoFollowsTheLanguage) {
    const struct {
        fw::Language language;
        size_t sprite;
    } cases[] = {
        {fw::Language::English, 0},
        {fw::Language::ChineseSimplified, 1},
        {fw::Language::ChineseTraditional, 1},
        {fw::Language::French, 0},
    };
    // Each logo is read when its language first shows: an English player's start reads no
    // Chinese logo.
    ASSERT_EQ(view->appLogoSprites.size(), 2u);
    // The list has its two slots from the start, but they stay null until a logo is needed. Even
    // the start in English has filled neither.
    EXPECT_EQ(view->appLogoSprites[0], nullptr);
    EXPECT_EQ(view->appLogoSprites[1], nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(fw::language_name(c.language));
        localization->set_language(c.language);
        view->ShowProgressView(false, nullptr);
        // This holds only because English is the first case: the Chinese cases that follow fill
        // slot 1. French comes last and so also proves that the picture switches back.
        if (c.language == fw::Language::English) {
            EXPECT_EQ(view->appLogoSprites[1], nullptr);
        }
        engine::Image* logo = view->AppLogoImg();
        ASSERT_NE(view->appLogoSprites[c.sprite], nullptr);
        EXPECT_EQ(logo->sprite, view->appLogoSprites[c.sprite]);
        const engine::Vec2 px = engine::sprite_pixel_size(*logo->sprite);
        EXPECT_EQ(logo->rect_transform().size_delta(), px) << "native size";
    }
}

// Yes appears when it has a callback or when neither button has one, so the dialog can always be
// closed. No appears only with a callback of its own.
TEST_F(BuiltinViewTest, TipsShowTheButtonsThatHaveCallbacks) {
    struct Case {
        const char* name;
        bool yes_cb, no_cb;
        bool yes_shown, no_shown;
    };
    const Case cases[] = {
        {"no callbacks", false, false, true, false},
        {"only no", false, true, false, true},
        {"only yes", true, false, true, false},
        {"both", true, true, true, true},
    };
    // The dialog and its No button begin inactive, so this lookup has to reach inactive nodes. The
    // pointers are fetched once and reused for all the cases.
    engine::Node* yes = Find("Tips/DialogBG/Yes");
    engine::Node* no = Find("Tips/DialogBG/No");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        // Both start empty, which is how a case says that a button has no callback. The lambdas
        // hold a reference to this pass's calls vector, so ShowTips must drop the old listeners
        // before the next pass.
        BuiltinViewComponent::Callback yes_cb, no_cb;
        if (c.yes_cb) yes_cb = [&] { calls.push_back("yes"); };
        if (c.no_cb) no_cb = [&] { calls.push_back("no"); };
        view->ShowTips("Network error", "<b>Check</b> the line", "Retry", "Quit", yes_cb, no_cb);
        EXPECT_TRUE(view->TipsDialog()->active_self());
        EXPECT_EQ(yes->active_self(), c.yes_shown);
        EXPECT_EQ(no->active_self(), c.no_shown);
        // Both labels are written even when their button stays hidden.
        EXPECT_EQ(yes->find("Label")->get_component<engine::Text>()->text, "Retry");
        EXPECT_EQ(no->find("Label")->get_component<engine::Text>()->text, "Quit");
        // The title is shown in capitals, while the content below keeps its case and its tags. The
        // template turns rich text off for the content, so finding it on proves that ShowTips sets
        // it.
        EXPECT_EQ(Find("Tips/DialogBG/Title")->get_component<engine::Text>()->text,
                  "NETWORK ERROR");
        auto* content = Find("Tips/DialogBG/Content")->get_component<engine::Text>();
        EXPECT_EQ(content->text, "<b>Check</b> the line");
        EXPECT_TRUE(content->rich_text);

        // No is clicked only when it is the sole button. With both shown, Yes is clicked and the
        // expected list is just "yes", so the callback of No must stay silent.
        engine::Node* shown = c.no_shown && !c.yes_shown ? no : yes;
        shown->get_component<engine::Button>()->click();
        EXPECT_FALSE(view->TipsDialog()->active_self()) << "closed by its button";
        const std::vector<std::string> expected =
            !c.yes_cb && !c.no_cb ? std::vector<std::string>{}
                                  : std::vector<std::string>{shown == yes ? "yes" : "no"};
        // Listeners of earlier showings are gone: only this case's callback ran, once.
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(BuiltinViewTest, HideJoystickZeroesTheAxesAtOnce) {
    view->ShowJoystick("steer_default.png");
    EXPECT_TRUE(view->Joystick()->joystick_enabled());
    // Both keys are scripted for the current frame with no matching release, so they count as held
    // for the rest of the test. D drives the horizontal axis and W the vertical one.
    script.at(world.time().frame_count, engine::InputEvent::key_down(engine::Key::D));
    script.at(world.time().frame_count, engine::InputEvent::key_down(engine::Key::W));
    Run(0.1);
    ASSERT_GT(world.input().axis("Steer.Horizontal"), 0.5f);
    ASSERT_GT(world.input().axis("Steer.Vertical"), 0.5f);

    view->HideJoystick();  // keys still held
    // No frame has run since the hide, so the zeros must be written during the call. The six
    // frames that follow then show that the held keys do not bring the axes back.
    EXPECT_EQ(view->Joystick()->horizontal(), 0);
    EXPECT_EQ(world.input().axis("Steer.Horizontal"), 0);
    EXPECT_EQ(world.input().axis("Steer.Vertical"), 0);
    Run(0.1);
    EXPECT_EQ(world.input().axis("Steer.Horizontal"), 0);
    EXPECT_EQ(world.input().axis("Steer.Vertical"), 0);
}

// The picture belongs on Wheel, under the joystick's highlight. Its image is off right after the
// call, and the six frames of the run give the load time to finish and switch it on.
TEST_F(BuiltinViewTest, SteeringPictureArrivesAfterTheJoystickIsEnabled) {
    auto* wheel = Find("Steer/Base/Up/Wheel")->get_component<engine::Image>();
    view->ShowJoystick("steer_pro.png");
    EXPECT_TRUE(view->Joystick()->joystick_enabled()) << "steerable while the picture loads";
    EXPECT_FALSE(wheel->enabled());
    Run(0.1);
    EXPECT_TRUE(wheel->enabled());
    ASSERT_NE(wheel->sprite, nullptr);
    // The caller passes only the file name; the sprite carries the full asset path, with the
    // texture folder put in front.
    EXPECT_EQ(wheel->sprite->name, "Assets/MainGame/Textures/steer_pro.png");
}

// The warning is expected before any frame runs and names the full path. The 12 frames afterwards
// are twice what the successful load is given, so the image is not merely late. Steering stays
// enabled without its picture.
TEST_F(BuiltinViewTest, MissingSteeringTextureLeavesTheImageOff) {
    LogCapture log;
    view->ShowJoystick("no_such_wheel.png");
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                        "UIExtension.SetSprite()失败, 资源不存在:"
                        "Assets/MainGame/Textures/no_such_wheel.png"));
    Run(0.2);
    EXPECT_TRUE(view->Joystick()->joystick_enabled());
    EXPECT_FALSE(Find("Steer/Base/Up/Wheel")->get_component<engine::Image>()->enabled());
}

}  // namespace
