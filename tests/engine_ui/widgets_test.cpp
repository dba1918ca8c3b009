// Buttons, toggles, sliders and scroll views driven by scripted pointer input.
#include <gtest/gtest.h>

#include "engine/core/templates.h"
#include "engine/ui/register.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The world keeps a pointer to the script, and the script, a member of this derived class, is
// destroyed before the world in the base class. The destructor therefore has to take it out of the
// input sources first.
class Widgets : public UiFixture {
  protected:
    Widgets() { world.input().add_source(&script); }
    ~Widgets() override { world.input().remove_source(&script); }

    Button& button(const std::string& name, Vec2 pos) {
        Image& img = image_node(*root, name, {200, 80}, pos);
        return img.node().add_component<Button>();
    }
    // Scripted events are stamped with frame numbers, so a test reads this just before it queues
    // events and then runs enough frames to reach them.
    uint64_t now() const { return world.time().frame_count; }
    // Press at `from`, move to `to` in `steps` frames, release there.
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        // The start frame is read once, so all events are placed relative to it. With 4 steps the
        // press is at f, the moves at f+1 to f+4 and the release at f+5, which makes the 6 frames
        // run below. The cast to float keeps i / steps from being 0 until the last step.
        const uint64_t f = now();
        script.at(f, InputEvent::pointer_down(screen_of(from)));
        for (int i = 1; i <= steps; ++i)
            script.at(f + i,
                      InputEvent::pointer_move(screen_of(from + (to - from) * (float(i) / steps))));
        script.at(f + steps + 1, InputEvent::pointer_up(screen_of(to)));
        frames(steps + 2);
    }
    void tap(Vec2 at) {
        script.tap(now(), screen_of(at));
        frames(2);
    }

    ScriptedInput script;
};

TEST_F(Widgets, ButtonClicksOnATapOverItOnly) {
    Button& b = button("Play", {0, 0});
    int clicks = 0;
    b.add_listener([&] { ++clicks; });
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
    tap({300, 300});  // elsewhere
    EXPECT_EQ(clicks, 1);
    // The button reaches only 40 units up from its centre, so a release at 400 is well outside it.
    drag({0, 0}, {0, 400});  // pressed, released far away
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ButtonShowsItsPressedLookUntilReleased) {
    Button& b = button("Play", {0, 0});
    script.at(now(), InputEvent::pointer_down(screen_of({0, 0})));
    frames(2);
    EXPECT_TRUE(b.is_pressed());
    EXPECT_LT(b.node().local_scale().x, 1);
    script.at(now(), InputEvent::pointer_up(screen_of({0, 0})));
    frames(1);
    EXPECT_FALSE(b.is_pressed());
    EXPECT_FLOAT_EQ(b.node().local_scale().x, 1);
}

// The target graphic's tint follows the button's state every frame: pressed, then its form
// turned non-interactable under the finger (the pressed look lets go), then interactable again.
TEST_F(Widgets, ButtonTintShowsPressedDisabledAndNormal) {
    Button& b = button("Play", {0, 0});
    Graphic* g = b.target_graphic();
    ASSERT_NE(g, nullptr);
    auto tint = [&] {
        return glm::vec4(g->state_tint().r, g->state_tint().g, g->state_tint().b,
                         g->state_tint().a);
    };
    auto of = [](Color c) { return glm::vec4(c.r, c.g, c.b, c.a); };
    script.at(now(), InputEvent::pointer_down(screen_of({0, 0})));
    frames(2);
    ASSERT_TRUE(b.is_pressed());
    EXPECT_EQ(tint(), of(b.pressed_color));
    // The group sits on the root canvas, an ancestor of the button, and its flag reaches the
    // button without touching the button's own interactable field.
    CanvasGroup& group = root->add_component<CanvasGroup>();
    group.interactable = false;
    frames(1);
    EXPECT_FALSE(b.is_pressed());
    EXPECT_FLOAT_EQ(b.node().local_scale().x, 1);
    EXPECT_EQ(tint(), of(b.disabled_color));
    // The script never releases the pointer, yet the button comes back in its normal colour: a
    // press that was let go does not resume when the form is enabled again.
    group.interactable = true;
    frames(1);
    EXPECT_EQ(tint(), of(Color::white()));
}

