/*
 * Finds or makes the shared picture for an asset name and sampling. For a drawn world, load reads
 * the bytes and load_bytes compares their hash and size with the entry's, decoding only when they
 * differ or the old picture is gone. For a world that is not drawn, load_deferred compares the
 * file's stamp instead and falls back to load when it has no stamp or no readable header. Entries
 * hold weak pointers, so a hit counts only if the lock succeeds.
 */
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

TexturePtr decode_picture(std::string bytes, std::string_view name, TextureSampling sampling) {
    TexturePtr t =
        Texture::decode(std::move(bytes), std::string(name));  // warns when it does not decode
    if (t) {
        t->repeat = sampling.repeat;
        t->mipmaps = sampling.mipmaps;
    }
    return t;
}

std::optional<std::string> read_picture(const AssetSource* assets, std::string_view name) {
    std::optional<std::string> bytes = assets ? assets->read(name) : std::nullopt;
    if (!bytes) log_warning("Texture '" + std::string(name) + "' not found");
    return bytes;
}

}  // namespace

TexturePtr TextureCache::load(const AssetSource* assets, std::string_view asset_name,
                              TextureSampling sampling, std::optional<uint64_t> frame) {
    Key key{std::string(asset_name), sampling};
    // Without a frame this shortcut is skipped and the bytes are read at each call.
    if (frame)
        if (auto it = entries_.find(key); it != entries_.end() && it->second.read_frame == frame)
            if (TexturePtr t = it->second.texture.lock()) return t;
    std::optional<std::string> bytes = read_picture(assets, asset_name);
    TexturePtr t = bytes ? load_bytes(asset_name, std::move(*bytes), sampling) : nullptr;
    // load_bytes knows no frame: it leaves a new entry without one and does not touch a matching
    // entry's, so the frame is recorded here after it.
    if (t) entries_[key].read_frame = frame;
    return t;
}

TexturePtr TextureCache::load_deferred(World& world, std::string_view asset_name,
                                       TextureSampling sampling) {
    const AssetSource* assets = world.assets();
    const uint64_t frame = world.time().frame_count;
    Key key{std::string(asset_name), sampling};
    auto it = entries_.find(key);
    // An entry without a stamp came from load or load_bytes and does not qualify here; if the
    // fallback below is taken, load makes its own check for the frame.
    if (it != entries_.end() && it->second.stamp && it->second.read_frame == frame)
        if (TexturePtr t = it->second.texture.lock()) return t;
    std::optional<AssetStamp> stamp = assets ? assets->stamp(asset_name) : std::nullopt;
    if (!stamp) return load(assets, asset_name, sampling, frame);
    if (it != entries_.end() && it->second.stamp == stamp)
        if (TexturePtr t = it->second.texture.lock()) {
            // The file is unchanged since an earlier frame. Renewing the frame lets later calls in
            // this one return above without asking for the stamp again.
            it->second.read_frame = frame;
            return t;
        }
    // A PNG's size is in its first 33 bytes; other formats may need more.
    constexpr size_t kHeaderBytes = 4096;
    const std::optional<std::string> head = read_file_prefix(stamp->path, kHeaderBytes);
    const std::optional<Texture::Size> size = head ? Texture::header_size(*head) : std::nullopt;
    if (!size) return load(assets, asset_name, sampling, frame);
    // The picture can outlive the cache and its world, so the reader holds a raw world pointer but
    // tests `alive` before using it. Once the cache is gone, the read gives nullopt and the pixels
    // become transparent.
    auto read = [alive = std::weak_ptr<const char>(alive_), world = &world,
                 name = key.name]() -> std::optional<std::string> {
        const AssetSource* source = alive.expired() ? nullptr : world->assets();
        return source ? source->read(name) : std::nullopt;
    };
    TexturePtr t = Texture::deferred(size->width, size->height, std::move(read), key.name);
    t->repeat = sampling.repeat;
    t->mipmaps = sampling.mipmaps;
    t->release_after_upload = true;
    ++decodes_;
    forget_unused();
    // Hash and size stay 0 because the whole file has not been read. `it` must not be used from
    // the sweep above onwards, since the sweep may have erased its entry.
    entries_[std::move(key)] = {0, 0, t, frame, std::move(stamp)};
    return t;
}

TexturePtr TextureCache::load_bytes(std::string_view asset_name, std::string bytes,
                                    TextureSampling sampling) {
    // Taken before the bytes are moved into the decoder. The entry keeps these two values in place
    // of the bytes.
    const size_t hash = std::hash<std::string>{}(bytes), size = bytes.size();
    Key key{std::string(asset_name), sampling};
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.hash == hash && it->second.size == size)
        if (TexturePtr t = it->second.texture.lock()) return t;
    TexturePtr t = decode_picture(std::move(bytes), asset_name, sampling);
    // A failed decode returns before the map is touched, so an earlier entry under this key stays.
    if (!t) return nullptr;
    // Shared, so never changed: once on the GPU its CPU copy can go (headless keeps it).
    t->release_after_upload = true;
    ++decodes_;
    forget_unused();
    entries_[std::move(key)] = {hash, size, t, std::nullopt, std::nullopt};
    return t;
}

size_t TextureCache::live_count() const {
    // Expired entries stay in the map until the next new picture sweeps them out, so the map's own
    // size could count too many.
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](auto& e) { return !e.second.texture.expired(); }));
}

void TextureCache::forget_unused() {
    std::erase_if(entries_, [](auto& e) { return e.second.texture.expired(); });
}

TexturePtr load_texture(World& world, std::string_view asset_name, TextureSampling sampling) {
    if (TextureCache* cache = world.service<TextureCache>())
        return world.drawn()
                   ? cache->load(world.assets(), asset_name, sampling, world.time().frame_count)
                   : cache->load_deferred(world, asset_name, sampling);
    // With no cache, two calls for one name make two separate pictures, and release_after_upload
    // stays off.
    std::optional<std::string> bytes = read_picture(world.assets(), asset_name);
    return bytes ? decode_picture(std::move(*bytes), asset_name, sampling) : nullptr;
}

TexturePtr load_texture_bytes(World& world, std::string_view asset_name, std::string bytes,
                              TextureSampling sampling) {
    if (TextureCache* cache = world.service<TextureCache>())
        return cache->load_bytes(asset_name, std::move(bytes), sampling);
    return decode_picture(std::move(bytes), asset_name, sampling);
}

}  // namespace engine
