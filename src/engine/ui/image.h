#pragma once
// Images (sprites: simple, sliced, radial fill) and raw images (any texture, render
// textures included, with a uv rect).
#include <functional>
#include <string>

#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 2 };

class Image : public Graphic {
  public:
    SpritePtr sprite;  // nullptr: a plain (or rounded) colour rectangle
    ImageType type = ImageType::Simple;
    // Filled: the part shown, 0..1, swept clockwise (or counter-clockwise) from the top
    // around the rect's centre (a 360 degree radial fill).
    float fill_amount = 1;
    bool fill_clockwise = true;
    bool preserve_aspect = false;  // Simple: fit the sprite's aspect inside the rect
    // Without a sprite: rounded corners of this radius (canvas units), drawn from a built-in
    // antialiased disc, so flat UI panels and buttons need no picture files.
    float corner_radius = 0;
    // Sliced: the sprite's unstretched border in pixels (left, bottom, right, top) and
    // the canvas units each border pixel takes.
    Vec4 border{0, 0, 0, 0};
    float slice_scale = 1;

    // Asset name of a picture ("Assets/MainGame/Textures/Logo.png"), loaded through the UI
    // system's texture cache the first time the image draws. Setting `sprite` wins.
    std::string sprite_asset;

    void set_sprite(SpritePtr s) { sprite = std::move(s); }
    // Sizes the rect to the sprite's pixel size (1 canvas unit per pixel).
    void set_native_size();

    void populate(UiMesh& mesh) override;
    TexturePtr main_texture() const override;

  private:
    void populate_sliced(UiMesh& mesh, const UiRect& r, const Sprite& s, Vec4 border_px,
                         Vec4 border_units);
    void resolve_sprite();
    SpritePtr rounded_;  // the built-in disc when corner_radius > 0 and no sprite
    std::string loaded_asset_;
};

// The radial fill's triangle fan over `r`: clockwise (or not) from the top, `amount` 0..1.
// `uv_of` maps a local point to texture coordinates.
void add_radial_fill(UiMesh& mesh, const UiRect& r, float amount, bool clockwise, Color c,
                     const std::function<Vec2(Vec2)>& uv_of);

class RawImage : public Graphic {
  public:
    TexturePtr texture;
    // The part of the texture shown: x, y, width, height in 0..1 with the origin at the
    // texture's bottom-left.
    UiRect uv_rect{0, 0, 1, 1};
    std::string texture_asset;  // a picture loaded through the UI system's cache

    void populate(UiMesh& mesh) override;
    TexturePtr main_texture() const override;
    void set_native_size();
};

}  // namespace engine
