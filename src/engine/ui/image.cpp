/*
 * Builds the meshes for sprite images, plain or rounded colour rectangles and raw textures. An
 * image's populate first resolves its sprite, then takes one route: nine-slice, radial fan or a
 * single quad. The texture getters load nothing, so a picture given by asset name is null there
 * until populate has run (for an image, set_native_size will also do). An image's main_texture and
 * populate test sprite before rounded disc in the same order, because the uvs written by one must
 * fit the texture named by the other.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Gives null without a UI system, for an empty name or when no texture comes back. Only the name
// and texture are filled in; the sprite's other fields keep their defaults.
SpritePtr load_sprite_asset(World& world, const std::string& asset) {
    UiSystem* ui = world.service<UiSystem>();
    TexturePtr tex = ui && !asset.empty() ? ui->load_texture(asset) : nullptr;
    if (!tex) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = asset;
    s->texture = std::move(tex);
    return s;
}

}  // namespace

void Image::resolve_sprite() {
    // The name is recorded before the load, so a failed load is not repeated at every populate. A
    // new sprite_asset is looked at only while sprite is null.
    if (!sprite && !sprite_asset.empty() && loaded_asset_ != sprite_asset) {
        loaded_asset_ = sprite_asset;
        sprite = load_sprite_asset(world(), sprite_asset);
    }
    if (!sprite && corner_radius > 0 && !rounded_) {
        if (UiSystem* ui = world().service<UiSystem>()) rounded_ = ui->rounded_sprite();
    }
}

TexturePtr Image::main_texture() const {
    if (sprite) return sprite->texture;
    if (corner_radius > 0 && rounded_) return rounded_->texture;
    return nullptr;
}

void Image::set_native_size() {
    // Resolving first lets an image that has never been drawn take its picture's size. With no
    // sprite the rect stays as it is.
    resolve_sprite();
    if (!sprite) return;
    RectTransform& rt = rect_transform();
    const Vec2 px = sprite_pixel_size(*sprite);
    rt.set_size(0, px.x);
    rt.set_size(1, px.y);
}

void Image::populate(UiMesh& mesh) {
    resolve_sprite();
    UiRect r = rect_transform().rect();
    const Sprite* s = sprite.get();
    if (!s && corner_radius > 0 && rounded_) {
        // The radius is held to half the shorter side so that opposite corners can meet but not
        // overlap: a 100 x 40 rect with corner_radius 30 gets 20. This route returns before the
        // switch, so type has no effect on a rounded rectangle.
        const float radius = std::min({corner_radius, r.width * 0.5f, r.height * 0.5f});
        const Vec4 px = UiSystem::kRoundedBorder;
        populate_sliced(mesh, r, *rounded_, px, px * (radius / px.x));
        return;
    }
    // r is captured by reference, so after the aspect fit below shrinks it the fractions still run
    // 0..1 over the smaller rect and the whole sprite shows. The zero checks avoid dividing by an
    // empty side.
    auto uv_of = [&](Vec2 p) {
        const Vec2 f{r.width > 0 ? (p.x - r.x) / r.width : 0,
                     r.height > 0 ? (p.y - r.y) / r.height : 0};
        return s ? sprite_uv(*s, f) : Vec2(f.x, 1 - f.y);
    };
    switch (type) {
        case ImageType::Sliced:
            if (s) {
                populate_sliced(mesh, r, *s, border, border * slice_scale);
                return;
            }
            break;
        case ImageType::Filled:
            add_radial_fill(mesh, r, fill_amount, fill_clockwise, color, uv_of);
            return;
        case ImageType::Simple:
            break;
    }
    const Vec2 spx = s ? sprite_pixel_size(*s) : Vec2{0, 0};
    if (preserve_aspect && spx.x > 0 && spx.y > 0 && r.width > 0 && r.height > 0) {
        const float aspect = spx.x / spx.y;
        const Vec2 c = r.center();
        // The side that is too long is cut and the rect re-centred. A square sprite in a 200 x 100
        // rect has 2 > 1, so the width becomes 100 and x moves right by 50.
        if (r.width / r.height > aspect) {
            r.width = r.height * aspect;
        } else {
            r.height = r.width / aspect;
        }
        r.x = c.x - r.width * 0.5f;
        r.y = c.y - r.height * 0.5f;
    }
    mesh.add_quad(r.min(), r.max(), uv_of(r.min()), uv_of(r.max()), color);
}

// px holds the borders in sprite pixels and sets the uvs; b holds them in canvas units and sets
// the positions. Borders of 30 + 30 in a width of 40 are scaled by 2/3 to 20 + 20, which leaves no
// middle column.
void Image::populate_sliced(UiMesh& mesh, const UiRect& r, const Sprite& s, Vec4 px, Vec4 b) {
    // Borders in canvas units (left, bottom, right, top), shrunk to fit a small rect.
    const float sx = b.x + b.z > r.width && b.x + b.z > 0 ? r.width / (b.x + b.z) : 1;
    const float sy = b.y + b.w > r.height && b.y + b.w > 0 ? r.height / (b.y + b.w) : 1;
    const float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
    const float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
    const Vec2 size = sprite_pixel_size(s);
    const float w = std::max(1.0f, size.x), h = std::max(1.0f, size.y);
    const float fx[4] = {0, px.x / w, 1 - px.z / w, 1};
    const float fy[4] = {0, px.y / h, 1 - px.w / h, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Cells without area are left out: a border of 0, or a middle squeezed away by the
            // shrinking above.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            mesh.add_quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, sprite_uv(s, {fx[i], fy[j]}),
                          sprite_uv(s, {fx[i + 1], fy[j + 1]}), color);
        }
}

// Walks the rect's outline from the top to the end angle and joins each pair of neighbouring
// points to the centre. On a square, amount 0.5 ends at 180 degrees with the rim top, 45, 135,
// bottom: three triangles.
void add_radial_fill(UiMesh& mesh, const UiRect& r, float amount, bool clockwise, Color c,
                     const std::function<Vec2(Vec2)>& uv_of) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0 || r.width <= 0 || r.height <= 0) return;
    const Vec2 center = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The point where a ray from the centre at `deg` (0 = up, growing in the sweep's
    // direction) leaves the rect.
    auto edge = [&](float deg) {
        const float rad = deg * std::numbers::pi_v<float> / 180;
        Vec2 d{std::sin(rad), std::cos(rad)};
        // Mirroring x turns the sweep round, so the same corner angles serve both directions.
        if (!clockwise) d.x = -d.x;
        // A ray parallel to a pair of sides gets a huge distance, so the other pair decides; the
        // nearer hit is where the ray leaves the rect.
        const float tx = std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f;
        const float ty = std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f;
        return center + d * std::min(tx, ty);
    };
    // Sweep angles of the corners, in order from the top.
    const float cx = std::atan2(hw, hh) * 180 / std::numbers::pi_v<float>;
    const float corners[4] = {cx, 180 - cx, 180 + cx, 360 - cx};
    const float end = amount * 360;
    std::vector<Vec2> rim{edge(0)};
    // The strict comparison keeps a corner lying exactly at the end angle from entering the rim
    // twice.
    for (float a : corners)
        if (a < end) rim.push_back(edge(a));
    rim.push_back(edge(end));
    const UiMeshVertex mid{center, uv_of(center), c};
    for (size_t i = 0; i + 1 < rim.size(); ++i) {
        // Wind every triangle like the quads (clockwise on screen) whatever the sweep.
        UiMeshVertex a{rim[i], uv_of(rim[i]), c}, b{rim[i + 1], uv_of(rim[i + 1]), c};
        if (!clockwise) std::swap(a, b);
        mesh.add_triangle(mid, a, b);
    }
}

TexturePtr RawImage::main_texture() const {
    return texture;
}

void RawImage::populate(UiMesh& mesh) {
    if (!texture && !texture_asset.empty()) {
        if (UiSystem* ui = world().service<UiSystem>()) texture = ui->load_texture(texture_asset);
    }
    const UiRect r = rect_transform().rect();
    // uv_rect counts y from the bottom while v counts from the top, hence the flip: y 0.25 with
    // height 0.5 gives v 0.75 at the lower corner and 0.25 at the upper.
    const Vec2 uv0{uv_rect.x, 1 - uv_rect.y};
    const Vec2 uv1{uv_rect.x + uv_rect.width, 1 - (uv_rect.y + uv_rect.height)};
    mesh.add_quad(r.min(), r.max(), uv0, uv1, color);
}

void RawImage::set_native_size() {
    if (!texture) return;
    RectTransform& rt = rect_transform();
    // Only the shown part counts: a 512 pixel wide texture with uv_rect.width 0.5 makes the rect
    // 256 wide.
    rt.set_size(0, texture->width() * uv_rect.width);
    rt.set_size(1, texture->height() * uv_rect.height);
}

}  // namespace engine
