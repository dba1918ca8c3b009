/*
 * Lays a label out in screen pixels, keeps the result as one texture and draws it as a single quad
 * in canvas units. populate builds a key from the label's text, style, rect and scale, and lays
 * out and rasterises again only when that key differs from the last one. The preferred sizes run
 * the same layout without touching the cache. Sizes are multiplied by pixel_scale on the way into
 * the layout and divided by it on the way out.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Text::set_text(std::string t) {
    if (t == text) return;
    text = std::move(t);
    if (RectTransform* rt = node_or_null() ? rect_of(node()) : nullptr) rt->layout_changed();
}

namespace {

// Reads the anchor as a cell of a 3 by 3 grid stored row by row: value 5 is column 2, row 1. Both
// enums must keep that order.
HorizontalAlign horizontal_of(TextAnchor a) {
    return static_cast<HorizontalAlign>(static_cast<int>(a) % 3);
}
int vertical_of(TextAnchor a) {
    return static_cast<int>(a) / 3;
}  // 0 upper, 1 middle, 2 lower

FontLibrary* fonts_of(World& w) {
    UiSystem* ui = w.service<UiSystem>();
    return ui ? &ui->fonts() : nullptr;
}

}  // namespace

float Text::pixel_scale() const {
    // Rasterise at the screen's density: one texel per screen pixel keeps the hinted glyphs
    // sharp (a larger texture shrunk onto a small window blurs the thin strokes).
    const Canvas* canvas = node().get_component_in_parent<Canvas>();
    const float f = canvas ? canvas->scale_factor() : 1;
    return std::clamp(f, 0.25f, 4.0f);
}

TextLayout Text::layout_for(FontLibrary& fonts, float size, float wrap_px, float scale) const {
    TextLayoutSettings s;
    // Alpha is forced to 1 because populate applies the label's alpha to the quad; passing it here
    // too would apply it twice.
    s.style = {size, Color{color.r, color.g, color.b, 1}, bold};
    s.rich = rich_text;
    s.wrap_width = wrap_px;
    s.line_spacing = line_spacing;
    s.align = horizontal_of(alignment);
    s.scale = scale;
    return layout_text(fonts, text, s);
}

float Text::preferred_width() {
    FontLibrary* fonts = fonts_of(world());
    if (!fonts) return 0;
    const float scale = pixel_scale();
    return layout_for(*fonts, font_size, 0, scale).width / scale;
}

float Text::preferred_height() {
    FontLibrary* fonts = fonts_of(world());
    if (!fonts) return 0;
    const float scale = pixel_scale();
    // Depends on the rect's current width, so the width has to be settled before the height is
    // asked for.
    const float wrap_px = wrap ? rect_transform().size().x * scale : 0;
    return layout_for(*fonts, font_size, wrap_px, scale).height / scale;
}

void Text::populate(UiMesh& mesh) {
    FontLibrary* fonts = fonts_of(world());
    if (!fonts || text.empty()) {
        texture_.reset();
        return;
    }
    const UiRect r = rect_transform().rect();
    const float scale = pixel_scale();
    const std::string key =
        text + '\x1f' + std::to_string(font_size) + '|' + std::to_string(bold) +
        std::to_string(static_cast<int>(alignment)) + std::to_string(wrap) +
        std::to_string(rich_text) + std::to_string(best_fit) + std::to_string(line_spacing) + '|' +
        std::to_string(r.width) + '|' + std::to_string(r.height) + '|' + std::to_string(scale) +
        '|' + std::to_string(color.r) + std::to_string(color.g) + std::to_string(color.b);
    // The label's alpha is not part of the key, so a fade reuses the texture.
    if (key != cache_key_) {
        cache_key_ = key;
        const float wrap_px = wrap ? r.width * scale : 0;
        float size = font_size;
        layout_ = layout_for(*fonts, size, wrap_px, scale);
        if (best_fit) {
            // Each step takes off 8% but at least 1 unit, so 40 goes to 36.8, and the last step
            // lands on min_size, which ends the loop. Half a pixel of overflow is tolerated.
            while (size > min_size && (layout_.height > r.height * scale + 0.5f ||
                                       layout_.width > r.width * scale + 0.5f)) {
                size = std::max(min_size, size - std::max(1.0f, size * 0.08f));
                layout_ = layout_for(*fonts, size, wrap_px, scale);
            }
        }
        used_size_ = size;
        layout_scale_ = scale;
        texture_ = render_text(*fonts, layout_);
    }
    if (!texture_) return;
    const float w = static_cast<float>(texture_->width()) / layout_scale_;
    const float h = static_cast<float>(texture_->height()) / layout_scale_;
    const HorizontalAlign ha = horizontal_of(alignment);
    const int va = vertical_of(alignment);
    const float x = ha == HorizontalAlign::Left     ? r.x
                    : ha == HorizontalAlign::Center ? r.center().x - w * 0.5f
                                                    : r.x + r.width - w;
    // Canvas y points up, so upper alignment puts the quad's top on the rect's top edge. The
    // quad's v runs from 1 at the bottom to 0 at the top because the texture's first row is the
    // top one.
    const float y = va == 0 ? r.y + r.height - h : va == 1 ? r.center().y - h * 0.5f : r.y;
    // The texture carries the colours; the vertex colour only adds the label's alpha.
    mesh.add_quad({x, y}, {x + w, y + h}, {0, 1}, {1, 0}, Color{1, 1, 1, color.a});
}

}  // namespace engine
