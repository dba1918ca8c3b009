#pragma once
// SpriteAtlas: named sprites cut from one picture (the car icons). Its asset is a JSON
// object naming the picture and each sprite's pixel rectangle (origin top-left, y down):
//   {"texture": "Assets/MainGame/Textures/CarIcons.png",
//    "sprites": {"car_01": [0, 0, 128, 128], "car_02": [128, 0, 128, 128]}}
// A single sprite asset has the same shape without "sprites":
//   {"texture": "...png", "rect": [x, y, w, h], "pivot": [0.5, 0.5], "pixels_per_unit": 100}
// ("rect" missing or empty: the whole picture).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class SpriteAtlas {
  public:
    // The sprite of that name, or null.
    engine::SpritePtr GetSprite(std::string_view name) const;
    size_t spriteCount() const { return sprites_.size(); }
    const engine::TexturePtr& texture() const { return texture_; }

    // Reads the JSON text; `read_texture` turns the picture's asset name into its texture.
    // Null when the text is not an atlas (no "texture" and "sprites" object), when a
    // rectangle is malformed or when the picture does not load.
    using TextureReader = std::function<engine::TexturePtr(const std::string& asset_name)>;
    static std::shared_ptr<SpriteAtlas> Parse(std::string_view json,
                                              const TextureReader& read_texture);
    // A single sprite asset in the form above; null when the text is not one.
    static engine::SpritePtr ParseSprite(std::string_view json, const TextureReader& read_texture);

  private:
    engine::TexturePtr texture_;
    std::map<std::string, engine::SpritePtr, std::less<>> sprites_;
};

using SpriteAtlasPtr = std::shared_ptr<SpriteAtlas>;

}  // namespace game
