// Renders the car icon atlas: one icon per row of the car table, named by the row's
// PreviewImg, drawn from the row's car template with the game's own renderer (GLES 3 on
// SDL's offscreen driver) in a three-quarter view with soft light on a transparent
// background, packed into Textures/carpreview.png with its atlas Textures/carpreview.spriteatlas.
// Usage: gen_car_icons ASSETS_DIR
// The results are committed; run it again after adding or changing a car.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "engine/render/camera.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/window.h"
#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "platform/json.h"

namespace {

constexpr int kIcon = 256;      // pixels of one icon in the atlas
constexpr int kSuper = 4;       // each icon is drawn this many times larger, then reduced
constexpr int kColumns = 4;     // icons per atlas row
constexpr float kFill = 0.8f;   // share of the icon the car's longer extent covers
constexpr float kYaw = 38;      // degrees the view turns from the car's front to its side
constexpr float kPitch = 24;    // degrees the view looks down
const char* const kAtlasName = "carpreview.spriteatlas";
const char* const kPictureName = "carpreview.png";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The unit vector from the car towards the camera: in front of the car, to its right and
// above it.
engine::Vec3 ViewDirection() {
    const float yaw = glm::radians(kYaw), pitch = glm::radians(kPitch);
    return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
}

// Every vertex of the car's solid parts, in world space (the soft ground shadow and the
// glass, blended, do not widen the frame).
std::vector<engine::Vec3> CarPoints(engine::Node& car) {
    std::vector<engine::Vec3> points;
    for (engine::MeshRenderer* r : car.get_components_in_children<engine::MeshRenderer>(false)) {
        if (!r->mesh || (r->shared_material() && r->shared_material()->transparent())) continue;
        const engine::Mat4 m = r->node().world_matrix();
        for (const engine::Vec3& p : r->mesh->positions)
            points.push_back(engine::Vec3(m * engine::Vec4(p, 1)));
    }
    return points;
}

// Places the orthographic camera so that the car is centred and its longer extent on the
// picture covers kFill of it. False when the car draws nothing.
bool FrameCar(engine::Node& car, engine::Camera& camera) {
    const std::vector<engine::Vec3> points = CarPoints(car);
    if (points.empty()) return false;
    engine::Node& eye = camera.node();
    engine::Vec3 centre(0);
    for (const engine::Vec3& p : points) centre += p;
    centre /= static_cast<float>(points.size());
    eye.set_position(centre + ViewDirection() * 30.f);
    eye.look_at(centre);
    const engine::Mat4 view = camera.view_matrix();
    engine::Vec2 lo(1e30f), hi(-1e30f);
    for (const engine::Vec3& p : points) {
        const engine::Vec3 v(view * engine::Vec4(p, 1));
        lo = glm::min(lo, engine::Vec2(v));
        hi = glm::max(hi, engine::Vec2(v));
    }
    // Move the eye sideways and up so that the box of the projected points is centred.
    const engine::Vec2 mid = (lo + hi) * 0.5f;
    const engine::Mat4 to_world = glm::inverse(view);
    const engine::Vec3 shift = engine::Vec3(to_world * engine::Vec4(mid, 0, 0));
    eye.set_position(eye.position() + shift);
    const engine::Vec2 extent = hi - lo;
    camera.orthographic_size = std::max(extent.x, extent.y) * 0.5f / kFill;
    return true;
}

// Reduces a kSuper-times larger picture to the icon size, averaging with alpha weights
// (premultiplied), so edges against the transparent background keep the car's colour.
std::vector<uint8_t> Reduce(const std::vector<uint8_t>& big, int size) {
    const int big_size = size * kSuper;
    std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < kSuper; ++dy)
                for (int dx = 0; dx < kSuper; ++dx) {
                    const size_t i =
                        (static_cast<size_t>(y * kSuper + dy) * big_size + (x * kSuper + dx)) * 4;
                    const float pa = big[i + 3] / 255.f;
                    r += big[i] * pa;
                    g += big[i + 1] * pa;
                    b += big[i + 2] * pa;
                    a += pa;
                }
            const size_t o = (static_cast<size_t>(y) * size + x) * 4;
            const float n = kSuper * kSuper;
            out[o] = static_cast<uint8_t>(a > 0 ? std::lround(r / a) : 0);
            out[o + 1] = static_cast<uint8_t>(a > 0 ? std::lround(g / a) : 0);
            out[o + 2] = static_cast<uint8_t>(a > 0 ? std::lround(b / a) : 0);
            out[o + 3] = static_cast<uint8_t>(std::lround(a / n * 255));
        }
    return out;
}

