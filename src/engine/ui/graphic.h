#pragma once
// Graphics: the UI components that draw. Each builds a small mesh in its node's local space
// (canvas units around the pivot) that the UI system turns into world-space draw items.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Texture coordinates (0..1, v = 0 at the top row) of a point of the sprite's rect given
// as fractions of it (0,0 bottom-left .. 1,1 top-right).
Vec2 sprite_uv(const Sprite& sprite, Vec2 fraction);
// The sprite's rect size in pixels.
Vec2 sprite_pixel_size(const Sprite& sprite);

struct UiMeshVertex {
    Vec2 position;  // local canvas units
    Vec2 uv;
    Color color;
};

// Triangles in local space; indices into `vertices`.
struct UiMesh {
    std::vector<UiMeshVertex> vertices;
    std::vector<uint16_t> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
    // A quad from the corner (x0, y0) to (x1, y1) with the texture corners uv0 (at x0, y0)
    // and uv1 (at x1, y1).
    void add_quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c);
    void add_triangle(const UiMeshVertex& a, const UiMeshVertex& b, const UiMeshVertex& c);
};

class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycast_target = true;  // false: never hit by the raycaster

    // Builds the graphic's mesh for its current rect. Colours are `color`; the UI system
    // applies tints, canvas-group alpha and greying on top.
    virtual void populate(UiMesh& mesh) = 0;
    // The texture the mesh samples (nullptr: plain colour).
    virtual TexturePtr main_texture() const { return nullptr; }
    // Whether a point in local canvas units hits the graphic (default: inside its rect).
    virtual bool hit_test(Vec2 local) const;
    // Whether the UI system moves the drawn mesh onto whole screen pixels (text textures
    // drawn one texel per pixel stay sharp only there).
    virtual bool pixel_snap() const { return false; }

    RectTransform& rect_transform() const;

    // Extra alpha (0..1) that toggles use to show or hide their check mark graphic.
    float alpha_multiplier() const { return alpha_multiplier_; }
    void set_alpha_multiplier(float a) { alpha_multiplier_ = a; }
    // A colour multiplied in by a widget for its pressed or disabled look.
    Color state_tint() const { return state_tint_; }
    void set_state_tint(Color c) { state_tint_ = c; }

  protected:
    void on_created() override;

  private:
    float alpha_multiplier_ = 1;
    Color state_tint_ = Color::white();
};

// A soft copy of the graphic on the same node, drawn first at an offset (canvas units):
// a drop shadow under buttons and labels.
class Shadow : public Component {
  public:
    Color color{0, 0, 0, 0.25f};
    Vec2 distance{0, -6};
};

}  // namespace engine