TEST_F(Widgets, NonInteractableButtonsIgnoreTaps) {
    Button& b = button("Play", {0, 0});
    int clicks = 0;
    b.add_listener([&] { ++clicks; });
    b.interactable = false;
    tap({0, 0});
    // The button's own flag is turned back on so that the group alone has to stop the second tap.
    b.interactable = true;
    CanvasGroup& g = root->add_component<CanvasGroup>();
    g.interactable = false;  // a form that has not finished fading in
    tap({0, 0});
    EXPECT_EQ(clicks, 0);
    g.interactable = true;
    // This tap shows that the listener and the position were right, so the zero above came from
    // the flags and not from taps that missed.
    tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, AListenerMayRemoveListenersWhileTheClickRuns) {
    Button& b = button("Play", {0, 0});
    int second = 0;
    // The first listener empties the list while it is being called. The second must still get this
    // click, and the next tap must find nobody left.
    b.add_listener([&] { b.remove_all_listeners(); });
    b.add_listener([&] { ++second; });
    tap({0, 0});
    EXPECT_EQ(second, 1);  // this click still reaches everyone it started with
    tap({0, 0});
    EXPECT_EQ(second, 1);
}

TEST_F(Widgets, ToggleGroupKeepsExactlyOneOn) {
    Node& g = rect_node(*root, "Group", {0, 0});
    ToggleGroup& group = g.add_component<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    // The toggles are centred at x -200, 0 and 200, each with a check mark of its own, found by a
    // path relative to the toggle's node. The listener copies i, because the loop variable is gone
    // by the time it runs.
    for (int i = 0; i < 3; ++i) {
        Image& img = image_node(*root, "T" + std::to_string(i), {100, 100}, {-200.0f + 200 * i, 0});
        Image& check = image_node(img.node(), "Check", {50, 50});
        Toggle& t = img.node().add_component<Toggle>();
        t.graphic_path = "./Check";
        t.set_group(&group);
        t.add_listener(
            [&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(&t);
        (void)check;
    }
    toggles[0]->set_is_on(true);
    // Drops what the setup call reported, so the list holds only the changes made by the tap.
    changes.clear();
    tap({200, 0});  // the third
    EXPECT_FALSE(toggles[0]->is_on());
    EXPECT_TRUE(toggles[2]->is_on());
    // The others go off first, then the new one reports on.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_FLOAT_EQ(toggles[2]->graphic()->alpha_multiplier(), 1);
    EXPECT_FLOAT_EQ(toggles[0]->graphic()->alpha_multiplier(), 0);
    tap({200, 0});  // tapping the one that is on leaves it on
    EXPECT_TRUE(toggles[2]->is_on());
    // The same tap that did nothing a moment ago now turns the last toggle off, which leaves the
    // group with none on.
    group.allow_switch_off = true;
    tap({200, 0});
    EXPECT_FALSE(group.any_on());
}

TEST_F(Widgets, ToggleWithoutGroupFlipsAndNotifiesOnChangesOnly) {
    Toggle& t = image_node(*root, "Sound", {100, 100}).node().add_component<Toggle>();
    int calls = 0;
    t.add_listener([&](bool) { ++calls; });
    t.set_is_on(false);  // unchanged
    EXPECT_EQ(calls, 0);
    tap({0, 0});
    EXPECT_TRUE(t.is_on());
    // The second argument turns the notification off, so the count stays at the 1 that came from
    // the tap.
    t.set_is_on(false, false);
    EXPECT_FALSE(t.is_on());
    EXPECT_EQ(calls, 1);
}

TEST_F(Widgets, SliderClampsItsValueAndMovesItsFill) {
    Image& bg = image_node(*root, "Bar", {400, 40});
    Image& fill = image_node(bg.node(), "Fill", {0, 0});
    Slider& s = bg.node().add_component<Slider>();
    s.fill_rect_path = "./Fill";
    std::vector<float> seen;
    s.add_listener([&](float v) { seen.push_back(v); });
    struct Case {
        float set, want;
    };
    // Values are clamped to the initial range of 0 to 1, and NaN becomes 0. Since -3 has already
    // put the slider at 0, the NaN changes nothing, and five calls give only four notifications.
    const Case cases[] = {{0.5f, 0.5f}, {1.7f, 1}, {-3, 0}, {NAN, 0}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        s.set_value(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.want) << c.set;
    }
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0, 0.25f}));  // no call when nothing changed
    // The fill's rect is read after a layout pass. Its own size is 0, so its width comes from the
    // slider: 0.25 of 400 is 100.
    ui->layout();
    EXPECT_NEAR(rect_of(fill.node())->size().x, 100, 1e-3);
    s.set_range(0, 30);
    s.whole_numbers = true;
    // With whole numbers on, 12.6 goes to the nearest one, 13, which the smaller range then cuts
    // to 10.
    s.set_value(12.6f);
    EXPECT_FLOAT_EQ(s.value(), 13);
    s.set_range(0, 10);  // shrinking the range clamps the value
    EXPECT_FLOAT_EQ(s.value(), 10);
}

