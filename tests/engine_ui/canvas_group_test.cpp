// Nested canvas groups: alpha multiplies, interactable and blocking switches combine, a
// group may ignore the groups above it; and what that does to taps and raycasts.
#include <gtest/gtest.h>

#include "engine/ui/selectable.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Sets up a button picture inside two nested groups and checks what the groups make of it. The
// first test changes switches on both groups and asks for the combined alpha, interactable and
// blocking values of the leaf. The second lays a canvas over a button and counts the clicks that
// get through.
class CanvasGroups : public UiFixture {
  protected:
    CanvasGroups() {
        outer_node = &rect_node(*root, "Dialog", {600, 600});
        inner_node = &rect_node(*outer_node, "Panel", {400, 400});
        leaf = &image_node(*inner_node, "Button", {200, 100});
        outer = &outer_node->add_component<CanvasGroup>();
        inner = &inner_node->add_component<CanvasGroup>();
        // Places the rects without running a frame, so that the pointer query in the first test
        // has something to hit.
        ui->layout();
    }
    Node* outer_node = nullptr;
    Node* inner_node = nullptr;
    Image* leaf = nullptr;
    CanvasGroup* outer = nullptr;
    CanvasGroup* inner = nullptr;
};

TEST_F(CanvasGroups, NestedGroupsCombineUnlessOneIgnoresItsParents) {
    struct Case {
        const char* what;
        float outer_alpha, inner_alpha;
        bool outer_interactable, outer_blocks;
        bool inner_ignores, outer_enabled;
        float want_alpha;
        bool want_interactable, want_blocks;
    };
    // Where the inner group ignores the outer one the alpha stays 0.5 instead of 0.2 * 0.5 = 0.1.
    const Case cases[] = {
        {"both open", 1, 1, true, true, false, true, 1, true, true},
        {"alphas multiply", 0.5f, 0.5f, true, true, false, true, 0.25f, true, true},
        {"outer not interactable", 1, 1, false, true, false, true, 1, false, true},
        {"outer not blocking", 1, 1, true, false, false, true, 1, true, false},
        {"inner ignores the outer", 0.2f, 0.5f, false, false, true, true, 0.5f, true, true},
        {"a disabled group counts for nothing", 0.2f, 1, false, false, false, false, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round sets the same six switches, so no case depends on the one before it.
        outer->alpha = c.outer_alpha;
        inner->alpha = c.inner_alpha;
        outer->interactable = c.outer_interactable;
        outer->blocks_raycasts = c.outer_blocks;
        inner->ignore_parent_groups = c.inner_ignores;
        outer->set_enabled(c.outer_enabled);
        const Node& n = leaf->node();
        EXPECT_FLOAT_EQ(CanvasGroup::alpha_of(n), c.want_alpha);
        EXPECT_EQ(CanvasGroup::interactable_of(n), c.want_interactable);
        EXPECT_EQ(CanvasGroup::blocks_raycasts_of(n), c.want_blocks);
        // The point {0, 0} is the common centre of the nested rects and so lies on the leaf.
        EXPECT_EQ(ui->is_pointer_over_ui(screen_of({0, 0})), c.want_blocks);
    }
}

TEST_F(CanvasGroups, ANonBlockingOverlayLetsTapsThroughToTheButtonBelow) {
    // A button on the base canvas, and a full-screen overlay canvas above it (a toast).
    Button& b = image_node(*root, "Below", {200, 100}, {0, -400}).node().add_component<Button>();
    int clicks = 0;
    b.add_listener([&] { ++clicks; });
    Node& overlay = rect_node(*root, "Toast", {0, 0});
    rect_of(overlay)->stretch();
    Canvas& c = overlay.add_component<Canvas>();
    c.override_sorting = true;
    c.sorting_order = 300;
    image_node(overlay, "Shade", {720, 1280});
    CanvasGroup& g = overlay.add_component<CanvasGroup>();

    ScriptedInput script;
    world.input().add_source(&script);
    auto tap = [&] {
        script.tap(world.time().frame_count, screen_of({0, -400}));
        // The frames run before the counter is read, so the scripted tap has been played by then.
        frames(2);
    };
    tap();
    EXPECT_EQ(clicks, 0);  // the overlay is on top and takes the tap
    g.blocks_raycasts = false;
    tap();
    EXPECT_EQ(clicks, 1);
    // script is local while the world belongs to the fixture, so it must be removed before it goes
    // out of scope.
    world.input().remove_source(&script);
}

}  // namespace
}  // namespace ui_test
