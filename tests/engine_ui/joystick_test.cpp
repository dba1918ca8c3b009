// The on-screen joystick: axes from a drag, keys and a gamepad; 0 as soon as disabled.
#include <gtest/gtest.h>

#include "engine/ui/joystick.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

class JoystickTest : public UiFixture {
protected:
    JoystickTest() {
        world.input().add_source(&script);
        Node& zone = rect_node(*root, "Joystick", {720, 600}, {0, -340});
        Image& hit = zone.add_component<Image>();
        hit.color = Color::clear();  // invisible, but catches the finger
        Node& base = rect_node(zone, "Base", {240, 240}, {0, 0});
        base.add_component<Image>();
        rect_node(base, "Handle", {100, 100}).add_component<Image>();
        rect_node(base, "Right", {40, 40}, {100, 0}).add_component<Image>();
        rect_node(base, "Left", {40, 40}, {-100, 0}).add_component<Image>();
        stick = &zone.add_component<Joystick>();
        stick->name = "Steer";
        stick->base_path = "./Base";
        stick->handle_path = "./Base/Handle";
        stick->highlight_paths = {"./Base/Right", "./Base/Left"};
        stick->radius = 100;
        stick->dead_zone = 0.1f;
        stick->floating = false;
        frames(1);
    }
    ~JoystickTest() override { world.input().remove_source(&script); }

    float h() { return world.input().axis("Steer.Horizontal"); }
    float v() { return world.input().axis("Steer.Vertical"); }
    Vec2 centre() const { return {0, -340}; }
    void hold_at(Vec2 offset) {
        const uint64_t f = world.time().frame_count;
        script.at(f, InputEvent::pointer_down(screen_of(centre())));
        script.at(f + 1, InputEvent::pointer_move(screen_of(centre() + offset * 0.5f)));
        script.at(f + 2, InputEvent::pointer_move(screen_of(centre() + offset)));
        frames(3);
    }

    ScriptedInput script;
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, DragGivesAxesWithDeadZoneAndClamp) {
    struct Case {
        Vec2 offset;
        float want_h, want_v;
    };
    const Case cases[] = {
        {{100, 0}, 1, 0},
        {{-55, 0}, -0.5f, 0},   // (0.55 - 0.1) / 0.9
        {{0, 300}, 0, 1},       // beyond the radius: held at 1
        {{5, 5}, 0, 0},         // inside the dead zone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        hold_at(c.offset);
        EXPECT_NEAR(h(), c.want_h, 1e-3);
        EXPECT_NEAR(v(), c.want_v, 1e-3);
        script.at(world.time().frame_count, InputEvent::pointer_up(screen_of(centre())));
        frames(1);
        EXPECT_EQ(h(), 0);  // released: back to the centre
    }
}

TEST_F(JoystickTest, HighlightsLightTowardsTheHandle) {
    hold_at({100, 0});
    const auto lights = stick->highlights();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_FLOAT_EQ(lights[0]->alpha_multiplier(), 1);
    EXPECT_FLOAT_EQ(lights[1]->alpha_multiplier(), stick->highlight_min_alpha);
}

TEST_F(JoystickTest, DisablingReadsZeroAtOnceEvenWithTheFingerDown) {
    hold_at({100, 0});
    ASSERT_NEAR(h(), 1, 1e-3);
    stick->disable_joystick();
    EXPECT_EQ(h(), 0);  // before any further frame
    EXPECT_EQ(stick->horizontal(), 0);
    script.at(world.time().frame_count, InputEvent::pointer_move(screen_of(centre() + Vec2{-80, 0})));
    frames(2);
    EXPECT_EQ(h(), 0);
    EXPECT_FALSE(stick->base()->node().active_self());
    EXPECT_FALSE(ui->is_pointer_over_ui(screen_of(centre())));  // taps go through it now
    stick->enable_joystick();
    EXPECT_TRUE(stick->base()->node().active_self());
    hold_at({-100, 0});
    EXPECT_NEAR(h(), -1, 1e-3);
    // Switching the node off is a disable too.
    stick->node().set_active(false);
    EXPECT_EQ(h(), 0);
}

TEST_F(JoystickTest, KeysAndGamepadFeedTheSameAxes) {
    script.at(world.time().frame_count, InputEvent::key_down(Key::D));
    script.at(world.time().frame_count, InputEvent::key_down(Key::Up));
    frames(1);
    EXPECT_EQ(h(), 1);
    EXPECT_EQ(v(), 1);
    script.at(world.time().frame_count, InputEvent::key_up(Key::D));
    script.at(world.time().frame_count, InputEvent::key_up(Key::Up));
    script.at(world.time().frame_count, InputEvent::set_axis("Horizontal", -0.6f));
    frames(1);
    EXPECT_NEAR(h(), -0.6f, 1e-5);
    stick->disable_joystick();
    frames(1);
    EXPECT_EQ(h(), 0);
}

TEST_F(JoystickTest, FloatingBaseJumpsToTheFingerAndReturnsHome) {
    stick->floating = true;
    const Vec3 home = stick->base_world_position();
    hold_at({150, 0});  // press 0 from the centre... then offset relative to the new base
    EXPECT_NEAR(h(), 1, 1e-3);
    const Vec3 press = stick->base_world_position();
    EXPECT_NEAR(press.x, home.x, 1e-4);  // pressed at the home centre
    script.at(world.time().frame_count, InputEvent::pointer_down(screen_of(centre() + Vec2{200, 100})));
    frames(1);
    EXPECT_NEAR(stick->base_world_position().x, home.x + 2, 1e-3);  // 200 canvas units
    script.at(world.time().frame_count, InputEvent::pointer_up(screen_of(centre())));
    frames(1);
    EXPECT_NEAR(stick->base_world_position().x, home.x, 1e-4);
}

TEST_F(JoystickTest, ARestingJoystickLeavesTheAxesToOtherFeeders) {
    // An autopilot writes the named axes itself; the idle joystick must not zero them.
    script.at(world.time().frame_count, InputEvent::set_axis("Steer.Horizontal", 0.4f));
    frames(3);
    EXPECT_NEAR(h(), 0.4f, 1e-6);
    // A finger takes over, and on release the joystick writes its 0 once.
    hold_at({-100, 0});
    EXPECT_NEAR(h(), -1, 1e-3);
    script.at(world.time().frame_count, InputEvent::pointer_up(screen_of(centre())));
    frames(1);
    EXPECT_EQ(h(), 0);
    // Disabling writes 0 even over another feeder's value.
    script.at(world.time().frame_count, InputEvent::set_axis("Steer.Vertical", 0.7f));
    frames(1);
    EXPECT_NEAR(v(), 0.7f, 1e-6);
    stick->disable_joystick();
    EXPECT_EQ(v(), 0);
}

}  // namespace
}  // namespace ui_test
