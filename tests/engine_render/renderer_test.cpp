// The renderer on the headless backend: what each camera would draw, and in what order.
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {

// Each test gets a fresh world and renderer from this fixture. The default box and camera settings
// matter: tests move nodes along z and count on an unturned camera at the origin looking toward
// +z.
struct HeadlessScene : ::testing::Test {
    World world;
    // Declared after the world because it is built from it. Members are destroyed in reverse
    // order, so the renderer goes while its world still exists; swapping the two lines would break
    // both ends.
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};

    // Returns the component rather than the node, so a test can set material, sorting order or
    // enabled state on it and still reach the node through node(). The layer goes in by name and
    // is looked up in the world's own layer table.
    MeshRenderer& add_box(const char* name, Vec3 pos, const char* layer = "Default") {
        Node& n = world.create_node(name);
        n.set_position(pos);
        n.set_layer(world.layers().index(layer));
        auto& r = n.add_component<MeshRenderer>();
        r.mesh = meshes::box({1, 1, 1}, Color());
        return r;
    }
    // The camera stays at its node's starting position and rotation unless the test moves it.
    Camera& add_camera(const char* name, LayerMask mask) {
        Camera& c = world.create_node(name).add_component<Camera>();
        c.culling_mask = mask;
        return c;
    }
    LayerMask mask(std::initializer_list<std::string_view> names) {
        return world.layers().mask(names);
    }
};

// A headless run nobody looks at switches drawing off: no frame is built, and the UI
// items queued for the frame are dropped rather than kept for a draw that never comes.
TEST_F(HeadlessScene, DrawingOffBuildsNoFrameAndDropsTheQueuedItems) {
    add_box("Car", {0, 0, 5});
    add_camera("Main", mask({"Default"}));
    UiDrawQueue queue;
    // The world is handed a plain pointer to a local. The fixture's world outlives the test body,
    // so the service is set back to null before the queue goes out of scope.
    world.set_service<UiDrawQueue>(&queue);
    world.frame(1.0 / 60);
    // Shows that a frame with this camera was built first; otherwise the empty checks below would
    // pass for a renderer that never drew at all.
    ASSERT_NE(renderer.last_frame().camera("Main"), nullptr);

    renderer.set_drawing(false);
    queue.items.push_back({});
    world.frame(1.0 / 60);
    EXPECT_TRUE(renderer.last_frame().cameras.empty());
    EXPECT_TRUE(renderer.last_frame_data().cameras.empty());
    EXPECT_TRUE(queue.items.empty());

    renderer.set_drawing(true);
    world.frame(1.0 / 60);
    // Drawing resumes with the next frame and the scene as it stood: the car needs no setting up
    // again.
    EXPECT_EQ(renderer.last_frame().camera("Main")->draw_calls, 1);
    world.set_service<UiDrawQueue>(nullptr);
}

TEST_F(HeadlessScene, CamerasDrawOnlyTheirLayersAndWhatIsInView) {
    MeshRenderer& car = add_box("Car", {0, 0, 5}, "CastShadow");
    MeshRenderer& road = add_box("Road", {0, 0, 6});
    MeshRenderer& shop = add_box("ShopCar", {0, 0, 7}, "Shop");
    add_box("Behind", {0, 0, -5});
    add_camera("Main", mask({"Default", "CastShadow"}));
    // The higher depth places Preview after Main in the frame's camera list, which the index check
    // below relies on.
    add_camera("Preview", mask({"Shop"})).depth = 1;
    world.frame(1.0 / 60);

    const FrameStats& f = renderer.last_frame();
    ASSERT_EQ(f.cameras.size(), 2u);
    EXPECT_EQ(f.cameras[0].name, "Main");  // by depth
    const CameraStats* main = f.camera("Main");
    EXPECT_TRUE(main->drew(car.node()));
    EXPECT_TRUE(main->drew(road.node()));
    EXPECT_FALSE(main->drew(shop.node()));
    EXPECT_EQ(main->draw_calls, 2);  // "Behind" is outside the view
    EXPECT_EQ(f.camera("Preview")->draw_calls, 1);

    // Inactive nodes, disabled renderers and disabled cameras draw nothing.
    road.set_enabled(false);
    // With the road's renderer disabled and the car's node inactive, Main has just "Behind" left
    // on its layers, and that is out of view. Main therefore stays listed with 0 draws, while the
    // disabled Preview drops out of the list altogether.
    car.node().set_active(false);
    world.find("Preview")->get_component<Camera>()->set_enabled(false);
    world.frame(1.0 / 60);
    EXPECT_EQ(renderer.last_frame().cameras.size(), 1u);
    EXPECT_EQ(renderer.last_frame().camera("Main")->draw_calls, 0);
}

