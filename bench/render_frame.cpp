// The renderer's cost of one frame of a course-sized scene: a ground, a few hundred
// low-poly meshes (cones, crates, kerbs, pillars) of which the obstacles cast shadows,
// a guide line, a particle effect and a label, seen by a follow camera with a shadow
// camera above the car.
//   BM_HeadlessFrame    CPU side only: gathering, culling, sorting, shadow casters.
//   BM_OffscreenFrame   the same through GLES 3 on SDL's offscreen driver (llvmpipe on CI,
//                       so it mostly measures the software rasteriser).
//   BM_LevelFrame       a level of the game itself at 720x1280 offscreen: the program's own
//                       session started, the level begun from the menu by the autoplay, the
//                       car at its spawn point seen by the follow camera, HUD included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "app/autoplay.h"
#include "app/paths.h"
#include "app/session.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "framework/core/procedure_component.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/flow/game_procedure.h"
#include "game/flow/menu_procedure.h"
#include "game/level/level_entity.h"
#include "game/level/vehicle_entity.h"

#include "engine/core/world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/sdl/window.h"

namespace {

using namespace engine;

// Builds the scene: `count` props on a 40 x 80 m course, about a third outside the view.
void build_course(World& world, int count, bool shadow_camera) {
    world.screen().resize(450, 800);
    auto lit = std::make_shared<Material>("Lit");
    auto add = [&](const char* name, MeshPtr mesh, Vec3 pos, const char* layer) {
        Node& n = world.create_node(name);
        n.set_position(pos);
        n.set_layer(world.layers().index(layer));
        auto& r = n.add_component<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.set_shared_material(lit);
    };
    add("Ground", meshes::plane({40, 80}, Color(0.56f, 0.6f, 0.68f)), {0, 0, 0}, "Default");
    const MeshPtr shapes[] = {
        meshes::cylinder(0.2f, 0.6f, 12, Color(1, 0.5f, 0.1f)),         // cone-ish post
        meshes::box({0.9f, 0.9f, 0.9f}, Color(0.95f, 0.75f, 0.2f)),     // crate
        meshes::box({2, 0.2f, 0.4f}, Color(0.9f, 0.9f, 0.9f)),          // kerb
        meshes::rounded_box({1, 1.5f, 1}, 0.2f, Color(0.2f, 0.5f, 1)),  // pillar
    };
    for (int i = 0; i < count; ++i) {
        int col = i % 12, row = i / 12;
        Vec3 pos{-16.5f + 3.0f * col, 0.4f, -30.0f + 2.4f * static_cast<float>(row)};
        bool obstacle = i % 3 != 2;
        add("Prop", shapes[i % 4], pos, obstacle ? "CastShadow" : "Default");
    }

    Node& sun = world.create_node("Sun");
    sun.set_euler_angles({50, 35, 0});
    sun.add_component<Light>();

    Node& car = world.create_node("Car");
    car.set_position({0, 0.5f, 0});
    Camera& main = world.create_node("MainCamera").add_component<Camera>();
    main.is_main = true;
    main.node().set_position({0, 12.65f, -17.25f});
    main.node().look_at(car.position());
    if (shadow_camera) {
        Camera& shadow = world.create_node("ShadowCamera").add_component<Camera>();
        shadow.shadow_map = true;
        shadow.orthographic = true;
        shadow.orthographic_size = 20;
        shadow.culling_mask = 1u << world.layers().index("CastShadow");
        shadow.node().set_position({0, 30, 0});
        shadow.node().set_euler_angles({90, 0, 0});
    }

    auto& line = world.create_node("ArrowLine").add_component<LineRenderer>();
    line.positions = {{0, 0.05f, 0}, {0, 0.05f, 8}, {5, 0.05f, 12}, {5, 0.05f, 20}};
    line.corner_vertices = 4;
    line.start_width = line.end_width = 0.4f;
    auto& smoke = world.create_node("Smoke").add_component<ParticleSystem>();
    smoke.node().set_position({0, 0.3f, -1});
    smoke.stop(true);
    smoke.emit(60);
    auto& label = world.create_node("Label").add_component<TextMesh>();
    label.node().set_position({0, 2, 6});
    label.text = "CHECK POINT";
}

void BM_HeadlessFrame(benchmark::State& state) {
    World world;
    Renderer renderer(world, std::make_unique<HeadlessBackend>());
    build_course(world, static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) renderer.render();
    const FrameStats& f = renderer.last_frame();
    state.counters["draws"] = f.total_draw_calls();
    state.counters["casters"] = f.shadow_casters;
}
BENCHMARK(BM_HeadlessFrame)
    ->ArgNames({"meshes", "shadow_cam"})
    ->Args({300, 1})
    ->Args({300, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_OffscreenFrame(benchmark::State& state) {
    WindowOptions o;
    o.offscreen = true;
    std::unique_ptr<SdlWindow> window = SdlWindow::create(o);
    std::unique_ptr<GlesBackend> backend = window ? GlesBackend::create() : nullptr;
    if (!backend) {
        state.SkipWithError("no offscreen GLES 3 context");
        return;
    }
    {
        World world;
        window->update_screen(world.screen());
        Renderer renderer(world, std::move(backend));
        build_course(world, static_cast<int>(state.range(0)), true);
        window->update_screen(world.screen());
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        for (auto _ : state) {
            renderer.render();
            // Reading the frame back waits for the GPU, so the time covers the whole frame
            // (and one 450x800 read-back).
            renderer.read_screen(px, w, h);
        }
        state.counters["draws"] = renderer.last_frame().total_draw_calls();
        world.destroy_all();
    }
}
BENCHMARK(BM_OffscreenFrame)->ArgNames({"meshes"})->Arg(300)->Unit(benchmark::kMillisecond);

template <class P>
P* current_procedure(World& world) {
    auto* p = world.service<fw::ProcedureComponent>();
    return p ? dynamic_cast<P*>(p->current_procedure()) : nullptr;
}

void BM_LevelFrame(benchmark::State& state) {
    const int levelId = static_cast<int>(state.range(0));
    set_log_threshold(LogLevel::Error);
    WindowOptions o;
    o.offscreen = true;
    o.width = 720;
    o.height = 1280;
    o.vsync = false;
    std::unique_ptr<SdlWindow> window = SdlWindow::create(o);
    if (!window) {
        state.SkipWithError("no offscreen GLES 3 context");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path data =
        fs::temp_directory_path() / ("pp_bench_level_" + std::to_string(std::random_device{}()));
    auto audio = make_audio_device(true);
    {
        auto session =
            app::Session::start(app::default_assets_dir(), data.string(), window.get(), *audio);
        if (!session) {
            state.SkipWithError("the session did not start");
            fs::remove_all(data);
            return;
        }
        World& world = *session->world;
        for (int i = 0; i < 600 && !current_procedure<game::MenuProcedure>(world); ++i)
            world.frame(1.0 / 60);
        if (game::UserDataComponent* user = game::GF::UserData()) user->SetGAME_LEVEL(levelId);
        std::ostringstream out;
        bool driving = false;
        {
            // The autoplay starts the level as a player would; it is dropped before it drives.
            app::Autoplay play(world, {levelId, levelId}, out);
            for (int i = 0; i < 60 * 30 && !driving; ++i) {
                world.frame(1.0 / 60);
                play.AfterFrame();
                auto* game = current_procedure<game::GameProcedure>(world);
                auto* level = game ? game->LvEntity() : nullptr;
                auto* car = level ? level->CurVehicle() : nullptr;
                driving = car && car->CanControl();
            }
        }
        if (!driving) {
            state.SkipWithError("the level did not start");
        } else {
            for (int i = 0; i < 30; ++i) world.frame(1.0 / 60);  // the camera settles
            std::vector<uint8_t> px;
            int w = 0, h = 0;
            for (auto _ : state) {
                session->renderer->render();
                session->renderer->read_screen(px, w, h);
            }
            const FrameStats& f = session->renderer->last_frame();
            state.counters["draws"] = f.total_draw_calls();
            state.counters["casters"] = f.shadow_casters;
            state.counters["pixels"] = static_cast<double>(w) * h;
        }
    }
    fs::remove_all(data);
}
BENCHMARK(BM_LevelFrame)
    ->ArgNames({"level"})
    ->Arg(1)
    ->Arg(12)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond);

}  // namespace
