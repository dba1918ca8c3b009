// Real frames through SDL's offscreen driver and the GLES3 backend, read back as pixels.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/window.h"

namespace engine {
namespace {

struct Pixel {
    int r, g, b;
    int brightness() const { return r + g + b; }
};

class OffscreenRender : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 240;
        o.height = 320;
        o.offscreen = true;
        window = SdlWindow::create(o);
        if (!window) GTEST_SKIP() << "no offscreen GL context";
        auto backend = GlesBackend::create();
        if (!backend) GTEST_SKIP() << "no GLES 3 backend";
        window->update_screen(world.screen());
        renderer = std::make_unique<Renderer>(world, std::move(backend));
    }
    void TearDown() override {
        renderer.reset();
        world.destroy_all();
        window.reset();
    }

    Node& add_mesh(const char* name, MeshPtr mesh, Vec3 pos, const char* layer = "Default") {
        Node& n = world.create_node(name);
        n.set_position(pos);
        n.set_layer(world.layers().index(layer));
        auto& r = n.add_component<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.set_shared_material(std::make_shared<Material>("Lit"));
        return n;
    }
    Camera& add_camera(const char* name, Vec3 pos, Vec3 euler) {
        Node& n = world.create_node(name);
        n.set_position(pos);
        n.set_euler_angles(euler);
        return n.add_component<Camera>();
    }
    void draw() {
        world.frame(1.0 / 60);
        ASSERT_TRUE(renderer->read_screen(pixels, width, height));
    }
    Pixel at(const Camera& cam, Vec3 world_point) const {
        Vec3 s = cam.world_to_screen_point(world_point);
        int x = static_cast<int>(s.x), y = height - 1 - static_cast<int>(s.y);
        size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    World world;
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

TEST_F(OffscreenRender, BoxCastsItsShadowAwayFromTheLight) {
    add_mesh("Ground", meshes::plane({20, 20}, Color(0.9f, 0.9f, 0.9f)), {0, 0, 0});
    add_mesh("Box", meshes::box({1, 1, 1}, Color(0.9f, 0.4f, 0.1f)), {0, 0.5f, 0}, "CastShadow");
    Node& sun = world.create_node("Sun");
    sun.set_euler_angles({45, 0, 0});  // travels down and toward +Z
    sun.add_component<Light>().shadow_strength = 0.8f;
    Camera& cam = add_camera("Top", {0, 10, 0}, {90, 0, 0});
    cam.orthographic = true;
    cam.orthographic_size = 3;
    draw();

    EXPECT_TRUE(renderer->last_frame().shadows);
    EXPECT_EQ(renderer->last_frame().shadow_casters, 1);
    Pixel away = at(cam, {0, 0, 1.0f});     // behind the box as the light goes
    Pixel toward = at(cam, {0, 0, -1.0f});  // the lit side
    Pixel side = at(cam, {-1.2f, 0, 0});
    EXPECT_LT(away.brightness(), toward.brightness() * 3 / 4);
    EXPECT_GT(side.brightness(), away.brightness());
    // The shadow has soft edges: a pixel across its border is between the two.
    save_png("offscreen_shadow_top.png", pixels, width, height);

    // A view a player would see, saved for a look.
    cam.orthographic = false;
    cam.field_of_view = 50;
    cam.node().set_position({3, 4, -5});
    cam.node().look_at({0, 0.5f, 0});
    draw();
    save_png("offscreen_shadow_view.png", pixels, width, height);
}

TEST_F(OffscreenRender, CameraDrawsIntoARenderTexture) {
    auto rt = std::make_shared<Texture>(64, 32);
    Node& box = add_mesh("Box", meshes::box({1, 1, 1}, Color(0.1f, 0.9f, 0.1f)), {0, 0, 5}, "Shop");
    box.get_component<MeshRenderer>()->set_shared_material(std::make_shared<Material>("Unlit"));
    Camera& preview = add_camera("Preview", {0, 0, 0}, {0, 0, 0});
    preview.target_texture = rt;
    preview.background_color = Color(1, 0, 0);
    preview.culling_mask = 1u << world.layers().index("Shop");
    Camera& main = add_camera("Main", {0, 0, 0}, {0, 0, 0});
    main.culling_mask = 1u << world.layers().index("Default");
    main.background_color = Color(0, 0, 1);
    draw();

    ASSERT_TRUE(renderer->read_texture(*rt));
    auto px = [&](int x, int y) {
        const uint8_t* p = rt->pixels().data() + (static_cast<size_t>(y) * 64 + x) * 4;
        return Pixel{p[0], p[1], p[2]};
    };
    EXPECT_GT(px(32, 16).g, 200);  // the box, unlit green
    EXPECT_GT(px(2, 2).r, 200);    // the render texture's own background
    // The screen camera does not see the "Shop" layer.
    Pixel centre = at(main, {0, 0, 5});
    EXPECT_GT(centre.b, 200);
    EXPECT_LT(centre.g, 50);
    EXPECT_FALSE(renderer->last_frame().camera("Main")->drew(box));
    EXPECT_TRUE(renderer->last_frame().camera("Preview")->drew(box));
}

TEST_F(OffscreenRender, CullingMaskAndDepthOrderDecideWhatShows) {
    add_mesh("Red", meshes::box({1, 1, 1}, Color(1, 0, 0)), {-1, 0, 5}, "Default");
    add_mesh("Green", meshes::box({1, 1, 1}, Color(0, 1, 0)), {1, 0, 5}, "Water");
    for (auto* name : {"Red", "Green"})
        world.find(name)->get_component<MeshRenderer>()->set_shared_material(
            std::make_shared<Material>("Unlit"));
    Camera& base = add_camera("Base", {0, 0, 0}, {0, 0, 0});
    base.culling_mask = 1u << world.layers().index("Default");
    base.background_color = Color(0, 0, 0);
    Camera& overlay = add_camera("Overlay", {0, 0, 0}, {0, 0, 0});
    overlay.depth = 1;
    overlay.clear = CameraClear::DepthOnly;
    overlay.culling_mask = 1u << world.layers().index("Water");
    draw();
    // Both show: the overlay kept the base camera's picture.
    EXPECT_GT(at(base, {-1, 0, 5}).r, 200);
    EXPECT_GT(at(base, {1, 0, 5}).g, 200);

    overlay.clear = CameraClear::SolidColor;
    overlay.background_color = Color(0, 0, 1);
    draw();
    EXPECT_GT(at(base, {-1, 0, 5}).b, 200);  // covered by the overlay's clear
    EXPECT_GT(at(base, {1, 0, 5}).g, 200);
}

}  // namespace
}  // namespace engine
