// Rect resolution, canvas fitting and scaling, and the layout helpers.
#include <gtest/gtest.h>

#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effect.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

struct RectCase {
    const char* what;
    Vec2 anchor_min, anchor_max, pivot, size_delta, anchored;
    Vec2 want_size;
    Vec2 want_local;  // the node's local x, y in the parent (parent pivot at its centre)
};

// Parent: 400 x 200 with its pivot in the middle, so its rect runs -200..200, -100..100.
TEST(RectTransformResolve, AnchorsAndPivotsPlaceTheRect) {
    const RectCase cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {50, 20}, {0, 0}, {50, 20}, {0, 0}},
        {"offset from centre",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {50, 20},
         {10, -5},
         {50, 20},
         {10, -5}},
        {"bottom-left anchor, pivot at its corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {50, 20},
         {5, 5},
         {50, 20},
         {-195, -95}},
        {"top-right anchor, pivot at its corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {50, 20},
         {0, 0},
         {50, 20},
         {200, 100}},
        {"stretched fills the parent",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {400, 200},
         {0, 0}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {-40, -20},
         {0, 0},
         {360, 180},
         {0, 0}},
        {"top strip", {0, 1}, {1, 1}, {.5f, 1}, {0, 60}, {0, 0}, {400, 60}, {0, 100}},
        {"left half, pivot left",
         {0, 0},
         {.5f, 1},
         {0, .5f},
         {0, 0},
         {0, 0},
         {200, 200},
         {-200, 0}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Node& parent = world.create_node("P");
        RectTransform& prt = parent.add_component<RectTransform>();
        prt.set_size_delta({400, 200});
        Node& child = world.create_node("C", &parent);
        RectTransform& rt = child.add_component<RectTransform>();
        rt.set_anchor_min(c.anchor_min);
        rt.set_anchor_max(c.anchor_max);
        rt.set_pivot(c.pivot);
        rt.set_size_delta(c.size_delta);
        rt.set_anchored_position(c.anchored);
        rt.apply_chain();
        EXPECT_FLOAT_EQ(rt.size().x, c.want_size.x);
        EXPECT_FLOAT_EQ(rt.size().y, c.want_size.y);
        EXPECT_FLOAT_EQ(child.local_position().x, c.want_local.x);
        EXPECT_FLOAT_EQ(child.local_position().y, c.want_local.y);
        // The corners follow from the pivot: bottom-left = position - pivot * size.
        const auto corners = rt.world_corners();
        EXPECT_NEAR(corners[0].x, c.want_local.x - c.pivot.x * c.want_size.x, 1e-4);
        EXPECT_NEAR(corners[2].y, c.want_local.y + (1 - c.pivot.y) * c.want_size.y, 1e-4);
    }
}

TEST(RectTransformResolve, DirectMovesOfTheNodeAreKeptByTheLayout) {
    World world;
    Node& parent = world.create_node("P");
    parent.add_component<RectTransform>().set_size_delta({400, 200});
    Node& child = world.create_node("C", &parent);
    RectTransform& rt = child.add_component<RectTransform>();
    rt.set_anchors({0, 0}, {0, 0});
    rt.apply();
    ASSERT_FLOAT_EQ(child.local_position().x, -200);
    // A tween moves the node 30 units right; the next layout keeps that move.
    child.set_local_position({-170, -100, 0});
    rt.apply();
    EXPECT_FLOAT_EQ(child.local_position().x, -170);
    EXPECT_FLOAT_EQ(rt.anchored_position().x, 30);
    // A parent resize moves it with its anchor and keeps the offset.
    rect_of(parent)->set_size_delta({600, 200});
    rt.apply();
    EXPECT_FLOAT_EQ(child.local_position().x, -270);
}

struct ScalerCase {
    float w, h, match, want;
};

