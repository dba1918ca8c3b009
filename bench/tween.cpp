// Per-frame cost of live tweens, and the cost of making and killing them by target.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/world.h"
#include "tween/tween.h"

namespace {

// `count` tweens that loop for ever: node moves and scales, plain values, and sequences.
void make_live_tweens(tween::TweenManager& tweens, engine::World& world, int count,
                      std::vector<float>& values) {
    // The vector gets its full size before the loop because case 2 keeps references to its
    // elements; growing it while those tweens live would leave them dangling.
    values.assign(static_cast<size_t>(count), 0.f);
    for (int i = 0; i < count; ++i) {
        engine::Node& n = world.create_node("N");
        // The remainder deals the four kinds out evenly: a count of 100 gives 25 of each, with i =
        // 0, 4, 8 and so on as moves.
        switch (i % 4) {
            case 0:
                tweens.move(n, {1, 2, 3}, 1.5f).set_loops(-1, tween::LoopType::Yoyo);
                break;
            case 1:
                tweens.scale(n, 2.f, 0.7f).set_loops(-1).set_clock(tween::Clock::Real);
                break;
            case 2: {
                float& v = values[static_cast<size_t>(i)];
                tweens.to<float>([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 2.f)
                    .set_loops(-1)
                    .set_target(&n);
                break;
            }
            default: {
                auto s = tweens.sequence();
                s.append(tweens.move(n, {0, 1, 0}, 0.3f))
                    .append_interval(0.2f)
                    .append(tweens.rotate(n, {0, 90, 0}, 0.3f))
                    .append_callback([] {})
                    .set_loops(-1)
                    .set_target(&n);
                break;
            }
        }
    }
}

void BM_TweenFrame(benchmark::State& state) {
    engine::World world;
    tween::TweenManager tweens(world);
    std::vector<float> values;
    make_live_tweens(tweens, world, static_cast<int>(state.range(0)), values);
    // Only the frame is timed; the tweens are made before the loop and repeat without end, so
    // later iterations do not run out of work.
    for (auto _ : state) world.frame(1.0 / 60);
    state.counters["tweens"] = static_cast<double>(tweens.active_count());
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TweenMakeAndKillByTarget(benchmark::State& state) {
    engine::World world;
    tween::TweenManager tweens(world);
    engine::Node& n = world.create_node("N");
    // The values are never read. The ten addresses serve as ten distinct targets.
    int owners[10];
    for (auto _ : state) {
        // Each owner gets 100 of the 1000 tweens: i = 0, 10 ... 990 go to owners[0]. No frame runs
        // in between, so this measures bookkeeping and not animation.
        for (int i = 0; i < 1000; ++i) tweens.move(n, {1, 0, 0}, 1).set_target(&owners[i % 10]);
        // Going over all ten owners covers each tween made in this pass. DoNotOptimize keeps the
        // compiler from discarding the result of kill.
        for (auto& o : owners) benchmark::DoNotOptimize(tweens.kill(&o));
    }
}
BENCHMARK(BM_TweenMakeAndKillByTarget)->Unit(benchmark::kMicrosecond);

}  // namespace
