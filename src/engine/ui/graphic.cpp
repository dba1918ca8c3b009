/*
 * Supplies the geometry helpers for UI graphics: sprite sizes and texture coordinates, and quads
 * and triangles appended to an indexed mesh. Graphic itself relies on a RectTransform on its node,
 * which is added when missing and also serves as the default hit area.
 */
#include "engine/ui/graphic.h"

#include "engine/core/node.h"

namespace engine {

Vec2 sprite_pixel_size(const Sprite& sprite) {
    const PixelRect r = sprite.resolved_rect();
    return {r.width, r.height};
}

Vec2 sprite_uv(const Sprite& sprite, Vec2 f) {
    const TexturePtr& t = sprite.texture;
    // Without a usable texture there is no size to divide by, so the fraction is only flipped.
    if (!t || t->width() <= 0 || t->height() <= 0) return {f.x, 1 - f.y};
    const PixelRect r = sprite.resolved_rect();  // origin top-left, y down
    const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    // `f` counts from the sprite's bottom-left. For a 64x32 rect at (64, 32) in a 256x128 texture,
    // (0, 0) gives (0.25, 0.5) and (1, 1) gives (0.5, 0.25).
    return {(r.x + r.width * f.x) / w, (r.y + r.height * (1 - f.y)) / h};
}

void UiMesh::add_quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
    // Taken before the pushes, so indices start at this quad's first corner: a second quad gets 4,
    // 5, 6 and 4, 6, 7, sharing the p0-p1 diagonal.
    const auto base = static_cast<uint16_t>(vertices.size());
    vertices.push_back({{p0.x, p0.y}, {uv0.x, uv0.y}, c});
    vertices.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, c});
    vertices.push_back({{p1.x, p1.y}, {uv1.x, uv1.y}, c});
    vertices.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, c});
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + i));
}

void UiMesh::add_triangle(const UiMeshVertex& a, const UiMeshVertex& b, const UiMeshVertex& c) {
    const auto base = static_cast<uint16_t>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    for (uint16_t i : {0, 1, 2}) indices.push_back(static_cast<uint16_t>(base + i));
}

bool Graphic::hit_test(Vec2 local) const {
    // `local` must be in the rect's own space.
    return rect_transform().rect().contains(local);
}

RectTransform& Graphic::rect_transform() const {
    return node().get_or_add_component<RectTransform>();
}

void Graphic::on_created() {
    node().get_or_add_component<RectTransform>();
}

}  // namespace engine
