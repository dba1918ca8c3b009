// The graphic raycaster across canvases, canvas groups and masks.
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ui_test {
namespace {

class Raycast : public UiFixture {
  protected:
    // A full-screen overlay canvas at `order` with one image in the middle.
    Image& overlay(const std::string& name, int order) {
        Node& n = rect_node(*root, name, {0, 0});
        rect_of(n)->stretch();
        Canvas& c = n.add_component<Canvas>();
        c.override_sorting = true;
        c.sorting_order = order;
        return image_node(n, name + "Image", {300, 300});
    }
    Graphic* top_at(Vec2 canvas_point) {
        const auto hits = ui->raycast_all(screen_of(canvas_point));
        return hits.empty() ? nullptr : hits.front().graphic;
    }
};

TEST_F(Raycast, TheHighestSortingOrderWinsWhateverTheTreeOrder) {
    Image& high = overlay("High", 200);
    Image& low = overlay("Low", 100);  // later in the tree, lower order
    ui->layout();
    EXPECT_EQ(top_at({0, 0}), &high);
    const auto hits = ui->raycast_all(screen_of({0, 0}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].graphic, &low);
    EXPECT_EQ(top_at({200, 0}), nullptr);  // outside both images
}

TEST_F(Raycast, WithinACanvasTheLaterDrawnGraphicIsOnTop) {
    Image& back = image_node(*root, "Back", {300, 300});
    Image& front = image_node(*root, "Front", {100, 100}, {50, 0});
    ui->layout();
    EXPECT_EQ(top_at({60, 0}), &front);
    EXPECT_EQ(top_at({-100, 0}), &back);
}

TEST_F(Raycast, SkipsWhatCannotBeHit) {
    Image& under = overlay("Under", 100);
    Image& over = overlay("Over", 200);
    ui->layout();
    ASSERT_EQ(top_at({0, 0}), &over);

    struct Case {
        const char* what;
        std::function<void()> make, undo;
    };
    CanvasGroup& group = over.node().parent()->add_component<CanvasGroup>();
    const Case cases[] = {
        {"group not blocking", [&] { group.blocks_raycasts = false; },
         [&] { group.blocks_raycasts = true; }},
        {"raycast target off", [&] { over.raycast_target = false; },
         [&] { over.raycast_target = true; }},
        {"inactive node", [&] { over.node().set_active(false); },
         [&] { over.node().set_active(true); }},
        {"graphic disabled", [&] { over.set_enabled(false); }, [&] { over.set_enabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ui->layout();
        EXPECT_EQ(top_at({0, 0}), &under);
        c.undo();
        ui->layout();
        EXPECT_EQ(top_at({0, 0}), &over);
    }
    // A transparent group still blocks: alpha is only a look.
    group.alpha = 0;
    EXPECT_EQ(top_at({0, 0}), &over);
}

// Root canvases of one sorting order rank by their place in the tree, whenever they were
// made; one on a switched-off node, or destroyed, is not hit.
TEST_F(Raycast, RootCanvasesOfOneOrderRankByTheirPlaceInTheTree) {
    auto root_overlay = [&](const std::string& name) -> Image& {
        Node& n = world.create_node(name);
        make_canvas(n, 7);
        n.add_component<GraphicRaycaster>();
        return image_node(n, name + "Image", {300, 300});
    };
    Image& first = root_overlay("First");
    Image& second = root_overlay("Second");
    Node& first_root = *first.node().parent();
    Node& second_root = *second.node().parent();
    frames(1);
    EXPECT_EQ(top_at({0, 0}), &second);  // later in the tree: drawn over the first
    second_root.set_sibling_index(0);    // now before every other root
    frames(1);
    EXPECT_EQ(top_at({0, 0}), &first);
    first_root.set_active(false);
    EXPECT_EQ(top_at({0, 0}), &second);
    first_root.set_active(true);
    second_root.destroy();
    EXPECT_EQ(top_at({0, 0}), &first);
}

TEST_F(Raycast, ACanvasWithoutRaycasterIsNotHit) {
    Node& other = world.create_node("WorldCanvas");
    make_canvas(other, 500);
    rect_of(other)->set_size_delta({720, 1280});
    image_node(other, "Img", {300, 300});
    Image& ours = image_node(*root, "Ours", {300, 300});
    ui->layout();
    EXPECT_EQ(top_at({0, 0}), &ours);
}

TEST_F(Raycast, MaskClipsHitsOutsideTheViewport) {
    Node& view = rect_node(*root, "Viewport", {200, 200});
    view.add_component<RectMask>();
    Image& big = image_node(view, "Content", {600, 600});
    ui->layout();
    EXPECT_EQ(top_at({50, 50}), &big);
    EXPECT_EQ(top_at({250, 0}), nullptr);  // the image reaches there, the mask does not
    EXPECT_TRUE(ui->is_pointer_over_ui(screen_of({0, 0})));
}

}  // namespace
}  // namespace ui_test
