#pragma once
// Pictures of 3D materials shared by asset name: every renderer that names the same file with
// the same sampling draws the one decoded texture (one CPU copy, one GPU upload), however many
// lot signs, kerbs or pads of a level show it.
//
// The cache holds its pictures weakly: a picture goes with its last user (the level that
// showed it is left), so the cache never keeps what no scene shows. The bytes are read again
// at a load in a later frame so that a file whose bytes changed (an updated resource) is
// decoded anew; the old picture stays with whoever still holds it. Within one frame (a level
// built with its hundred kerbs naming one picture) a picture is read once. A shared picture
// is never changed in place: a GPU backend drops its CPU copy once uploaded.
//
// The renderer owns one and publishes it as the world's TextureCache service; the UI system's
// pictures come through it too, so a picture both show is one texture.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace engine {

class AssetSource;
class World;

struct TextureSampling {
    bool repeat = false;
    bool mipmaps = false;
    auto operator<=>(const TextureSampling&) const = default;
};

class TextureCache {
  public:
    // The picture of `asset_name` read through `assets`, made at its first use or when its
    // bytes changed; nullptr (after a warning naming it) when it is missing or does not decode.
    // Given the frame it is asked in, a picture read earlier in that frame is not read again.
    TexturePtr load(const AssetSource* assets, std::string_view asset_name,
                    TextureSampling sampling = {}, std::optional<uint64_t> frame = std::nullopt);
    // The same for `bytes` a caller read itself (through the resource manager).
    TexturePtr load_bytes(std::string_view asset_name, std::string bytes,
                          TextureSampling sampling = {});
    // Pictures still in use somewhere (tests).
    size_t live_count() const;
    // Pictures made since the cache was made (tests, benchmarks); each decodes its pixels
    // at their first read.
    uint64_t decode_count() const { return decodes_; }

  private:
    struct Key {
        std::string name;
        TextureSampling sampling;
        auto operator<=>(const Key&) const = default;
    };
    struct Entry {
        size_t hash = 0, size = 0;
        std::weak_ptr<Texture> texture;
        std::optional<uint64_t> read_frame;  // the frame its bytes were last read in
    };
    void forget_unused();

    std::map<Key, Entry> entries_;
    uint64_t decodes_ = 0;
};

// A picture through `world`'s TextureCache service, or decoded on its own when the world has
// none (a world without a renderer).
TexturePtr load_texture(World& world, std::string_view asset_name, TextureSampling sampling = {});
// The picture of `bytes` read under `asset_name`, through the cache when the world has one.
TexturePtr load_texture_bytes(World& world, std::string_view asset_name, std::string bytes,
                              TextureSampling sampling = {});

}  // namespace engine
