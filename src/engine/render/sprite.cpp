/*
 * Builds a sprite's quad anew whenever it is collected, in the node's local space. The pixel
 * rectangle is resolved, converted to world units, placed around the pivot and shortened by the
 * material's fill amount, if it has one. A missing sprite, zero area or zero fill gives an empty
 * mesh, which collect drops.
 */
#include "engine/render/sprite.h"

#include <algorithm>

namespace engine {

PixelRect Sprite::resolved_rect() const {
    if (rect.width > 0 && rect.height > 0) return rect;
    if (!texture) return {0, 0, 0, 0};
    return {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
}

Vec2 Sprite::world_size() const {
    PixelRect r = resolved_rect();
    // With the fallback of 100, a 50 by 200 pixel rectangle measures 0.5 by 2 units.
    float ppu = pixels_per_unit > 0 ? pixels_per_unit : 100;
    return {r.width / ppu, r.height / ppu};
}

SpriteRenderer::SpriteRenderer() {
    set_shared_material(std::make_shared<Material>("Sprite"));
}

void SpriteRenderer::use_loaded_texture(const std::string& parameter, TexturePtr texture) {
    // A sprite that already has a texture keeps it, and the loaded one goes to the material
    // instead.
    if (parameter == "_MainTex" && sprite && !sprite->texture) {
        sprite->texture = std::move(texture);
        return;
    }
    RenderComponent::use_loaded_texture(parameter, std::move(texture));
}

Mesh SpriteRenderer::build_mesh() const {
    Mesh m;
    if (!sprite) return m;
    PixelRect r = sprite->resolved_rect();
    Vec2 size = sprite->world_size();
    if (size.x <= 0 || size.y <= 0) return m;
    float fill = 1;
    if (const MaterialPtr& mat = shared_material(); mat && mat->has_float("_Progress"))
        fill = std::clamp(mat->get_float("_Progress"), 0.0f, 1.0f);
    if (fill <= 0) return m;
    // The pivot is a fraction of the full size, so a partial fill does not shift the quad: its
    // bottom edge stays put.
    float x0 = -sprite->pivot.x * size.x, y0 = -sprite->pivot.y * size.y;
    float x1 = x0 + size.x, y1 = y0 + size.y * fill;
    float tw = sprite->texture ? static_cast<float>(sprite->texture->width()) : 1;
    float th = sprite->texture ? static_cast<float>(sprite->texture->height()) : 1;
    float u0 = r.x / tw, u1 = (r.x + r.width) / tw;
    // Texture rows count from the top here. A full 100-pixel-high picture at fill 0.25 spans v
    // from 1 to 0.75, so the picture is cut off rather than squeezed.
    float v_bottom = (r.y + r.height) / th, v_top = (r.y + r.height * (1 - fill)) / th;
    if (flip_x) std::swap(u0, u1);
    if (flip_y) std::swap(v_bottom, v_top);
    m.positions = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    m.normals.assign(4, Vec3(0, 0, -1));
    m.colors.assign(4, color);
    m.uvs = {{u0, v_bottom}, {u0, v_top}, {u1, v_top}, {u1, v_bottom}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.dynamic = true;
    m.recalculate_bounds();
    return m;
}

void SpriteRenderer::collect(const ViewInfo&, std::vector<DrawItem>& out) {
    Mesh m = build_mesh();
    if (m.indices.empty()) return;
    DrawItem item = make_item(std::make_shared<Mesh>(std::move(m)));
    // A mesh with indices implies a sprite, so this needs no null check.
    item.texture = sprite->texture;
    out.push_back(std::move(item));
}

}  // namespace engine
