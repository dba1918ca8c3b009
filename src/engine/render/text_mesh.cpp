/*
 * Lays out text as one quad per visible glyph, in metres around the node's origin. The layout
 * takes two passes: the first splits the text and measures its lines, because anchoring needs the
 * widest line and the total height, and the second places the glyphs. Drawing and measuring both
 * run the whole layout at each call, so a changed field shows at once and nothing needs
 * invalidating.
 */
#include "engine/render/text_mesh.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/font_atlas.h"

namespace engine {

TextMesh::TextMesh() {
    set_shared_material(std::make_shared<Material>("Text"));
}

Mesh TextMesh::build_mesh(FontAtlas* atlas) const {
    Mesh m;
    FontAtlas fallback;  // estimates only (no fonts) when the world has no atlas
    FontAtlas& fa = atlas ? *atlas : fallback;
    // Glyph metrics times this are metres, chosen so that the atlas's line gap comes out as
    // `size`.
    float scale = size / fa.line_gap();
    std::u32string chars = decode_utf8(text);
    // Split into lines and measure each.
    std::vector<std::u32string> lines(1);
    // A carriage return is dropped, so "\r\n" breaks a line once. A trailing newline leaves an
    // empty last line that still adds to the height.
    for (char32_t c : chars) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    std::vector<float> widths;
    float max_w = 0;
    for (const auto& line : lines) {
        float w = 0;
        for (char32_t c : line) w += fa.glyph(c).advance * scale;
        widths.push_back(w);
        max_w = std::max(max_w, w);
    }
    float total_h = size * static_cast<float>(lines.size());
    // Relies on the order of TextAnchor, three columns to a row: LowerCenter is 7, so ax = 1 and
    // ay = 2, which puts the left edge at -max_w / 2 and the top at total_h, the block standing on
    // the origin.
    int ax = static_cast<int>(anchor) % 3, ay = static_cast<int>(anchor) / 3;
    float left = ax == 0 ? 0 : ax == 1 ? -max_w * 0.5f : -max_w;
    float top = ay == 0 ? 0 : ay == 1 ? total_h * 0.5f : total_h;
    float ascent = fa.ascent() * scale;
    for (size_t li = 0; li < lines.size(); ++li) {
        float x = left;
        // Alignment moves a line within the widest one: with widths 4 and 2, the shorter starts 1
        // further right when centred and 2 when right-aligned. A single line never moves.
        if (alignment == TextAlignment::Center) x += (max_w - widths[li]) * 0.5f;
        if (alignment == TextAlignment::Right) x += max_w - widths[li];
        float baseline = top - ascent - size * static_cast<float>(li);
        for (char32_t c : lines[li]) {
            const FontAtlas::Glyph& g = fa.glyph(c);
            if (g.visible) {
                float x0 = x + g.x0 * scale, x1 = x + g.x1 * scale;
                float y0 = baseline + g.y0 * scale, y1 = baseline + g.y1 * scale;
                uint32_t base = static_cast<uint32_t>(m.positions.size());
                m.positions.insert(m.positions.end(),
                                   {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
                m.normals.insert(m.normals.end(), 4, Vec3(0, 0, -1));
                m.colors.insert(m.colors.end(), 4, color);
                m.uvs.insert(m.uvs.end(), {{g.u0, g.v1}, {g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}});
                m.indices.insert(m.indices.end(),
                                 {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            x += g.advance * scale;
        }
    }
    m.dynamic = true;
    // The bounds are the layout box, so empty lines and spaces count.
    m.bounds = Bounds{};
    if (!text.empty()) {
        m.bounds.encapsulate(Vec3(left, top - total_h, 0));
        m.bounds.encapsulate(Vec3(left + max_w, top, 0));
    }
    return m;
}

Vec2 TextMesh::text_size() const {
    Mesh m = build_mesh(node().world().service<FontAtlas>());
    Vec3 s = m.bounds.size();
    return {s.x, s.y};
}

void TextMesh::collect(const ViewInfo&, std::vector<DrawItem>& out) {
    FontAtlas* atlas = world().service<FontAtlas>();
    Mesh m = build_mesh(atlas);
    // A text of spaces has bounds but no quads, so it adds no draw item.
    if (m.indices.empty()) return;
    DrawItem item = make_item(std::make_shared<Mesh>(std::move(m)));
    if (atlas) item.texture = atlas->texture();
    out.push_back(std::move(item));
}

}  // namespace engine