void Blit(std::vector<uint8_t>& atlas, int atlas_width, const std::vector<uint8_t>& icon, int x0,
          int y0) {
    for (int y = 0; y < kIcon; ++y)
        std::copy_n(icon.begin() + static_cast<std::ptrdiff_t>(y) * kIcon * 4, kIcon * 4,
                    atlas.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * atlas_width + x0) * 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_car_icons ASSETS_DIR\n");
        return 2;
    }
    const std::string assets_dir = argv[1];
    fw::DataTable<game::CarTable> cars;
    std::string error;
    const std::string table = ReadFile(assets_dir + "/MainGame/DataTable/CarTable.txt");
    if (table.empty() || !cars.parse_text(table, {}, error)) {
        std::fprintf(stderr, "cannot read the car table in %s: %s\n", assets_dir.c_str(),
                     error.c_str());
        return 1;
    }

    engine::WindowOptions options;
    options.width = options.height = 64;  // the icons draw into a texture of their own
    options.offscreen = true;
    auto window = engine::SdlWindow::create(options);
    auto backend = window ? engine::GlesBackend::create() : nullptr;
    if (!backend) {
        std::fprintf(stderr, "no offscreen GLES 3 context\n");
        return 1;
    }
    engine::FileAssetSource assets(assets_dir);
    engine::World world;
    world.set_assets(&assets);
    engine::register_render_components(world.registry());
    engine::register_physics_components(world.registry());
    engine::Renderer renderer(world, std::move(backend));
    engine::PhysicsWorld physics(world);  // the cars' bodies build as in a level; never stepped

    engine::Node& eye = world.create_node("IconCamera");
    auto& camera = eye.add_component<engine::Camera>();
    camera.orthographic = true;
    camera.near_clip = 1;
    camera.far_clip = 100;
    camera.background_color = engine::Color(0, 0, 0, 0);
    camera.target_texture = std::make_shared<engine::Texture>(kIcon * kSuper, kIcon * kSuper);
    // Soft light from above the camera's left shoulder; a strong ambient keeps the far
    // side readable.
    engine::Node& sun = world.create_node("Light");
    auto& light = sun.add_component<engine::Light>();
    light.intensity = 0.55f;
    light.ambient = engine::Color(0.62f, 0.63f, 0.66f, 1);
    light.shadows = false;
    sun.set_position({0, 0, 0});
    sun.look_at(engine::Vec3(0.35f, -1, -0.55f));

    const auto rows = cars.get_all_rows();
    const int atlas_rows = (static_cast<int>(rows.size()) + kColumns - 1) / kColumns;
    const int atlas_w = kColumns * kIcon, atlas_h = std::max(1, atlas_rows) * kIcon;
    std::vector<uint8_t> atlas(static_cast<size_t>(atlas_w) * atlas_h * 4, 0);
    std::string sprites;  // one "name": [x, y, w, h] line per car, in table order
    int failures = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const game::CarTable& row = *rows[i];
        const std::string asset = game::UtilityExt::Path::GetEntityPath(row.PfbName());
        engine::Node* car = engine::instantiate_template_asset(world, asset, nullptr, &error);
        if (!car || !FrameCar(*car, camera)) {
            std::fprintf(stderr, "car %d: template %s does not build or draws nothing %s\n",
                         row.Id(), asset.c_str(), error.c_str());
            ++failures;
            if (car) car->destroy();
            continue;
        }
        renderer.render();
        if (!renderer.read_texture(*camera.target_texture)) {
            std::fprintf(stderr, "car %d: cannot read the picture back\n", row.Id());
            ++failures;
        } else {
            const int x = static_cast<int>(i % kColumns) * kIcon;
            const int y = static_cast<int>(i / kColumns) * kIcon;
            Blit(atlas, atlas_w, Reduce(camera.target_texture->pixels(), kIcon), x, y);
            sprites += std::string(sprites.empty() ? "" : ",\n") + "    " +
                       game::Json(row.PreviewImg()).dump() + ": " +
                       game::Json::array({x, y, kIcon, kIcon}).dump();
        }
        car->destroy();
    }

    const std::string textures = assets_dir + "/MainGame/Textures/";
    if (!engine::save_png(textures + kPictureName, atlas, atlas_w, atlas_h)) ++failures;
    std::ofstream out(textures + kAtlasName);
    out << "{\n  \"texture\": "
        << game::Json(game::UtilityExt::Path::GetTexturePath(kPictureName)).dump()
        << ",\n  \"sprites\": {\n"
        << sprites << "\n  }\n}\n";
    if (!out) ++failures;
    std::printf("%zu car icons in %s%s\n", rows.size() - static_cast<size_t>(failures),
                textures.c_str(), kAtlasName);
    return failures == 0 ? 0 : 1;
}
