// Per-frame cost of the framework in a headless world: 200 shown entities (each a small
// node tree whose logic turns it every update), 1,000 live tweens on their nodes and on
// plain values, a queued event per frame with a handler, and a procedure that updates.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "framework/core/base_component.h"
#include "framework/core/event.h"
#include "framework/core/procedure_component.h"
#include "framework/runtime/entity_component.h"
#include "framework/runtime/entity_logic.h"
#include "framework/runtime/resource_component.h"
#include "tween/tween.h"

namespace {

namespace fs = std::filesystem;

class SpinLogic : public fw::EntityLogic {
  public:
    void OnUpdate(float elapsed, float) override {
        // An elapsed time of 1/60 s adds 1.5 degrees. The sum is kept here without wrapping, and
        // the rotation is rewritten from it on each update.
        angle_ += 90.f * elapsed;
        node().set_local_euler_angles({0, angle_, 0});
    }

  private:
    float angle_ = 0;
};

class PlayProcedure : public fw::ProcedureBase {
  public:
    void on_update(fw::ProcedureOwner&, float elapsed, float) override { seconds += elapsed; }
    float seconds = 0;
};

class TickEventArgs : public fw::GameEventArgs {
  public:
    static constexpr int EventId = fw::event_id_of("TickEventArgs");
    int Id() const override { return EventId; }
    // Resets the payload, so a reused object carries no old frame number.
    void Clear() override { frame = 0; }
    uint64_t frame = 0;
};

// An assets folder holding one entity template: a car-like tree of five nodes.
struct BenchAssets {
    BenchAssets() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("pp_bench_fw_" + std::to_string(rd()));
        // The path below root has to match what follows "Assets/" in the name given to
        // show_entity.
        const fs::path file = root / "MainGame/Templates/Entity/Car.json";
        // Opening an output stream does not create missing folders, so they must exist first.
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before the world reads it.
        std::ofstream(file) << R"({"name": "Car", "children": [
            {"name": "Graphics", "children": [{"name": "Body"}, {"name": "Wheels"}]},
            {"name": "Smoke", "position": [0, 0, -2]}]})";
    }
    ~BenchAssets() {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing, which must not
        // happen in a destructor.
        fs::remove_all(root, ec);
    }
    fs::path root;
};

void BM_FrameworkFrame(benchmark::State& state) {
    const int entity_count = static_cast<int>(state.range(0));
    const int tween_count = static_cast<int>(state.range(1));
    BenchAssets assets;
    engine::World world;
    // Declared after the world it refers to, so it is destroyed before it.
    tween::TweenManager tweens(world);
    world.set_service<tween::TweenManager>(&tweens);

    engine::Node& framework = world.create_node("Framework");
    world.begin_batch();
    auto& events = framework.add_component<fw::EventComponent>();
    auto& resources = framework.add_component<fw::ResourceComponent>();
    resources.set_mode(fw::ResourceMode::Package);
    resources.set_root(assets.root.string());
    auto& entities = framework.add_component<fw::EntityComponent>();
    auto& procedures = framework.add_component<fw::ProcedureComponent>();
    framework.add_component<fw::BaseComponent>();
    world.end_batch();
    std::vector<std::unique_ptr<fw::ProcedureBase>> list;
    list.push_back(std::make_unique<PlayProcedure>());
    procedures.set_procedures(std::move(list), "PlayProcedure");

    entities.logic_registry().add<SpinLogic>("SpinLogic");
    entities.add_entity_group("Cars", static_cast<size_t>(entity_count));
    for (int id = 1; id <= entity_count; ++id)
        entities.show_entity(id, "SpinLogic", "Assets/MainGame/Templates/Entity/Car.json", "Cars");
    // Gives the entities up to ten frames to appear and stops as soon as all are there. With none
    // asked for, no frame runs.
    for (int i = 0; i < 10 && entities.entity_count() < static_cast<size_t>(entity_count); ++i)
        world.frame(1.0 / 60);
    if (entities.entity_count() != static_cast<size_t>(entity_count)) {
        state.SkipWithError("the entities did not show");
        return;
    }

    // Tweens on the entities' nodes and on plain values, looping for ever.
    std::vector<float> values(static_cast<size_t>(tween_count));
    const auto shown = entities.get_all_loaded_entities();
    for (int i = 0; i < tween_count; ++i) {
        // Spreads the tweens round the entities, so any tween needs at least one entity. With
        // 1,000 tweens on 200 entities, index 7 gets tweens 7, 207, 407, 607 and 807. As 200
        // divides by 4, these are all of one kind, here the sequence.
        engine::Node& n = *shown[static_cast<size_t>(i) % shown.size()]->node();
        engine::Node& smoke = *n.find("Smoke");
        switch (i % 4) {
            case 0:
                tweens.move(n, {1, 0, 3}, 1.5f).set_loops(-1, tween::LoopType::Yoyo);
                break;
            case 1:
                tweens.scale(smoke, 1.2f, 0.7f).set_loops(-1).set_clock(tween::Clock::Real);
                break;
            case 2: {
                // The vector has its full size before the loop, so this reference, which both
                // lambdas keep, stays valid while more tweens are made.
                float& v = values[static_cast<size_t>(i)];
                tweens.to<float>([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 2.f)
                    .set_loops(-1)
                    .set_target(&n);
                break;
            }
            default: {
                // One loop lasts 0.5 s, a 0.3 s move and a 0.2 s pause, with the empty callback at
                // its end. The target is the template's own Smoke position raised by 1.
                auto s = tweens.sequence();
                s.append(tweens.move(smoke, {0, 1, -2}, 0.3f, tween::Space::Local))
                    .append_interval(0.2f)
                    .append_callback([] {})
                    .set_loops(-1)
                    .set_target(&smoke);
                break;
            }
        }
    }

    uint64_t heard = 0;
    events.subscribe(TickEventArgs::EventId,
                     [&heard](fw::EventSender, const fw::GameEventArgs&) { ++heard; });
    for (auto _ : state) {
        auto tick = events.acquire<TickEventArgs>();
        tick->frame = world.time().frame_count;
        // Fired before the frame, so that the frame has an event to deliver. The handler's count
        // ends up in the "events" counter.
        events.fire(nullptr, std::move(tick));
        world.frame(1.0 / 60);
    }
    state.counters["entities"] = static_cast<double>(entities.entity_count());
    state.counters["tweens"] = static_cast<double>(tweens.active_count());
    state.counters["events"] = static_cast<double>(heard);
    // The counters are read before this empties the world. The tweened values and the handler's
    // count are still alive here; left to scope exit, they would go before the world does.
    world.destroy_all();
    world.frame(0);
}
// The arguments are entities, then tweens. {0, 0} gives the framework's own cost, and {200, 0} set
// against {200, 1000} shows what the tweens add.
BENCHMARK(BM_FrameworkFrame)
    ->Args({200, 1000})
    ->Args({0, 0})
    ->Args({200, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
