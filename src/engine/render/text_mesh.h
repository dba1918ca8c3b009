#pragma once
// 3D text labels: a text drawn in the node's XY plane (reading along +X, facing -Z), one
// line per "\n", placed around the node by an anchor. Glyphs come from the world's
// FontAtlas service (the renderer's); without one the layout uses estimated advances, so
// headless runs still know the text and its bounds.
#include <string>

#include "engine/render/render_component.h"
#include "engine/render/text_anchor.h"

namespace engine {

class FontAtlas;

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

class TextMesh : public RenderComponent {
  public:
    TextMesh();

    std::string text;  // UTF-8
    float size = 1;    // metres from one baseline to the next
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;

    // The laid-out glyph quads (node-local metres) and, in `bounds`, the text's extent.
    Mesh build_mesh(FontAtlas* atlas) const;
    // Width and height of the laid-out text in metres.
    Vec2 text_size() const;

    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;
};

}  // namespace engine