TEST(CanvasScalerFactor, MatchesWidthHeightOrABlend) {
    const ScalerCase cases[] = {
        {720, 1280, 0, 1},
        {1080, 1920, 0, 1.5f},
        {1080, 1920, 1, 1.5f},
        {1125, 2436, 0, 1.5625f},  // tall phone fits its width
        {1125, 2436, 1, 1.903125f},
        {1536, 2048, 1, 1.6f},            // tablet fits its height
        {1440, 1280, 0.5f, 1.41421356f},  // 2x wider, same height: geometric middle
    };
    for (const ScalerCase& c : cases) {
        CanvasScaler s;
        s.match_width_or_height = c.match;
        EXPECT_NEAR(s.scale_factor_for(c.w, c.h), c.want, 1e-4)
            << c.w << "x" << c.h << " match " << c.match;
    }
}

class CanvasFit : public UiFixture {};

TEST_F(CanvasFit, RootCanvasCoversTheCameraAtHundredUnitsPerWorldUnit) {
    struct Case {
        int w, h;
        float match, ortho;
        Vec2 want_canvas;
    };
    const Case cases[] = {
        {720, 1280, 0, 6.4f, {720, 1280}},
        {1080, 1920, 0, 6.4f, {720, 1280}},
        {900, 1950, 0, 7.8f, {720, 1560}},   // 9:19.5 phone matched on width
        {1536, 2048, 1, 6.4f, {960, 1280}},  // 3:4 tablet matched on height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        world.screen().resize(c.w, c.h);
        camera->orthographic_size = c.ortho;
        scaler->match_width_or_height = c.match;
        ui->layout();
        const Vec2 size = rect_of(*root)->size();
        EXPECT_NEAR(size.x, c.want_canvas.x, 0.01);
        EXPECT_NEAR(size.y, c.want_canvas.y, 0.01);
        EXPECT_NEAR(root->lossy_scale().y, 0.01f, 1e-5);  // 100 canvas units per world unit
        EXPECT_NEAR(root->position().z, 10, 1e-5);
        // The canvas's top-right corner is the view's top-right corner.
        const Vec3 tr = camera->world_to_viewport_point(rect_of(*root)->world_corners()[2]);
        EXPECT_NEAR(tr.x, 1, 1e-4);
        EXPECT_NEAR(tr.y, 1, 1e-4);
    }
}

TEST_F(CanvasFit, NestedCanvasesInheritOrOverrideTheSortingOrder) {
    canvas->sorting_order = 5;
    Node& a = rect_node(*root, "A", {10, 10});
    Canvas& inherit = a.add_component<Canvas>();
    inherit.sorting_order = 99;  // ignored without override
    Node& b = rect_node(a, "B", {10, 10});
    Canvas& own = b.add_component<Canvas>();
    own.override_sorting = true;
    own.sorting_order = 300;
    EXPECT_EQ(inherit.effective_sorting_order(), 5);
    EXPECT_EQ(own.effective_sorting_order(), 300);
    EXPECT_EQ(own.render_camera(), camera);  // a nested canvas uses its root's camera
}

class Layouts : public UiFixture {};

TEST_F(Layouts, VerticalGroupStacksChildrenFromTheTop) {
    Node& box = rect_node(*root, "Box", {200, 400});
    VerticalLayoutGroup& g = box.add_component<VerticalLayoutGroup>();
    g.padding = {10, 10, 20, 0};
    g.spacing = 5;
    Node& a = rect_node(box, "A", {100, 50});
    Node& b = rect_node(box, "B", {80, 30});
    ui->layout();
    // Top of the box is y = 200 in its space; A's top sits 20 below, B 5 below A.
    const auto ca = rect_of(a)->world_corners(), cb = rect_of(b)->world_corners();
    const Vec2 a_top = rect_of(box)->world_to_local(ca[1]);
    const Vec2 b_top = rect_of(box)->world_to_local(cb[1]);
    EXPECT_NEAR(a_top.y, 180, 1e-3);
    EXPECT_NEAR(b_top.y, 180 - 50 - 5, 1e-3);
    EXPECT_NEAR(a_top.x, -90, 1e-3);  // left padding
    EXPECT_NEAR(g.content_size().y, 20 + 50 + 5 + 30, 1e-3);
}

