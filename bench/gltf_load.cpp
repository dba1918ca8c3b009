// Loading a glTF model of a few thousand triangles: cold (parsed every time) and cached
// (the same bytes again: read and hashed, not parsed).
#include <benchmark/benchmark.h>

#include "engine/render/model.h"
#include "support/gltf_fixture.h"

namespace {

constexpr const char* kAsset = "Assets/Models/Car.glb";

// A car whose body has 12 * 16 * 16 = 3072 triangles (and a lamp as many).
test_gltf::MemoryAssets make_assets() {
    test_gltf::MemoryAssets assets;
    assets.files[kAsset] = test_gltf::make_car(1.0f, 16).bytes();
    return assets;
}

void BM_GltfLoadCold(benchmark::State& state) {
    const test_gltf::MemoryAssets assets = make_assets();
    for (auto _ : state) {
        engine::clear_model_cache();
        engine::ModelPtr m = engine::load_model(&assets, kAsset);
        benchmark::DoNotOptimize(m);
    }
    state.counters["triangles"] =
        static_cast<double>(engine::load_model(&assets, kAsset)->triangle_count());
    state.counters["bytes"] = static_cast<double>(assets.files.at(kAsset).size());
}
BENCHMARK(BM_GltfLoadCold)->Unit(benchmark::kMicrosecond);

void BM_GltfLoadCached(benchmark::State& state) {
    const test_gltf::MemoryAssets assets = make_assets();
    engine::clear_model_cache();
    engine::load_model(&assets, kAsset);
    for (auto _ : state) {
        engine::ModelPtr m = engine::load_model(&assets, kAsset);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_GltfLoadCached)->Unit(benchmark::kMicrosecond);

}  // namespace
