#pragma once
// Small binary glTF (.glb) files made in memory for tests and benchmarks, so no binary
// fixture needs to be kept. The model, as a modelling tool would export it (right-handed,
// +Y up, front along +Z, so +X is the model's left):
//
//   Car    (mesh "Cube": a box of `size`, material "Paint": red, a 2x2 texture)
//     Wheels
//       FL  at (+0.8, -0.3, +1.2): the front left wheel
//     Lights
//       Head (mesh "Lamp", material "Lamp": emissive yellow), turned +90 degrees about Y
//
// `json` and `bin` are open for tests to damage before `bytes()` (or `text()`) packs them.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/memory_assets.h"

namespace test_gltf {

// Files by asset name, for worlds that load the models made here.
using test_support::MemoryAssets;

struct Glb {
    nlohmann::json json;
    std::string bin;

    // The .glb file: header, JSON chunk, BIN chunk (each padded to 4 bytes).
    std::string bytes() const {
        std::string text = json.dump();
        while (text.size() % 4) text += ' ';
        std::string data = bin;
        while (data.size() % 4) data += '\0';
        std::string out;
        auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(0x46546C67);  // "glTF"
        u32(2);
        u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + data.size()));
        u32(static_cast<uint32_t>(text.size()));
        u32(0x4E4F534A);  // "JSON"
        out += text;
        u32(static_cast<uint32_t>(data.size()));
        u32(0x004E4942);  // "BIN\0"
        out += data;
        return out;
    }

    // The same model as a .gltf text: the binary chunk becomes buffer 0's base64 "data:"
    // address (unless a test gave buffer 0 an address of its own).
    std::string text() const {
        static const char digits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string b64;
        for (size_t i = 0; i < bin.size(); i += 3) {
            uint32_t v = static_cast<unsigned char>(bin[i]) << 16;
            if (i + 1 < bin.size()) v |= static_cast<unsigned char>(bin[i + 1]) << 8;
            if (i + 2 < bin.size()) v |= static_cast<unsigned char>(bin[i + 2]);
            b64 += digits[v >> 18 & 63];
            b64 += digits[v >> 12 & 63];
            b64 += i + 1 < bin.size() ? digits[v >> 6 & 63] : '=';
            b64 += i + 2 < bin.size() ? digits[v & 63] : '=';
        }
        nlohmann::json j = json;
        if (!j["buffers"][0].contains("uri"))
            j["buffers"][0]["uri"] = "data:application/octet-stream;base64," + b64;
        return j.dump();
    }
};

namespace detail {

inline void append(std::string& bin, const void* p, size_t n) {
    bin.append(static_cast<const char*>(p), n);
    while (bin.size() % 4) bin += '\0';
}

// A 2x2 24-bit BMP: red, green / blue, white (stb_image reads BMP as well as PNG).
inline std::string tiny_bmp() {
    const uint8_t rows[2][8] = {{255, 0, 0, 255, 255, 255, 0, 0},  // bottom row: blue, white (BGR)
                                {0, 0, 255, 0, 255, 0, 0, 0}};     // top row: red, green
    std::string b = "BM";
    auto u32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&b](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    u32(14 + 40 + 16);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(16);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    b.append(reinterpret_cast<const char*>(rows), sizeof rows);
    return b;
}

}  // namespace detail