TEST_F(Layouts, GridFillsRowByRow) {
    Node& box = rect_node(*root, "Grid", {500, 500});
    GridLayoutGroup& g = box.add_component<GridLayoutGroup>();
    g.cell_size = {100, 100};
    g.cell_spacing = {10, 10};
    g.columns = 3;
    for (int i = 0; i < 5; ++i) rect_node(box, "Item", {1, 1});
    ui->layout();
    EXPECT_EQ(g.content_size(), Vec2(320, 210));
    const Vec2 fourth = rect_of(box)->world_to_local(rect_of(*box.child(3))->world_corners()[1]);
    EXPECT_NEAR(fourth.x, -250, 1e-3);       // first column
    EXPECT_NEAR(fourth.y, 250 - 110, 1e-3);  // second row
}

TEST_F(Layouts, FitterTakesTheLabelWidthUpToItsLayoutElement) {
    Node& n = rect_node(*root, "Label", {10, 10});
    Text& t = n.add_component<Text>();
    t.text = "A fairly long toast message that keeps going on";
    t.font_size = 30;
    ContentSizeFitter& f = n.add_component<ContentSizeFitter>();
    f.horizontal_fit = f.vertical_fit = FitMode::PreferredSize;
    ui->layout();
    const float natural = rect_of(n)->size().x;
    EXPECT_GT(natural, 500);
    const float one_line = rect_of(n)->size().y;
    LayoutElement& e = n.add_component<LayoutElement>();
    e.preferred_width = 500;
    ui->layout();
    EXPECT_FLOAT_EQ(rect_of(n)->size().x, 500);
    EXPECT_GT(rect_of(n)->size().y, one_line * 1.5f);  // wrapped onto a second line
    e.set_enabled(false);
    ui->layout();
    EXPECT_FLOAT_EQ(rect_of(n)->size().x, natural);
}

TEST_F(Layouts, SafeAreaKeepsTheRectBelowANotch) {
    world.screen().safe_area = {0, 0, 720, 1180};  // 100 px notch at the top
    Node& n = rect_node(*root, "Safe", {0, 0});
    n.add_component<SafeArea>();
    ui->layout();
    const auto c = rect_of(n)->world_corners();
    EXPECT_NEAR(camera->world_to_screen_point(c[1]).y, 1180, 0.01);
    EXPECT_NEAR(camera->world_to_screen_point(c[0]).y, 0, 0.01);
}

// The layout pass lays out only what changed: it counts the rects it lays out.
class ChangedLayouts : public UiFixture {
  protected:
    // Root canvas > Panel > Row (a horizontal group) > Cell A, Cell B > Deep (in A).
    ChangedLayouts() {
        panel = &rect_node(*root, "Panel", {600, 400});
        row = &rect_node(*panel, "Row", {400, 100});
        group = &row->add_component<HorizontalLayoutGroup>();
        group->control_child_size = true;
        a = &rect_node(*row, "A", {100, 100});
        label = &a->add_component<Text>();
        label->set_text("ab");
        b = &rect_node(*row, "B", {50, 100});
        deep = &rect_node(*a, "Deep", {10, 10});
        RectTransform& d = *rect_of(*deep);
        d.set_anchors({1, 1}, {1, 1});  // the top-right corner of A
        ui->layout();
    }
    // Rects laid out by one more pass.
    uint64_t pass() {
        const uint64_t before = ui->rects_laid_out();
        ui->layout();
        return ui->rects_laid_out() - before;
    }
    // Where a node's pivot is, in the panel's space.
    Vec2 in_panel(Node& n) { return rect_of(*panel)->world_to_local(n.position()); }

