// A glTF model drawn for real through SDL's offscreen driver and the GLES3 backend: lit,
// in its base colour, with its emissive lamp glowing. Skipped where no GL context can be
// made.
#include <gtest/gtest.h>

#include "engine/core/templates.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model.h"
#include "engine/sdl/screenshot.h"
#include "offscreen_window_test.h"
#include "support/gltf_fixture.h"
#include "support/test_folder.h"

namespace engine {
namespace {

class ModelRender : public OffscreenWindowTest {
  protected:
    testsupport::TestFolder pictures;  // the frame, for a look
};

TEST_F(ModelRender, ALoadedModelIsLitInItsBaseColourAndItsLampGlows) {
    OpenWindow(240, 320);
    if (IsSkipped()) return;
    register_render_components(world.registry());
    clear_model_cache();

    // The body in its plain base colour, so the check reads the colour and the light.
    test_gltf::Glb car = test_gltf::make_car();
    car.json["materials"][0]["pbrMetallicRoughness"].erase("baseColorTexture");
    test_gltf::MemoryAssets assets;
    assets.files["Assets/Models/Car.glb"] = car.bytes();
    world.set_assets(&assets);

    Node& ground = world.create_node("Ground");
    auto& plane = ground.add_component<MeshRenderer>();
    plane.mesh = meshes::plane({10, 10}, Color(0.7f, 0.7f, 0.7f));
    ground.set_position({0, -0.5f, 0});
    std::string error;
    ASSERT_TRUE(instantiate_template(world,
                                     R"({"name": "Car", "components": [
                                         {"type": "Model", "asset": "Assets/Models/Car.glb"}]})",
                                     "Car.json", nullptr, &error))
        << error;
    Node& sun = world.create_node("Sun");
    sun.set_euler_angles({50, 200, 0});  // from above, behind the camera's right shoulder
    sun.add_component<Light>();
    Node& eye = world.create_node("Camera");
    eye.set_position({1.5f, 1.5f, 3.5f});
    eye.look_at({0, 0, 0});
    Camera& cam = eye.add_component<Camera>();
    cam.background_color = Color(0.2f, 0.3f, 0.5f);

    world.frame(1.0 / 60);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->read_screen(pixels, w, h));
    save_png(pictures.file("model_render.png"), pixels, w, h);
    auto at = [&](Vec3 p) {
        const Vec3 s = cam.world_to_screen_point(p);
        const int x = static_cast<int>(s.x), y = h - 1 - static_cast<int>(s.y);
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const auto front = at({0.3f, 0.25f, 0.5f});  // the body's front face, facing the sun
    const auto top = at({0.2f, 0.5f, 0.0f});
    const auto lamp = at({0.0f, 0.0f, 1.1f});
    // Red paint: red well above green and blue, and lit (brighter than the ambient alone).
    EXPECT_GT(front[0], 2 * front[1] + 30) << front[0] << "," << front[1] << "," << front[2];
    EXPECT_GT(front[0], 2 * front[2] + 30);
    EXPECT_GT(top[0], 2 * top[1] + 20);
    // The lamp glows a bright yellow whatever the light.
    EXPECT_GT(lamp[0], 230) << lamp[0] << "," << lamp[1] << "," << lamp[2];
    EXPECT_GT(lamp[1], 200);
    EXPECT_LT(lamp[2], lamp[1]);

    // With the emission off, the same lamp is only lit: clearly darker.
    for (Node* n : {world.find("Car/Car/Lights/Head")}) {
        ASSERT_TRUE(n);
        n->get_component<MeshRenderer>()->material().set_color("_EmissionColor", Color(0, 0, 0));
    }
    world.frame(1.0 / 60);
    ASSERT_TRUE(renderer->read_screen(pixels, w, h));
    const auto dull = at({0.0f, 0.0f, 1.1f});
    EXPECT_LT(dull[0] + dull[1] + dull[2], lamp[0] + lamp[1] + lamp[2] - 100);
    renderer.reset();
    world.destroy_all();
    clear_model_cache();
}

}  // namespace
}  // namespace engine
