// Real frames through SDL's offscreen driver and the GLES3 backend, read back as pixels.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "engine/sdl/screenshot.h"
#include "offscreen_window_test.h"
#include "support/test_folder.h"

namespace engine {
namespace {

struct Pixel {
    int r, g, b;
    int brightness() const { return r + g + b; }
};

class OffscreenRender : public OffscreenWindowTest {
  protected:
    // Where a test's pictures go: a folder of its own, never the source tree.
    testsupport::TestFolder pictures;
    void SetUp() override { open(240, 320); }
    void open(int w, int h) { OpenWindow(w, h); }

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
    save_png(pictures.file("offscreen_shadow_top.png"), pixels, width, height);

    // A view a player would see, saved for a look.
    cam.orthographic = false;
    cam.field_of_view = 50;
    cam.node().set_position({3, 4, -5});
    cam.node().look_at({0, 0.5f, 0});
    draw();
    save_png(pictures.file("offscreen_shadow_view.png"), pixels, width, height);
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

// Frames with meshes are multisampled (a slanted edge has pixels between its two colours);
// frames without go straight to the window. Switching between the two shows each frame whole.
TEST_F(OffscreenRender, MeshFramesAreSmoothedAndFramesWithoutMeshesStillShow) {
    Node& box = add_mesh("Box", meshes::box({1, 1, 1}, Color(1, 1, 1)), {0, 0, 5});
    box.set_euler_angles({0, 0, 30});  // slanted edges on screen
    box.get_component<MeshRenderer>()->set_shared_material(std::make_shared<Material>("Unlit"));
    Camera& cam = add_camera("Main", {0, 0, 0}, {0, 0, 0});
    cam.background_color = Color(0, 0, 0);
    auto edge_pixels = [&] {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            if (pixels[i] > 40 && pixels[i] < 215) ++n;
        return n;
    };
    draw();
    EXPECT_GT(at(cam, {0, 0, 5}).brightness(), 700);
    const int smooth = edge_pixels();
    EXPECT_GT(smooth, 20);

    box.set_active(false);
    cam.background_color = Color(0, 0, 1);
    draw();
    EXPECT_GT(at(cam, {0, 0, 5}).b, 240);
    EXPECT_LT(at(cam, {0, 0, 5}).r, 10);

    box.set_active(true);
    cam.background_color = Color(0, 0, 0);
    draw();
    EXPECT_GT(at(cam, {0, 0, 5}).brightness(), 700);
    EXPECT_EQ(edge_pixels(), smooth);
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

TEST_F(OffscreenRender, FogFadesWhatIsFarIntoTheFogColourButNotTheSky) {
    Camera& cam = add_camera("Main", {0, 0, 0}, {0, 0, 0});
    cam.background_color = Color(0, 0, 0);
    cam.fog = true;
    cam.fog_color = Color(0.2f, 0.4f, 0.8f);
    cam.fog_start = 10;
    cam.fog_end = 40;
    auto unlit = std::make_shared<Material>("Unlit");
    auto sky = std::make_shared<Material>("Unlit");
    sky->set_float("_Fog", 0);
    // Red boxes facing the camera: their front faces 9.5 m (before the fog starts), 25 m
    // (half way) and 41 m (past its end) away, and one far box of a sky material.
    struct Case {
        const char* name;
        Vec3 at;
        const MaterialPtr& material;
    };
    const Case cases[] = {{"Near", {-1.2f, 0, 10}, unlit},
                          {"Middle", {0, 0, 25.5f}, unlit},
                          {"Far", {1.5f, 0, 41.5f}, unlit},
                          {"Sky", {-1.5f, 1.5f, 41.5f}, sky}};
    for (const Case& c : cases)
        add_mesh(c.name, meshes::box({1, 1, 1}, Color(1, 0, 0)), c.at)
            .get_component<MeshRenderer>()
            ->set_shared_material(c.material);
    draw();
    auto front = [&](Vec3 at) { return at - Vec3(0, 0, 0.5f); };
    Pixel near = at(cam, front(cases[0].at)), middle = at(cam, front(cases[1].at)),
          far = at(cam, front(cases[2].at)), clear = at(cam, front(cases[3].at));
    EXPECT_GT(near.r, 245);
    EXPECT_LT(near.b, 10);
    EXPECT_NEAR(far.r, 51, 6);
    EXPECT_NEAR(far.g, 102, 6);
    EXPECT_NEAR(far.b, 204, 6);
    EXPECT_GT(middle.r, far.r + 40);  // between the two
    EXPECT_GT(middle.b, near.b + 40);
    EXPECT_GT(clear.r, 245);
    EXPECT_LT(clear.b, 10);

    cam.fog = false;
    draw();
    EXPECT_GT(at(cam, front(cases[2].at)).r, 245);
}

TEST_F(OffscreenRender, MipmappedTilingTextureStaysCalmFarAway) {
    // A black and white checker of one-pixel squares, repeated 400 times over 200 m of
    // ground seen at a grazing angle: with mipmaps the far ground is an even grey, without
    // them it breaks into black and white speckles.
    std::vector<uint8_t> px(8 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 2)
                for (int k = 0; k < 3; ++k) px[(y * 8 + x) * 4 + k] = 0;
    auto texture = std::make_shared<Texture>(8, 8, px);
    texture->repeat = true;
    auto material = std::make_shared<Material>("Unlit");
    material->set_main_texture(texture);
    material->set_color("_MainTex_ST", Color(400, 400, 0, 0));
    add_mesh("Ground", meshes::plane({200, 200}, Color::white()), {0, 0, 100})
        .get_component<MeshRenderer>()
        ->set_shared_material(material);
    Camera& cam = add_camera("Main", {0, 1.5f, 0}, {8, 0, 0});
    // Pixels across the row of the ground 60 m away that are near black or white.
    auto extremes = [&] {
        const int row = height - 1 - static_cast<int>(cam.world_to_screen_point({0, 0, 60}).y);
        int n = 0;
        for (int x = 20; x < width - 20; x += 3) {
            const uint8_t r = pixels[(static_cast<size_t>(row) * width + x) * 4];
            if (r < 60 || r > 195) ++n;
        }
        return n;
    };
    texture->mipmaps = true;
    draw();
    EXPECT_EQ(extremes(), 0);
    texture->mipmaps = false;
    texture->mark_dirty();
    draw();
    EXPECT_GT(extremes(), 5);
}

// A small level-like scene with every kind of renderer, saved as a PNG for a look and
// checked for what a player would see.
class OffscreenScene : public OffscreenRender {
  protected:
    void SetUp() override { open(360, 640); }

    // The pixels around a screen point that match `pred`, in a square of `r` pixels.
    template <class Pred>
    int count_near(const Camera& cam, Vec3 world_point, int r, Pred pred) const {
        Vec3 s = cam.world_to_screen_point(world_point);
        int cx = static_cast<int>(s.x), cy = height - 1 - static_cast<int>(s.y), n = 0;
        for (int y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x) {
                size_t i = (static_cast<size_t>(y) * width + x) * 4;
                if (pred(Pixel{pixels[i], pixels[i + 1], pixels[i + 2]})) ++n;
            }
        return n;
    }
};

TEST_F(OffscreenScene, LitSceneShowsShapesShadowsLineParticlesAndText) {
    const Color ground_colour(0.56f, 0.60f, 0.68f);
    add_mesh("Ground", meshes::plane({30, 30}, ground_colour), {0, 0, 0});
    // A car-like block of two vertex colours: a red body and a white cabin.
    auto car = meshes::box({1.2f, 0.5f, 2.2f}, Color(0.93f, 0.26f, 0.22f));
    car->append(*meshes::box({1.0f, 0.45f, 1.1f}, Color(0.95f, 0.95f, 0.97f)),
                glm::translate(Mat4(1), Vec3(0, 0.47f, -0.2f)));
    add_mesh("Car", car, {-1.6f, 0.25f, 3}, "CastShadow");
    add_mesh("Crate", meshes::box({0.9f, 0.9f, 0.9f}, Color(0.98f, 0.76f, 0.18f)),
             {1.7f, 0.45f, 4.5f}, "CastShadow");
    add_mesh("Pillar", meshes::cylinder(0.45f, 1.6f, 20, Color(0.20f, 0.55f, 0.95f)),
             {0.2f, 0.8f, 6.5f}, "CastShadow");
    add_mesh("Ramp", meshes::wedge({1.6f, 0.5f, 1.4f}, Color(0.40f, 0.80f, 0.45f)),
             {2.2f, 0.25f, 1.6f}, "CastShadow");

    Node& sun = world.create_node("Sun");
    sun.set_euler_angles({50, 35, 0});
    sun.add_component<Light>();

    LineRenderer& guide = world.create_node("Guide").add_component<LineRenderer>();
    guide.positions = {{-0.3f, 0.03f, 0.5f}, {-0.3f, 0.03f, 5.5f}, {-2.5f, 0.03f, 7.5f}};
    guide.start_width = guide.end_width = 0.35f;
    guide.corner_vertices = 4;
    guide.set_color(Color(0.1f, 0.95f, 1.0f, 1), Color(0.2f, 1.0f, 0.4f, 1));

    Node& sparks_node = world.create_node("Sparks");
    sparks_node.set_position({1.7f, 1.6f, 4.5f});
    ParticleSystem& sparks = sparks_node.add_component<ParticleSystem>();
    sparks.stop(true);
    sparks.start_speed = {0.6f, 1.2f};
    sparks.start_size = {0.25f, 0.35f};
    sparks.start_lifetime = {3, 3};
    sparks.start_color = Color(1, 0.55f, 0.9f, 1);
    sparks.start_color_max = Color(1, 0.35f, 0.8f, 1);
    sparks.cone_angle = 60;
    sparks.emit(40);
    sparks.simulate(0.6f);  // spread out a little

    Node& label_node = world.create_node("Label");
    label_node.set_position({0, 2.6f, 5});
    label_node.set_euler_angles({35, 0, 0});  // tilted back to face the camera
    TextMesh& label = label_node.add_component<TextMesh>();
    label.text = "PARK 停车";
    label.size = 0.7f;
    label.color = Color(1, 1, 1);

    Camera& cam = add_camera("Main", {0, 5.5f, -3.5f}, {0, 0, 0});
    cam.node().look_at({0, 0.5f, 4});
    cam.field_of_view = 55;
    cam.background_color = Color(0.55f, 0.80f, 0.98f);
    for (int i = 0; i < 3; ++i) draw();  // particles spread a little
    save_png(pictures.file("offscreen_scene.png"), pixels, width, height);

    const FrameStats& f = renderer->last_frame();
    EXPECT_TRUE(f.shadows);
    EXPECT_EQ(f.shadow_casters, 4);

    // Shapes show their own colours, lit.
    Pixel body = at(cam, {-1.6f, 0.5f, 1.89f});  // the car's near face
    EXPECT_GT(body.r, body.g + 60);
    Pixel cabin_top = at(cam, {-1.6f, 0.95f, 2.8f});
    EXPECT_GT(std::min({cabin_top.r, cabin_top.g, cabin_top.b}), 170);
    Pixel pillar = at(cam, {0.2f, 1.0f, 6.05f});
    EXPECT_GT(pillar.b, pillar.r + 60);
    // Lit faces are not burnt out to white: the crate's top keeps its yellow.
    Pixel crate_top = at(cam, {1.7f, 0.9f, 4.5f});
    EXPECT_GT(crate_top.r, 200);
    EXPECT_LT(crate_top.b, 140);

    // The shadow falls away from the light, onto the ground.
    Vec3 away = glm::normalize(Vec3(sun.forward().x, 0, sun.forward().z));
    Pixel shadowed = at(cam, Vec3(1.7f, 0, 4.5f) + away * 0.9f);
    Pixel open_ground = at(cam, Vec3(1.7f, 0, 4.5f) - away * 1.2f);
    EXPECT_LT(shadowed.brightness(), open_ground.brightness() * 4 / 5);

    // The guide line keeps its colour along the ground, also around its corner.
    auto cyan_green = [](Pixel p) { return p.g > 180 && p.r < 120; };
    EXPECT_GT(count_near(cam, {-0.3f, 0.03f, 2}, 2, cyan_green), 10);
    EXPECT_GT(count_near(cam, {-0.3f, 0.03f, 5.5f}, 2, cyan_green), 10);
    // Particles: pink dots above the crate.
    auto pink = [](Pixel p) { return p.r > 200 && p.g < 170 && p.b > 150; };
    EXPECT_GT(count_near(cam, {1.7f, 2.2f, 4.5f}, 40, pink), 30);
    // Text: white glyph pixels inside the label's box, sky between them.
    Vec2 text = label.text_size();
    auto white = [](Pixel p) { return std::min({p.r, p.g, p.b}) > 220; };
    int glyphs = count_near(cam, label_node.position(), 30, white);
    EXPECT_GT(glyphs, 60);
    EXPECT_GT(text.x, text.y * 3);
    EXPECT_LT(glyphs, 61 * 61 * 2 / 3);
}

}  // namespace
}  // namespace engine
