#pragma once
// Sprites: a part of a texture with a pivot, drawn as a quad in its node's XY plane facing
// -Z (towards a camera looking along +Z). 100 texture pixels make one metre by default.
#include <memory>
#include <string>

#include "engine/core/screen.h"
#include "engine/render/render_component.h"

namespace engine {

struct Sprite {
    std::string name;
    TexturePtr texture;
    // The sprite's pixels in the texture, origin at the texture's top-left corner, y down.
    // A zero width or height means the whole texture.
    PixelRect rect;
    Vec2 pivot{0.5f, 0.5f};  // fraction of the rect, (0, 0) bottom-left
    float pixels_per_unit = 100;

    // The rect actually used (the whole texture for an empty rect).
    PixelRect resolved_rect() const;
    // Size in metres.
    Vec2 world_size() const;
};

using SpritePtr = std::shared_ptr<Sprite>;

// Draws a sprite tinted by `color`. A material float "_Progress" (0..1) fills it from its
// bottom edge upwards: only that fraction of its height is drawn (the parking lot's fill).
class SpriteRenderer : public RenderComponent {
  public:
    SpriteRenderer();
    SpritePtr sprite;
    Color color = Color::white();
    bool flip_x = false, flip_y = false;

    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;
    // The quad as drawn now (node-local metres); empty without a sprite.
    Mesh build_mesh() const;

  protected:
    // A template's sprite texture becomes the sprite's own texture.
    void use_loaded_texture(const std::string& parameter, TexturePtr texture) override;
};

}  // namespace engine
