/*
 * Turns the JSON text of a sprite sheet, or of one sprite, into sprites that share the texture
 * returned by the caller's reader. Both parsers first reduce the text to an object or null, then
 * load the picture, then check the remaining fields. A malformed field gives null for the whole
 * result, so a caller never holds a half-read atlas. Lookups by name afterwards touch only the map
 * and load nothing.
 */
#include "game/ui/sprite_atlas.h"

#include "platform/json.h"

namespace game {

namespace {

// [x, y, w, h] of non-negative numbers.
bool ReadRect(const nlohmann::json& j, engine::PixelRect& out) {
    if (!j.is_array() || j.size() != 4) return false;
    for (const auto& v : j)
        if (!v.is_number() || v.get<float>() < 0) return false;
    // Written only after all four numbers have passed, so a failed read leaves the caller's
    // rectangle as it was.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
    return true;
}

nlohmann::json ParseObject(std::string_view text) {
    // The false turns exceptions off: broken text yields a discarded value, which is no object and
    // so ends up null, as an array or a bare number does.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json();
}

engine::TexturePtr ReadTexture(const nlohmann::json& j,
                               const SpriteAtlas::TextureReader& read_texture) {
    // The reader is tested too, because calling an empty std::function throws.
    if (!j.contains("texture") || !j["texture"].is_string() || !read_texture) return nullptr;
    return read_texture(j["texture"].get<std::string>());
}

}  // namespace

engine::SpritePtr SpriteAtlas::GetSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Parse(std::string_view json,
                                                const TextureReader& read_texture) {
    const nlohmann::json j = ParseObject(json);
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_object()) return nullptr;
    engine::TexturePtr texture = ReadTexture(j, read_texture);
    if (!texture) return nullptr;
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->texture_ = texture;
    for (auto& [name, rect] : j["sprites"].items()) {
        auto sprite = std::make_shared<engine::Sprite>();
        // One bad rectangle rejects the whole atlas, including the sprites already read.
        if (!ReadRect(rect, sprite->rect)) return nullptr;
        sprite->name = name;
        sprite->texture = texture;
        atlas->sprites_.emplace(name, std::move(sprite));
    }
    return atlas;
}

engine::SpritePtr SpriteAtlas::ParseSprite(std::string_view json,
                                           const TextureReader& read_texture) {
    const nlohmann::json j = ParseObject(json);
    // A "sprites" key of any type marks the text as an atlas, which is refused here.
    if (!j.is_object() || j.contains("sprites")) return nullptr;
    engine::TexturePtr texture = ReadTexture(j, read_texture);
    if (!texture) return nullptr;
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->texture = texture;
    sprite->name = texture->name();
    // Without "rect" the sprite keeps its default rectangle; a "rect" that is present must be
    // valid.
    if (j.contains("rect") && !ReadRect(j["rect"], sprite->rect)) return nullptr;
    if (j.contains("pivot")) {
        const auto& p = j["pivot"];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            return nullptr;
        sprite->pivot = {p[0].get<float>(), p[1].get<float>()};
    }
    if (j.contains("pixels_per_unit")) {
        if (!j["pixels_per_unit"].is_number() || j["pixels_per_unit"].get<float>() <= 0)
            return nullptr;
        sprite->pixels_per_unit = j["pixels_per_unit"].get<float>();
    }
    return sprite;
}

}  // namespace game
