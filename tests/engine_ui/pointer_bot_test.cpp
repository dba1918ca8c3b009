// The pointer bot: the screen rectangle of a UI node through its canvas and camera, and
// taps that go through the same raycasts as a finger (a cover takes them).
#include "engine/ui/pointer_bot.h"

#include <gtest/gtest.h>

#include "engine/ui/selectable.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

class PointerBotTest : public UiFixture {
  protected:
    Button& button(const std::string& name, Vec2 size, Vec2 pos) {
        Image& img = image_node(*root, name, size, pos);
        return img.node().add_component<Button>();
    }
    PointerBot bot{world};
};

TEST_F(PointerBotTest, FindsTheButtonsRectangleOnScreenAndTapsItsCentre) {
    Button& play = button("Play", {200, 80}, {100, -300});
    ui->layout();
    const std::optional<PixelRect> r = PointerBot::screen_rect(play.node());
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->x, 360 + 100 - 100, 0.5f);
    EXPECT_NEAR(r->y, 640 - 300 - 40, 0.5f);
    EXPECT_NEAR(r->width, 200, 0.5f);
    EXPECT_NEAR(r->height, 80, 0.5f);
    EXPECT_TRUE(PointerBot::reachable(*ui, play.node()));

    int clicks = 0;
    play.add_listener([&] { ++clicks; });
    ASSERT_TRUE(bot.tap(play.node()));
    EXPECT_TRUE(bot.busy());
    frames(1);
    EXPECT_EQ(clicks, 0) << "pressed, not yet released";
    EXPECT_TRUE(play.is_pressed());
    frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(bot.busy());
    EXPECT_EQ(bot.taps_done(), 1u);

    // Two taps in a row: two presses and releases in four frames.
    bot.tap(play.node());
    bot.tap(play.node());
    frames(4);
    EXPECT_EQ(clicks, 3);

    // A key press in the queue: down in one frame, up in the next, as the SDL pump gives.
    bot.press_key(Key::Escape);
    frames(1);
    EXPECT_TRUE(world.input().back_pressed());
    frames(1);
    EXPECT_FALSE(world.input().key_held(Key::Escape));
}

TEST_F(PointerBotTest, ACoveredButtonIsNotReachedAndItsTapGoesToTheCover) {
    Button& play = button("Play", {200, 80}, {0, 0});
    int clicks = 0;
    play.add_listener([&] { ++clicks; });
    Button& cover = button("Cover", {720, 1280}, {0, 0});  // drawn later: on top
    int covered = 0;
    cover.add_listener([&] { ++covered; });
    ui->layout();
    EXPECT_FALSE(PointerBot::reachable(*ui, play.node()));
    bot.tap(play.node());
    frames(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(covered, 1);
}

TEST_F(PointerBotTest, ATallerScreenMovesTheRectangleWithTheCanvas) {
    Button& top = button("Top", {200, 80}, {0, 500});
    world.screen().resize(720, 1560);
    frames(1);
    const std::optional<PixelRect> r = PointerBot::screen_rect(top.node());
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->y + 0.5f * r->height, 780 + 500, 1.f) << "500 units above the centre";
    int clicks = 0;
    top.add_listener([&] { ++clicks; });
    bot.tap(top.node());
    frames(2);
    EXPECT_EQ(clicks, 1);

    Node& plain = world.create_node("NotUI");
    EXPECT_FALSE(PointerBot::screen_rect(plain));
    EXPECT_FALSE(bot.tap(plain));
}

}  // namespace
}  // namespace ui_test
