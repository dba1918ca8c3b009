#include "engine/ui/graphic.h"

#include "engine/core/node.h"

namespace engine {

UiSpritePtr UiSprite::from_texture(TexturePtr texture) {
    if (!texture) return nullptr;
    auto s = std::make_shared<UiSprite>();
    s->rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    s->name = texture->name();
    s->texture = std::move(texture);
    return s;
}

Vec2 UiSprite::uv_at(Vec2 f) const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return f;
    const float w = static_cast<float>(texture->width());
    const float h = static_cast<float>(texture->height());
    const float px = rect.x + rect.width * f.x;
    const float py = rect.y + rect.height * f.y;
    return {px / w, 1 - py / h};
}

void UiMesh::add_quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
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
    return rect_transform().rect().contains(local);
}

RectTransform& Graphic::rect_transform() const {
    return node().get_or_add_component<RectTransform>();
}

void Graphic::on_created() {
    node().get_or_add_component<RectTransform>();
}

}  // namespace engine
