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
// In a world that is not drawn, a picture is sized from the first bytes of its file and reads
// its file only at the first read of its pixels, which such a world never makes: a session
// with no window reads and holds no picture's bytes. It is the same picture while its file
// keeps its identity (AssetSource::stamp).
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

#include "engine/core/file_cache.h"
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
    // For a world that is not drawn: the picture of `asset_name` in `world`'s asset source,
    // sized from its file's header, its bytes read through the world's asset source of the
    // time at the first read of its pixels (the world outlives the cache: its renderer owns
    // the cache). A source without files (no stamp) or a header that does not read from the
    // first bytes loads as load() does.
    TexturePtr load_deferred(World& world, std::string_view asset_name,
                             TextureSampling sampling = {});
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
        std::optional<AssetStamp> stamp;     // of the file a deferred picture reads
    };
    void forget_unused();

    std::map<Key, Entry> entries_;
    uint64_t decodes_ = 0;
    // Deferred pictures read their bytes only while the cache (and so its world) is there.
    std::shared_ptr<const char> alive_ = std::make_shared<const char>();
};

// A picture through `world`'s TextureCache service, or decoded on its own when the world has
// none (a world without a renderer).
TexturePtr load_texture(World& world, std::string_view asset_name, TextureSampling sampling = {});
// The picture of `bytes` read under `asset_name`, through the cache when the world has one.
TexturePtr load_texture_bytes(World& world, std::string_view asset_name, std::string bytes,
                              TextureSampling sampling = {});

}  // namespace engine