TEST_F(Widgets, SliderFromATemplateStartsAtItsValue) {
    // The template names its components by type, so they must be registered before it is
    // instantiated.
    register_ui_components(world.registry());
    const char* kTemplate = R"({"name": "Bar", "components": [
        {"type": "RectTransform", "size_delta": [400, 40]},
        {"type": "Slider", "fill_rect": "./Fill", "value": 0.75}],
      "children": [{"name": "Fill",
                     "components": [{"type": "RectTransform", "size_delta": [0, 0]}]}]})";
    std::string error;
    Node* bar = instantiate_template(world, kTemplate, "bar.json", root, &error);
    ASSERT_NE(bar, nullptr) << error;
    ui->layout();
    EXPECT_FLOAT_EQ(bar->get_component<Slider>()->value(), 0.75f);
    EXPECT_NEAR(rect_of(*bar)->size().x, 400, 1e-3);
    // Nobody calls set_value here, so the fill has to be placed from the loaded value: 0.75 of 400
    // is 300.
    EXPECT_NEAR(rect_of(*bar->find("Fill"))->size().x, 300, 1e-3);
}

TEST_F(Widgets, SliderFollowsADrag) {
    Image& bg = image_node(*root, "Bar", {400, 40});
    Slider& s = bg.node().add_component<Slider>();
    // The bar runs from -200 to 200, so a release at 100 is 300 of 400 units along, or 0.75.
    drag({-150, 0}, {100, 0});
    EXPECT_NEAR(s.value(), 0.75f, 1e-3);
}

TEST_F(Widgets, ScrollViewDragsItsContentWithinTheViewport) {
    Node& view = rect_node(*root, "View", {400, 400});
    view.add_component<RectMask>();
    image_node(view, "Hit", {400, 400});  // catches the pointer
    Node& content = rect_node(view, "Content", {400, 1000});
    RectTransform& crt = *rect_of(content);
    // Anchors and pivot at the top centre make an anchored y of 0 mean that the content's top
    // meets the top of the view. With 1000 units of content in a view of 400, the range is 0 to
    // 600, and the normalized position falls from 1 to 0 along it.
    crt.set_anchors({0.5f, 1}, {0.5f, 1});
    crt.set_pivot({0.5f, 1});
    ScrollRect& sr = view.add_component<ScrollRect>();
    sr.content_path = "./Content";
    sr.horizontal = false;
    // Without inertia the content stops where the drag ends, so its position can be compared
    // exactly.
    sr.inertia = false;
    Button& item = rect_node(content, "Item", {400, 100}, {0, -50}).add_component<Button>();
    item.node().add_component<Image>();
    int clicks = 0;
    item.add_listener([&] { ++clicks; });
    ui->layout();
    EXPECT_NEAR(sr.normalized_position().y, 1, 1e-4);
    drag({0, 150}, {0, 350});  // 200 units up, starting on the item
    EXPECT_NEAR(crt.anchored_position().y, 200, 1e-3);
    EXPECT_EQ(clicks, 0);          // the drag was the scroll view's, not a click
    // The pointer travels 600 units from an offset of 200, which would give 800 and is clamped to
    // 600. The last drag asks for 600 - 900 = -300 and is clamped to 0.
    drag({0, -150}, {0, 450}, 6);  // far beyond the end: held at the bottom
    EXPECT_NEAR(crt.anchored_position().y, 600, 1e-3);
    EXPECT_NEAR(sr.normalized_position().y, 0, 1e-4);
    drag({0, 0}, {0, -900});
    EXPECT_NEAR(crt.anchored_position().y, 0, 1e-3);
}

}  // namespace
}  // namespace ui_test
