// A whole level played by the autopilot in a headless session of the real program: from
// the menu's tap on the scene through the drive and the result screens back to the menu.
// Reports game seconds of play per wall second and per CPU second of the process (the
// virtual clock runs as fast as the CPU allows, so this is how much faster than real time
// headless runs and tests go; the CPU figure is the steadier one on a busy machine).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/autoplay.h"
#include "app/paths.h"
#include "app/session.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "framework/core/procedure_component.h"
#include "game/core/gf.h"
#include "game/core/user_data_component.h"
#include "game/flow/menu_procedure.h"

namespace {

namespace fs = std::filesystem;

// CPU seconds the process has used, every thread counted.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_AutoplayLevel(benchmark::State& state) {
    const int levelId = static_cast<int>(state.range(0));
    engine::set_log_threshold(engine::LogLevel::Error);
    std::random_device rd;
    const fs::path data = fs::temp_directory_path() / ("pp_bench_autoplay_" + std::to_string(rd()));
    auto audio = engine::make_audio_device(true);
    double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(data);
        auto session =
            app::Session::start(app::default_assets_dir(), data.string(), nullptr, *audio);
        if (!session) {
            state.SkipWithError("the session did not start");
            break;
        }
        engine::World& world = *session->world;
        // To the menu, with the level to play made the current one.
        for (int i = 0; i < 600; ++i) {
            world.frame(1.0 / 60);
            auto* p = world.service<fw::ProcedureComponent>();
            if (p && dynamic_cast<game::MenuProcedure*>(p->current_procedure())) break;
        }
        if (game::UserDataComponent* user = game::GF::UserData()) user->SetGAME_LEVEL(levelId);
        state.ResumeTiming();

        std::ostringstream out;
        const double startGame = world.time().time;
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = ProcessCpuSeconds();
        {
            app::Autoplay play(world, {levelId, levelId}, out);
            for (int i = 0; i < 60 * 600; ++i) {
                world.frame(1.0 / 60);
                if (std::optional<int> done = play.AfterFrame()) {
                    if (*done != 0) state.SkipWithError(out.str().c_str());
                    break;
                }
            }
        }
        cpuSeconds += ProcessCpuSeconds() - startCpu;
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += world.time().time - startGame;
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    fs::remove_all(data);
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["game_s_per_cpu_s"] = cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0;
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoplayLevel)->Arg(1)->Arg(10)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
