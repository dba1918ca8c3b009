// Image geometry: radial fill, sliced borders, native size; draw items.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/ui_effect.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

float mesh_area(const UiMesh& m) {
    float area = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec2 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   c = m.vertices[m.indices[i + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

class ImageGeometry : public UiFixture {};

TEST_F(ImageGeometry, RadialFillCoversItsShareClockwiseFromTheTop) {
    Image& img = image_node(*root, "Ring", {200, 200});
    img.type = ImageType::Filled;
    ui->layout();
    // On a square, multiples of 1/8 are exact triangle shares of the area.
    for (float amount : {0.0f, 0.125f, 0.25f, 0.5f, 0.625f, 0.75f, 1.0f, 1.5f}) {
        SCOPED_TRACE(amount);
        img.fill_amount = amount;
        UiMesh mesh;
        img.populate(mesh);
        EXPECT_NEAR(mesh_area(mesh), 40000 * std::clamp(amount, 0.0f, 1.0f), 1);
    }
    // A quarter clockwise from the top is the top-right quadrant only.
    img.fill_amount = 0.25f;
    UiMesh mesh;
    img.populate(mesh);
    for (const UiMeshVertex& v : mesh.vertices) {
        EXPECT_GE(v.position.x, -1e-3);
        EXPECT_GE(v.position.y, -1e-3);
    }
    img.fill_clockwise = false;
    mesh.clear();
    img.populate(mesh);
    for (const UiMeshVertex& v : mesh.vertices) EXPECT_LE(v.position.x, 1e-3);
    // Every triangle winds the same way as a quad, so culling cannot drop part of the ring.
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec2 a = mesh.vertices[mesh.indices[i]].position,
                   b = mesh.vertices[mesh.indices[i + 1]].position,
                   c = mesh.vertices[mesh.indices[i + 2]].position;
        EXPECT_LE((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 1e-3);
    }
}

TEST_F(ImageGeometry, RadialFillOnAWideRectSweepsThroughTheCorners) {
    Image& img = image_node(*root, "Bar", {400, 100});
    img.type = ImageType::Filled;
    img.fill_amount = 0.5f;
    ui->layout();
    UiMesh mesh;
    img.populate(mesh);
    EXPECT_NEAR(mesh_area(mesh), 20000, 1);  // half by symmetry
}

TEST_F(ImageGeometry, SlicedKeepsBordersAndNativeSizeTakesThePixels) {
    auto tex = std::make_shared<Texture>(40, 20);
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = tex;
    Image& img = image_node(*root, "Panel", {300, 100});
    img.sprite = sprite;
    img.border = {8, 4, 8, 4};
    img.type = ImageType::Sliced;
    ui->layout();
    UiMesh mesh;
    img.populate(mesh);
    EXPECT_EQ(mesh.vertices.size(), 9u * 4);
    EXPECT_NEAR(mesh_area(mesh), 300 * 100, 0.1);
    // The left column of quads is exactly the border wide.
    float min_right = 1e9f;
    for (const UiMeshVertex& v : mesh.vertices)
        if (v.position.x > -150 + 1e-3f) min_right = std::min(min_right, v.position.x);
    EXPECT_NEAR(min_right, -150 + 8, 1e-3);
    img.set_native_size();
    EXPECT_EQ(rect_of(img.node())->size(), Vec2(40, 20));
}

TEST_F(ImageGeometry, DrawItemsCarrySortingGreyAlphaAndWorldPositions) {
    Image& img = image_node(*root, "Star", {100, 100}, {100, 0});
    img.color = {1, 0.5f, 0, 1};
    img.node().add_component<UIEffect>().effect_factor = 1;
    CanvasGroup& g = root->add_component<CanvasGroup>();
    g.alpha = 0.5f;
    canvas->sorting_order = 7;
    UiDrawQueue& q = *world.service<UiDrawQueue>();
    q.items.clear();
    ui->layout();
    ui->build_draw_items(q);
    ASSERT_EQ(q.items.size(), 1u);
    const UiDrawItem& item = q.items[0];
    EXPECT_EQ(item.camera, camera);
    EXPECT_EQ(item.sorting_order, 7);
    EXPECT_FLOAT_EQ(item.grey, 1);
    EXPECT_FLOAT_EQ(item.vertices[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(item.vertices[0].color.g, 0.5f);
    // 100 canvas units right of the centre is 1 world unit, on the canvas plane.
    EXPECT_NEAR(item.vertices[0].position.x, 0.5f, 1e-4);
    EXPECT_NEAR(item.vertices[0].position.z, 10, 1e-4);
    // A fully transparent group draws nothing.
    g.alpha = 0;
    q.items.clear();
    ui->build_draw_items(q);
    EXPECT_TRUE(q.items.empty());
}

TEST_F(ImageGeometry, TheFrameFillsTheQueueInTheRenderPhase) {
    image_node(*root, "A", {10, 10});
    image_node(*root, "B", {10, 10}).node().add_component<Shadow>();
    frames(1);
    // Nobody drew and cleared it here, so the frame's items remain: A, B's shadow, B.
    EXPECT_EQ(world.service<UiDrawQueue>()->items.size(), 3u);
    // Only the last frame's: without a renderer taking them they must not pile up.
    frames(3);
    EXPECT_EQ(world.service<UiDrawQueue>()->items.size(), 3u);
}

// Canvases are found once and kept until the tree changes: one made later, or moved out
// from under another canvas, is laid out and drawn from its next frame on.
TEST_F(ImageGeometry, ACanvasAddedOrMovedLaterIsLaidOutAndDrawn) {
    frames(1);
    Node& late = world.create_node("LateCanvas");
    make_canvas(late, 5);
    image_node(late, "Badge", {10, 10}, {100, 0});
    frames(1);
    UiDrawQueue& q = *world.service<UiDrawQueue>();
    ASSERT_EQ(q.items.size(), 1u);
    EXPECT_EQ(q.items[0].sorting_order, 5);
    EXPECT_NEAR(q.items[0].vertices[0].position.x, 0.95f, 1e-4) << "laid out on its canvas";

    Node& nested = world.create_node("Nested", root);
    make_canvas(nested, 9);
    image_node(nested, "Inner", {10, 10});
    frames(1);
    ASSERT_EQ(q.items.size(), 2u);
    EXPECT_EQ(q.items[0].sorting_order, 0) << "a nested canvas keeps its root's order";
    nested.set_parent(nullptr);
    frames(1);
    ASSERT_EQ(q.items.size(), 2u);
    int nine = 0;
    for (const UiDrawItem& item : q.items) nine += item.sorting_order == 9;
    EXPECT_EQ(nine, 1) << "a root canvas of its own now";
}

}  // namespace
}  // namespace ui_test