    Node *panel = nullptr, *row = nullptr, *a = nullptr, *b = nullptr, *deep = nullptr;
    HorizontalLayoutGroup* group = nullptr;
    Text* label = nullptr;
};

TEST_F(ChangedLayouts, AnUnchangedTreeIsNotWalked) {
    EXPECT_EQ(pass(), 0u);
    frames(3);  // nor by the frames' own passes
    EXPECT_EQ(pass(), 0u);
    // Writing the values a rect already has is no change either.
    rect_of(*panel)->set_size_delta({600, 400});
    rect_of(*deep)->set_anchored_position({0, 0});
    EXPECT_EQ(pass(), 0u);
}

TEST_F(ChangedLayouts, AChangeLaysOutItsSubtreeOnly) {
    // A's size moves Deep, at A's corner, three levels below the canvas.
    const Vec2 before = in_panel(*deep);
    rect_of(*panel)->set_size_delta({800, 400});
    EXPECT_EQ(pass(), 5u);                           // Panel, Row, A, Deep, B: not the canvas
    EXPECT_NEAR(in_panel(*deep).x, before.x, 1e-3);  // Row stays centred in the panel
    rect_of(*deep)->set_anchored_position({-5, -5});
    EXPECT_EQ(pass(), 1u);
    EXPECT_NEAR(in_panel(*deep).x, before.x - 5, 1e-3);
    EXPECT_NEAR(in_panel(*deep).y, before.y - 5, 1e-3);
}

TEST_F(ChangedLayouts, ALabelsNewTextReplacesItsGroupsChildren) {
    const float b_before = in_panel(*b).x;
    label->set_text("a much longer text than before");
    EXPECT_GE(pass(), 4u);  // the row, which sizes its children by their texts, and below
    EXPECT_GT(in_panel(*b).x, b_before + 100);  // B moved right of the wider A
    LayoutElement& e = b->add_component<LayoutElement>();
    ui->layout();
    e.set_preferred_width(200);
    EXPECT_GE(pass(), 4u);
    EXPECT_NEAR(rect_of(*b)->size().x, 200, 1e-3);
}

TEST_F(ChangedLayouts, NewNodesAndANewScreenLayOutEverything) {
    Node& c = rect_node(*row, "C", {30, 100});
    EXPECT_GE(pass(), 7u);
    EXPECT_GT(in_panel(c).x, in_panel(*b).x);  // placed by the group after B
    world.screen().resize(1440, 2560);
    EXPECT_GE(pass(), 7u);
    EXPECT_EQ(pass(), 0u);
}

TEST_F(ChangedLayouts, ASwitchedOffSubtreeIsLaidOutWhenSwitchedOn) {
    a->set_active(false);
    ui->layout();
    rect_of(*deep)->set_anchored_position({-7, 0});
    EXPECT_EQ(pass(), 0u);  // nothing of it is shown
    const Vec2 corner = in_panel(*deep);
    a->set_active(true);
    ui->layout();
    EXPECT_NEAR(in_panel(*deep).x, corner.x - 7, 1e-3);
}

// A tween moves the node itself: the move shows in the anchored position without a layout,
// and setting the anchored position replaces it.
TEST_F(ChangedLayouts, MovesOfTheNodeShowInTheAnchoredPositionAndASetReplacesThem) {
    RectTransform& d = *rect_of(*deep);
    const Vec3 at = deep->local_position();
    deep->set_local_position(at + Vec3{20, 0, 0});
    EXPECT_EQ(pass(), 0u);
    EXPECT_NEAR(d.anchored_position().x, 20, 1e-4);
    EXPECT_NEAR(deep->local_position().x, at.x + 20, 1e-4);
    d.set_anchored_position({0, 0});
    ui->layout();
    EXPECT_NEAR(deep->local_position().x, at.x, 1e-4);
    EXPECT_NEAR(d.anchored_position().x, 0, 1e-4);
}

}  // namespace
}  // namespace ui_test
