#include "world_art.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "canvas.h"

namespace art {

namespace {

// A repeatable hash of a lattice point into [0, 1).
float hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Value noise on a lattice of `period` cells across the picture, wrapping at its edges so
// the picture tiles; (u, v) in [0, 1).
float tiled_noise(float u, float v, int period, uint32_t seed) {
    const float x = u * period, y = v * period;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        return hash(((i % period) + period) % period, ((j % period) + period) % period, seed);
    };
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float sx = smooth(fx), sy = smooth(fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves of tiled noise, 0..1 around 0.5.
float fbm(float u, float v, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 0, amp = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tiled_noise(u, v, period << o, seed + static_cast<uint32_t>(o));
        weight += amp;
        amp *= 0.5f;
    }
    return sum / weight;
}

RGBA shade(RGBA c, float k) {
    return {c.r * k, c.g * k, c.b * k, 1};
}

bool save(const Canvas& c, const std::string& out_dir, const std::string& name) {
    const std::string path = out_dir + "/World/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (c.save_png(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// Fine grain with soft, darker patches and a few light stones: asphalt seen from a few
// metres up. One tile covers 4 m of ground.
Canvas asphalt() {
    constexpr int kSize = 256;
    Canvas c(kSize, kSize);
    const RGBA base = hex(0x686E78);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
            const float patches = fbm(u, v, 4, 3, 11);
            const float grain = hash(x, y, 5);
            float k = 0.9f + 0.16f * (patches - 0.5f) * 2 + 0.09f * (grain - 0.5f);
            if (grain > 0.985f) k += 0.18f;  // a light stone
            c.at(x, y) = shade(base, k);
        }
    return c;
}

// Lawn: two greens in broad soft patches with a fine blade grain.
Canvas grass() {
    constexpr int kSize = 128;
    Canvas c(kSize, kSize);
    const RGBA light = hex(0x86C766), dark = hex(0x6AAF52);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
            const float patches = fbm(u, v, 3, 3, 21);
            const float grain = hash(x, y, 9);
            RGBA col = mix(dark, light, std::clamp(patches * 1.6f - 0.3f, 0.0f, 1.0f));
            c.at(x, y) = shade(col, 0.95f + 0.1f * grain);
        }
    return c;
}

// Pavement: light square slabs, 2 x 2 per tile (one tile covers 2 m), with thin joints.
Canvas pavement() {
    constexpr int kSize = 128, kSlab = kSize / 2;
    Canvas c(kSize, kSize);
    const RGBA slab = hex(0xC2BEB5), joint = hex(0x9C978D);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int sx = x % kSlab, sy = y % kSlab;
            const bool edge = sx < 2 || sy < 2;
            const float tint = hash(x / kSlab, y / kSlab, 31);
            const float grain = hash(x, y, 33);
            RGBA col = edge ? joint : shade(slab, 0.96f + 0.05f * tint);
            c.at(x, y) = shade(col, 0.97f + 0.05f * grain);
        }
    return c;
}

// Kerb stripes: red and white halves along the picture's width (one tile per metre of
// kerb), with a darker lower band where the side meets the road.
Canvas kerb() {
    constexpr int kW = 64, kH = 16;
    Canvas c(kW, kH);
    const RGBA red = hex(0xE8473C), white = hex(0xF5F3EE);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            RGBA col = x < kW / 2 ? red : white;
            const float grain = hash(x, y, 41);
            c.at(x, y) = shade(col, 0.96f + 0.06f * grain);
        }
    return c;
}

}  // namespace

int draw_world_art(const std::string& out_dir) {
    int failures = 0;
    failures += !save(asphalt(), out_dir, "asphalt.png");
    failures += !save(grass(), out_dir, "grass.png");
    failures += !save(pavement(), out_dir, "pavement.png");
    failures += !save(kerb(), out_dir, "kerb.png");
    return failures;
}

}  // namespace art