TEST_F(HeadlessScene, OpaqueDrawsFrontToBackThenTransparentBySortingOrder) {
    MeshRenderer& far_box = add_box("Far", {0, 0, 20});
    MeshRenderer& near_box = add_box("Near", {0, 0, 3});
    MeshRenderer& glass_far = add_box("GlassFar", {0, 0, 15});
    MeshRenderer& glass_near = add_box("GlassNear", {0, 0, 4});
    MeshRenderer& label = add_box("Label", {0, 0, 25});
    for (MeshRenderer* r : {&glass_far, &glass_near, &label})
        r->set_shared_material(std::make_shared<Material>("Unlit/Transparent"));
    label.sorting_order = 10;  // drawn last although it is the farthest
    add_camera("Main", kAllLayers);
    world.frame(1.0 / 60);
    // Opaque boxes go by rising distance, 3 then 20. Blended ones must be laid over what is behind
    // them, so equal sorting orders go by falling distance, 15 then 4. By distance the label at 25
    // would lead the blended group, but its order of 10 outranks the default order of the two
    // panes.
    const std::vector<const Node*> expected = {&near_box.node(), &far_box.node(), &glass_far.node(),
                                               &glass_near.node(), &label.node()};
    EXPECT_EQ(renderer.last_frame().camera("Main")->drawn, expected);
}

TEST_F(HeadlessScene, OnlyTheCastShadowLayerCastsAndAShadowCameraFramesIt) {
    add_box("Car", {0, 0.5f, 5}, "CastShadow");
    add_box("FarCar", {200, 0.5f, 5}, "CastShadow");
    // Stays off the CastShadow layer, which is why the caster counts below come to 2 and not 3.
    add_box("Ground", {0, -0.5f, 5});
    add_camera("Main", kAllLayers);
    world.frame(1.0 / 60);
    EXPECT_FALSE(renderer.last_frame().shadows);  // no light yet

    world.create_node("Sun").add_component<Light>();
    world.frame(1.0 / 60);
    EXPECT_TRUE(renderer.last_frame().shadows);
    EXPECT_EQ(renderer.last_frame().shadow_casters, 2);  // the map fits every caster

    // A shadow camera: its view is the shadow map, and it is not drawn as a view.
    Camera& shadow = add_camera("ShadowCam", mask({"CastShadow"}));
    shadow.shadow_map = true;
    shadow.orthographic = true;
    shadow.node().set_position({0, 30, 5});
    // A pitch of 90 degrees turns the view from +z to straight down. From (0, 30, 5) the camera's
    // axis then runs through the car at x = 0, z = 5, while the far car lies 200 units to the
    // side.
    shadow.node().set_euler_angles({90, 0, 0});
    world.frame(1.0 / 60);
    EXPECT_EQ(renderer.last_frame().camera("ShadowCam"), nullptr);
    EXPECT_EQ(renderer.last_frame().shadow_casters, 1);  // the far car is outside its view
    const Mat4& vp = renderer.last_frame_data().shadow.view_projection;
    // Dividing by w gives map coordinates from -1 to 1, with 0, 0 at the centre. A point on the
    // camera's axis lands there whatever the orthographic size, so the check does not depend on
    // that default.
    Vec4 car = vp * Vec4(0, 0.5f, 5, 1);
    EXPECT_NEAR(car.x / car.w, 0, 1e-4f);  // the car is in the middle of the map
    EXPECT_NEAR(car.y / car.w, 0, 1e-4f);
}