// The car above. Each face of the box is split into `subdivisions` x `subdivisions` quads
// (12 * subdivisions^2 triangles), for benchmarks that want a heavier mesh.
inline Glb make_car(float size = 1.0f, int subdivisions = 1) {
    using nlohmann::json;
    std::vector<float> pos, nrm, uv;
    std::vector<uint32_t> idx;
    const int axes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    for (int f = 0; f < 6; ++f) {
        const float sign = f % 2 ? -1.0f : 1.0f;
        // n along axis a; u, v across it with u x v = n, so corners go counter-clockwise.
        const int a = axes[f][0], b = axes[f][1], c = axes[f][2];
        const uint32_t base = static_cast<uint32_t>(pos.size() / 3);
        const int s = subdivisions;
        for (int j = 0; j <= s; ++j)
            for (int i = 0; i <= s; ++i) {
                float p[3], n[3] = {0, 0, 0};
                const float u = -0.5f + float(i) / s, v = -0.5f + float(j) / s;
                p[a] = 0.5f * sign;
                p[b] = u * sign;
                p[c] = v;
                n[a] = sign;
                for (int k = 0; k < 3; ++k) pos.push_back(p[k] * size), nrm.push_back(n[k]);
                uv.push_back(float(i) / s);
                uv.push_back(float(j) / s);
            }
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i) {
                const uint32_t q = base + j * (s + 1) + i;
                idx.insert(idx.end(), {q, q + 1, q + s + 2, q, q + s + 2, q + s + 1});
            }
    }
    const size_t vertices = pos.size() / 3;
    const bool wide = vertices > 65535;
    std::vector<uint16_t> idx16(idx.begin(), idx.end());

    Glb g;
    std::vector<json> views;
    auto view = [&](const void* p, size_t n) {
        views.push_back({{"buffer", 0}, {"byteOffset", g.bin.size()}, {"byteLength", n}});
        detail::append(g.bin, p, n);
        return static_cast<int>(views.size() - 1);
    };
    const int vp = view(pos.data(), pos.size() * 4);
    const int vn = view(nrm.data(), nrm.size() * 4);
    const int vu = view(uv.data(), uv.size() * 4);
    const int vi = wide ? view(idx.data(), idx.size() * 4) : view(idx16.data(), idx16.size() * 2);
    const std::string bmp = detail::tiny_bmp();
    const int vimg = view(bmp.data(), bmp.size());

    const float h = 0.5f * size;
    g.json = {
        {"asset", {{"version", "2.0"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {0}}}}},
        {"nodes",
         {{{"name", "Car"}, {"mesh", 0}, {"children", {1, 2}}},
          {{"name", "Wheels"}, {"children", {3}}},
          {{"name", "Lights"}, {"children", {4}}},
          {{"name", "FL"}, {"translation", {0.8, -0.3, 1.2}}},
          {{"name", "Head"},
           {"mesh", 1},
           {"translation", {0.0, 0.0, 1.0}},
           {"scale", {0.2, 0.2, 0.2}},
           {"rotation", {0.0, 0.70710678, 0.0, 0.70710678}}}}},
        {"meshes",
         {{{"name", "Cube"},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"TEXCOORD_0", 2}}},
              {"indices", 3},
              {"material", 0}}}}},
          {{"name", "Lamp"},
           {"primitives",
            {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}},
              {"indices", 3},
              {"material", 1}}}}}}},
        {"materials",
         {{{"name", "Paint"},
           {"pbrMetallicRoughness",
            {{"baseColorFactor", {0.8, 0.1, 0.1, 1.0}},
             {"baseColorTexture", {{"index", 0}}},
             {"metallicFactor", 0.3},
             {"roughnessFactor", 0.6}}}},
          {{"name", "Lamp"},
           {"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 1.0, 0.8, 1.0}}}},
           {"emissiveFactor", {1.0, 0.9, 0.2}}}}},
        {"textures", {{{"source", 0}}}},
        {"images", {{{"name", "Tiny"}, {"bufferView", vimg}, {"mimeType", "image/bmp"}}}},
        {"accessors",
         {{{"bufferView", vp},
           {"componentType", 5126},
           {"count", vertices},
           {"type", "VEC3"},
           {"min", {-h, -h, -h}},
           {"max", {h, h, h}}},
          {{"bufferView", vn}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC3"}},
          {{"bufferView", vu}, {"componentType", 5126}, {"count", vertices}, {"type", "VEC2"}},
          {{"bufferView", vi},
           {"componentType", wide ? 5125 : 5123},
           {"count", idx.size()},
           {"type", "SCALAR"}}}},
        {"bufferViews", views},
        {"buffers", {{{"byteLength", g.bin.size()}}}},
    };
    return g;
}

}  // namespace test_gltf
