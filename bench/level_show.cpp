// Showing a level in a headless session of the real program, from the show request to the
// level on screen (its pieces built, its car spawned), as the menu's preview shows it:
//   BM_LevelShow/replay:1   the level just left again: the Level group's pool gives back
//                           its hidden instance (what a replay from the result screen does).
//   BM_LevelShow/replay:0   another level each time: built from its template (the pool keeps
//                           one level, so the one left before is freed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "app/paths.h"
#include "app/session.h"
#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "framework/core/procedure_component.h"
#include "game/core/gf.h"
#include "game/core/utility_ext.h"
#include "game/flow/menu_procedure.h"
#include "game/level/entity_extension.h"
#include "game/level/level_entity.h"

namespace {

namespace fs = std::filesystem;

void BM_LevelShow(benchmark::State& state) {
    const bool replay = state.range(0) != 0;
    engine::set_log_threshold(engine::LogLevel::Error);
    std::random_device rd;
    const fs::path data = fs::temp_directory_path() / ("pp_bench_level_" + std::to_string(rd()));
    auto audio = engine::make_audio_device(true);
    auto session = app::Session::start(app::default_assets_dir(), data.string(), nullptr, *audio);
    if (!session) {
        state.SkipWithError("the session did not start");
        return;
    }
    engine::World& world = *session->world;
    auto menuReady = [&] {
        auto* p = world.service<fw::ProcedureComponent>();
        auto* menu = p ? dynamic_cast<game::MenuProcedure*>(p->current_procedure()) : nullptr;
        return menu && menu->IsReady();
    };
    for (int i = 0; i < 1200 && !menuReady(); ++i) world.frame(1.0 / 60);
    fw::EntityComponent* entities = game::GF::Entity();
    if (!menuReady() || !entities) {
        state.SkipWithError("the menu did not come");
        return;
    }
    int shown = 0, frames = 0, shows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        entities->hide_all_loaded_entities();
        world.frame(1.0 / 60);  // what the hide freed goes at the end of this frame
        const char* level = replay || shows % 2 == 1 ? "Level1" : "Level2";
        fw::ParamDictPtr parms = fw::make_params();
        parms->set(std::string(game::EntityParmKey::IsPreview), true);
        state.ResumeTiming();
        shown = game::EntityExtension::ShowEntity<game::LevelEntity>(
            *entities, game::UtilityExt::Path::GetEntityPath(level),
            game::Const::EntityGroup::Level, parms);
        for (int i = 0; i < 120 && !entities->has_entity(shown); ++i, ++frames)
            world.frame(1.0 / 60);
        ++shows;
        if (!entities->has_entity(shown)) {
            state.SkipWithError("the level was not shown");
            break;
        }
    }
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    session.reset();
    fs::remove_all(data);
}
BENCHMARK(BM_LevelShow)->ArgName("replay")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