TEST_F(HeadlessScene, UiItemsDrawAfterTheCamerasBySortingOrderAndTheQueueEmpties) {
    UiDrawQueue queue;
    world.set_service<UiDrawQueue>(&queue);
    Camera& ui = add_camera("UICamera", mask({"UI"}));
    // The tag goes into the red channel so that an item can be recognised after sorting, even when
    // two share a sorting order.
    auto item = [&](int order, float tag) {
        UiDrawItem it;
        it.camera = &ui;
        it.sorting_order = order;
        it.vertices = {{{0, 0, 0}, {0, 0}, Color(tag, 0, 0)},
                       {{1, 0, 0}, {1, 0}, Color(tag, 0, 0)},
                       {{0, 1, 0}, {0, 1}, Color(tag, 0, 0)}};
        it.indices = {0, 1, 2};
        return it;
    };
    // The items are queued from inside the frame, and the order of -10 runs this system before the
    // renderer collects them in the same phase. The lambda holds references to locals of the test,
    // so no frame may run once the body has returned.
    world.add_system(
        Phase::Render,
        [&] {
            queue.items.push_back(item(5, 0.1f));
            queue.items.push_back(item(-1, 0.2f));
            queue.items.push_back(item(5, 0.3f));
            queue.items.push_back(UiDrawItem{});  // empty: skipped
        },
        -10);
    world.frame(1.0 / 60);
    // The queue has already been emptied by now, yet the passes still lead to their items: the
    // frame has to keep them alive itself for as long as its data can be read.
    const auto& ui_passes = renderer.last_frame_data().ui;
    ASSERT_EQ(ui_passes.size(), 3u);
    // Queued as 5, -1, 5 with tags 0.1, 0.2, 0.3, the items come out as 0.2, 0.1, 0.3. The tie
    // between the two fives needs a sort that keeps queue order.
    EXPECT_FLOAT_EQ(ui_passes[0].item->vertices[0].color.r, 0.2f);
    EXPECT_FLOAT_EQ(ui_passes[1].item->vertices[0].color.r, 0.1f);  // same order: as queued
    EXPECT_FLOAT_EQ(ui_passes[2].item->vertices[0].color.r, 0.3f);
    EXPECT_TRUE(queue.items.empty());
    world.set_service<UiDrawQueue>(nullptr);
}

TEST_F(HeadlessScene, BlendedItemsOfACanvasCameraDrawAmongItsCanvasesBySortingOrder) {
    UiDrawQueue queue;
    world.set_service<UiDrawQueue>(&queue);
    Camera& ui = add_camera("UICamera", mask({"UI"}));
    ui.orthographic = true;
    ui.node().set_position({0, 0, -10});
    add_camera("Main", mask({"Default"})).depth = -1;
    // Returns the node, which is what the draw items are compared by below. The Particle material
    // is what puts the box among the blended items.
    auto blended = [&](const char* name, const char* layer, int order) {
        MeshRenderer& r = add_box(name, {0, 0, 0}, layer);
        r.set_shared_material(std::make_shared<Material>("Particle"));
        r.sorting_order = order;
        return &r.node();
    };
    // 11 falls between the canvases of order 10 and 20, and -3 below both. Smoke's 50 would put it
    // on top, but its layer belongs to Main, which has no canvases, so it must not enter the UI
    // order.
    const Node* sparkle = blended("Sparkle", "UI", 11);
    const Node* under = blended("Under", "UI", -3);
    const Node* world_smoke = blended("Smoke", "Default", 50);
    const Node& solid = add_box("Solid", {0, 0, 0}, "UI").node();
    auto item = [&](int order) {
        UiDrawItem it;
        it.camera = &ui;
        it.sorting_order = order;
        it.vertices = {{{0, 0, 0}, {0, 0}, Color()},
                       {{1, 0, 0}, {1, 0}, Color()},
                       {{0, 1, 0}, {0, 1}, Color()}};
        it.indices = {0, 1, 2};
        return it;
    };
    world.add_system(
        Phase::Render,
        [&] {
            queue.items.push_back(item(10));
            queue.items.push_back(item(20));
        },
        -10);
    world.frame(1.0 / 60);

    const FrameData& frame = renderer.last_frame_data();
    // Two canvases and two blended boxes merge into one list ordered -3, 10, 11, 20. A pass made
    // from a box carries mesh_item, one made from a queued canvas carries item.
    ASSERT_EQ(frame.ui.size(), 4u);
    ASSERT_NE(frame.ui[0].mesh_item, nullptr);
    EXPECT_EQ(frame.ui[0].mesh_item->node, under);
    EXPECT_EQ(frame.ui[1].item->sorting_order, 10);
    ASSERT_NE(frame.ui[2].mesh_item, nullptr);
    EXPECT_EQ(frame.ui[2].mesh_item->node, sparkle) << "above the canvas of order 10";
    EXPECT_EQ(frame.ui[3].item->sorting_order, 20);
    // Counts the queued canvases; the two boxes moved into the UI order are not included.
    EXPECT_EQ(renderer.last_frame().ui_items, 2);
    for (const CameraPass& pass : frame.cameras) {
        if (pass.camera == &ui) {
            EXPECT_TRUE(pass.transparent.empty()) << "moved to the UI order";
            ASSERT_EQ(pass.opaque.size(), 1u);
            EXPECT_EQ(pass.opaque[0].node, &solid) << "opaque items stay under the canvases";
        } else {
            ASSERT_EQ(pass.transparent.size(), 1u) << "a camera without canvases keeps its own";
            EXPECT_EQ(pass.transparent[0].node, world_smoke);
        }
    }
    // Moving a box to the UI order does not take it out of its camera's statistics.
    EXPECT_TRUE(renderer.last_frame().camera("UICamera")->drew(*sparkle));
    world.set_service<UiDrawQueue>(nullptr);
}

TEST_F(HeadlessScene, MaterialIsCopiedOnFirstWriteAndSharedMaterialIsNot) {
    auto shared = std::make_shared<Material>("Lit");
    shared->set_color(Color(1, 0, 0));
    MeshRenderer& a = add_box("A", {0, 0, 5});
    MeshRenderer& b = add_box("B", {0, 0, 6});
    a.set_shared_material(shared);
    b.set_shared_material(shared);
    a.material().set_color(Color(0, 1, 0));
    // If this call copied the shared material again, the green set just above would be lost, and
    // the colour check below would find red.
    a.material().set_float("_Progress", 0.5f);  // the same copy again
    EXPECT_EQ(shared->color(), Color(1, 0, 0));
    EXPECT_EQ(b.shared_material(), shared);
    EXPECT_NE(a.shared_material(), shared);
    EXPECT_EQ(a.material().color(), Color(0, 1, 0));
    EXPECT_FLOAT_EQ(a.material().get_float("_Progress"), 0.5f);
    b.shared_material()->set_color(Color(0, 0, 1));  // edits every user of the shared one
    EXPECT_EQ(shared->color(), Color(0, 0, 1));
}

TEST_F(HeadlessScene, SpriteProgressDrawsOnlyTheFilledPartFromTheBottom) {
    Node& n = world.create_node("Lot");
    auto& s = n.add_component<SpriteRenderer>();
    s.sprite = std::make_shared<Sprite>();
    s.sprite->texture = std::make_shared<Texture>(200, 100);
    // With no progress set the whole sprite is built: 200 by 100 pixels give 2 by 1 metres.
    EXPECT_NEAR(s.build_mesh().bounds.size().x, 2, 1e-5f);  // 100 pixels a metre
    s.material().set_float("_Progress", 0.25f);
    // The sprite is centred, so its height of 1 runs from -0.5 to 0.5. A quarter filled from the
    // bottom ends at -0.5 + 0.25 = -0.25.
    Mesh m = s.build_mesh();
    EXPECT_NEAR(m.bounds.min.y, -0.5f, 1e-5f);
    EXPECT_NEAR(m.bounds.max.y, -0.25f, 1e-5f);
    // Nothing filled gives a mesh without triangles rather than a flat, zero-height one.
    s.material().set_float("_Progress", 0);
    EXPECT_TRUE(s.build_mesh().indices.empty());
}

TEST_F(HeadlessScene, TemplatesBuildRenderComponentsOrFailWithTheReason) {
    // Must come before the templates are built, since they name these component types. It also
    // makes sure the bad templates below fail for their wrong values and not for an unknown type.
    register_render_components(world.registry());
    const char* good = R"({"name": "Lot", "layer": "CastShadow", "components": [
        {"type": "MeshRenderer", "mesh": {"shape": "cylinder", "radius": 1, "height": 0.2},
         "material": {"shader": "Unlit", "color": "#00FF00", "floats": {"_Progress": 0.3}}},
        {"type": "Camera", "orthographic": true, "culling_mask": ["Default", "Shop"],
         "clear": "depth", "main": true}]})";
    Node* n = instantiate_template(world, good, "Lot.json", nullptr);
    ASSERT_NE(n, nullptr);
    auto* r = n->get_component<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    EXPECT_EQ(r->shared_material()->kind(), ShaderKind::Unlit);
    EXPECT_FLOAT_EQ(r->shared_material()->get_float("_Progress"), 0.3f);
    auto* cam = n->get_component<Camera>();
    EXPECT_EQ(cam->culling_mask, mask({"Default", "Shop"}));
    EXPECT_EQ(cam->clear, CameraClear::DepthOnly);
    EXPECT_EQ(Camera::main(world), cam);

    // Each entry is valid JSON with one wrong thing: an unknown shape, an unknown layer, an
    // unknown material key. A misspelt name must fail the whole template instead of being passed
    // over.
    const char* bad[] = {
        R"({"components": [{"type": "MeshRenderer", "mesh": {"shape": "blob"}}]})",
        R"({"components": [{"type": "Camera", "culling_mask": ["Nowhere"]}]})",
        R"({"components": [{"type": "MeshRenderer", "material": {"glow": 1}}]})",
    };
    for (const char* t : bad) {
        std::string error;
        EXPECT_EQ(instantiate_template(world, t, "Bad.json", nullptr, &error), nullptr) << t;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace engine
